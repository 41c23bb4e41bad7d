// Integers (hint) of any size in terms: a digit leaf ("42", "042" for -42,
// "0"), a list ((J K) x) valued by its bit sequence, or the leaf K (zero).
// Tests, conversions to and from machine integers, signs, order, and the
// conversions into numb and real. A leaf's magnitude is Horner over the
// bytes after its sign mark, each byte c worth max(c - 48, 0).
#pragma once

#include <cstring>

#include "bits.h"

// SignedIntBits: N div 2 of an integer's NumberBits; bit 0 the sign.
using SignedIntBits = BitString;

// A leaf beginning 'K', '1'..'9', or '0' not followed by '0'; or a pair
// whose left child is (J K) with J and K leaves (by first byte).
bool term_is_integer(NodeRef t);

// A fatal assertion unless term_is_integer.
void term_require_integer(NodeRef t);

// A digit leaf's own text (the text of its value when it holds bytes other
// than digits); a list's canonical digit text; "K" for the leaf K.
RtString integer_text(NodeRef t);

// The digit leaf of v ("042" for -42).
NodeRef integer_make_leaf(i64 v);

// The bytes a digit text of an i64 takes at most.
inline constexpr int INTEGER_TEXT_MAX = 20;
// Writes the text of v's digit leaf at out (no terminating 0) and answers
// its length.
int integer_write_text(i64 v, char* out);

// A digit leaf of at most six bytes may keep its value past its text, in
// the second half of its block, for a caller that stores integers and reads
// them again: integer_keep_value writes it into such a leaf (one just made,
// whose text nothing will change; a block too small keeps nothing), and
// integer_kept_value reads it back, true only for a leaf that keeps one. No
// byte of the text changes, and a leaf whose text is longer, or that was
// made any other way, reads as before.
void integer_keep_value(Node* leaf, i64 v);
// Where it keeps it: a mark in the last byte of the first half of its text
// area (past the text's 0), the value in the second. Inline: compiled code
// reads it on its arithmetic's hot road.
inline constexpr i64 INTEGER_KEPT_TEXT_MAX = 6;
inline constexpr u8 INTEGER_KEPT_MARK = 0xFF;
inline bool integer_kept_value(const Node* leaf, i64* v) {
    // aux is a digit leaf's length; past a short one's 0 every byte is
    // clear but for a kept value (and a short one is always written).
    if (node_aux(leaf) > u64(INTEGER_KEPT_TEXT_MAX)) return false;
    const u8* text = leaf_head(leaf);
    if (text[7] != INTEGER_KEPT_MARK || text[0] < '0' || text[0] > '9') return false;
    std::memcpy(v, text + 8, sizeof *v);
    return true;
}
// The digit leaf of v (one reference, the caller's), keeping its value when
// it is short: made at once in one small block where it fits one.
Node* integer_small_leaf_kept(i64 v);

// The digit leaf of v, "%llu".
NodeRef integer_make_leaf_u64(u64 v);

// Bits 2..65 of the NumberBits of any number term: the low 64 bits of an
// integer's magnitude, sign dropped. Reads the digits once, mod 2^64.
u64 integer_to_u64(NodeRef t);

// The low 64 bits of the magnitude with the sign applied, wrapping.
i64 integer_to_i64(NodeRef t);

// integer_to_i64.
i64 integer_arg_to_i64(NodeRef t);

// Non-asserting conversions: false for a list that cannot be read, and for a
// term that is not an integer (i64) or not a number at all (u64, which
// reads a numb as integer_to_u64 does).
bool integer_try_to_i64(const NodeRef& t, i64* out);
bool integer_try_to_u64(const NodeRef& t, u64* out);

// integer_text without assertions: false for a term that is not an integer,
// the leaf K, or a list that cannot be read.
bool integer_try_text(const NodeRef& t, RtString* out);

// Whether the term is an integer whose value can be read (every digit leaf
// integer, K, a well-formed list).
bool integer_is_readable(const NodeRef& t);

// Whether the value is zero (K, "0", a zero list). Not checked otherwise.
bool integer_is_zero(NodeRef t);

// Whether the value is not negative.
bool integer_is_nonnegative(NodeRef t);

// Whether the magnitude is odd.
bool integer_is_odd(NodeRef t);

// An integer whose value is not negative; a numb is not.
bool term_is_natural(NodeRef t);

// A fatal assertion unless term_is_natural.
void term_require_natural(NodeRef t);

// |t|: a non-negative leaf comes back as it is; a list gives a digit leaf.
NodeRef integer_abs(NodeRef t);

// -t: K and "0" come back as they are; a list gives a digit leaf.
NodeRef integer_negate(NodeRef t);

// a < b and a >= b by value. Two leaves written in digits alone (every
// integer a builtin makes) are ordered by sign, length and bytes, without
// reading their values.
bool integer_less(NodeRef a, NodeRef b);
bool integer_greater_equal(NodeRef a, NodeRef b);

// Whether two integers have the same text (integer_try_text), which is
// whether they have the same value; false when either has no text (the
// leaf K, a list that cannot be read). Two leaves of digits alone are
// compared byte for byte, nothing copied.
bool integer_try_same(const NodeRef& a, const NodeRef& b, bool* same);

// N div 2: bit 0 the sign, then the magnitude's bits; zero is 0x01.
SignedIntBits integer_to_signed_bits(NodeRef t);

// The numb of the same value ("5" -> "0017").
NodeRef integer_to_numb(NodeRef t);

// strtod of the magnitude's digits, "-" in front when negative.
NodeRef integer_to_real(NodeRef t);

// L of the integer's bit sequence ("5" -> 4, K -> 0).
i64 integer_bit_length(NodeRef t);

// ---------------------------------------------------------------------------
// Shared with the integer arithmetic
// ---------------------------------------------------------------------------

// An integer's value: sign and magnitude.
struct IntValue {
    bool nonnegative = true;
    DecNat mag;
};

// The value of an integer term; false for a non-integer or an unreadable
// list.
bool integer_try_value(const NodeRef& t, IntValue* v);

// An integer's value read for arithmetic without copying its limbs: the
// sign and the magnitude's limbs where they lie. A short leaf's limbs are
// read into `small`, a long leaf's are those the cache of recent integers
// keeps for its text, and any other value's are converted into `own`
// (`converted` then tells integer_view_keep to offer them to the cache).
// Limbs in the cache stay valid until the next value is kept there: read
// the arguments, compute, then keep and make the result.
// A view may point into itself, so it is filled where it lies and never
// copied.
struct IntView {
    bool nonnegative = true;
    DecSpan mag;
    bool converted = false;
    uint32_t small[3] = {};
    DecNat own;
    IntView() = default;
    IntView(const IntView&) = delete;
    IntView& operator=(const IntView&) = delete;
};

// The view of an integer term; false for a non-integer or an unreadable
// list.
bool integer_try_view(const NodeRef& t, IntView* v);

// Offers the limbs a view converted from the long digit leaf t to the
// cache, so that the next operation on t finds them; nothing for any other
// view. The view's limbs go to the cache.
void integer_view_keep(const NodeRef& t, IntView& v);

// No limbs, but room for a long result's: the room of a value an unwritten
// leaf let go, or none. For the limb kernels that use what room they find.
DecNat integer_spare_limbs();

// The canonical digit leaf of a value; the arity tag set when tagged. The
// digits of a value of INTEGER_UNWRITTEN_MIN digits or more are written when
// something first reads the leaf's text (see leaf_bytes), not before: a
// loop of products or sums writes only the digits a program reads.
NodeRef integer_leaf_of_value(IntValue v, bool tagged = false);
inline constexpr size_t INTEGER_UNWRITTEN_MIN = 19;

// The same in two steps, for a caller that writes the digits of a shorter
// value while it computes it: integer_leaf_begin makes the leaf of a value of that
// many digits ('0' in front of a negative one) and sets *digits where they
// go; integer_leaf_end records the value, written there, and answers the
// leaf.
NodeRef integer_leaf_begin(bool negative, size_t count, char** digits);
NodeRef integer_leaf_end(NodeRef leaf, IntValue v, bool tagged = false);
