// Integers in terms: leaf tests by their first bytes, values through the
// limb engine, machine conversions by one pass over the digits mod 2^128.
#include "integer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numb.h"
#include "real.h"
#include "recent.h"

namespace {

using u128 = unsigned __int128;

bool is_digit(u8 c) { return c >= '0' && c <= '9'; }

const u8* raw_text(const Node* leaf, i64* len) {
    *len = leaf_node_byte_length(leaf);
    return leaf_bytes(leaf);
}

// Whether every byte counts as the digit 0 (c <= '0').
bool digits_are_zero(const u8* p, i64 n) {
    for (i64 i = 0; i < n; i++)
        if (p[i] > '0') return false;
    return true;
}

u128 digits_mod_2_128(const u8* p, i64 n) {
    u128 x = 0;
    for (i64 i = 0; i < n; i++) x = x * 10 + (p[i] > '0' ? p[i] - '0' : 0);
    return x;
}

u128 shl_128(u128 x, i64 k) { return k >= 128 ? 0 : x << k; }

// N mod 2^128 of a digit text (len > 0), as number_value_of_text reads it.
u128 text_low_bits(const u8* p, i64 len) {
    if (p[0] != '0') return (digits_mod_2_128(p, len) << 2) | 3;
    if (len == 1) return 3;
    if (p[1] != '0') {
        if (digits_are_zero(p + 1, len - 1)) return 3;
        return (digits_mod_2_128(p + 1, len - 1) << 2) | 1;
    }
    i64 k = 0;
    while (2 + k < len && p[2 + k] == '0') k++;
    u128 odd = (digits_mod_2_128(p + 2 + k, len - 2 - k) << 1) | 1;
    return shl_128(odd, k + 1);
}

enum class LowBits { OK, MALFORMED, EMPTY_LEAF };

// N mod 2^128 of a number term, walking its cells once.
LowBits number_low_bits(const Node* t, u128* out) {
    u128 acc = 0;
    i64 c = 0;
    while (!node_is_leaf(t)) {
        int bit = node_raw_cell_bit(t);
        if (bit < 0) return LowBits::MALFORMED;
        if (bit && c < 128) acc |= u128(1) << c;
        c++;
        t = pair_right(t);
    }
    if (node_lead_byte(t) == 'K') {
        if (c < 128) acc |= u128(1) << c;
    } else {
        i64 len;
        const u8* p = raw_text(t, &len);
        if (len == 0) return LowBits::EMPTY_LEAF;
        if (c < 128) acc |= text_low_bits(p, len) << c;
    }
    *out = acc;
    return LowBits::OK;
}

// A pair whose left child is (J K), by first bytes.
bool is_integer_list(const Node* t) { return !node_is_leaf(t) && node_raw_cell_bit(t) == 1; }

bool integer_raw(const Node* t) {
    if (!node_is_leaf(t)) return is_integer_list(t);
    const u8* p = leaf_head(t);
    if (p[0] == 'K') return true;
    if (p[0] == '0') return p[1] != '0';
    return p[0] >= '1' && p[0] <= '9';
}

}  // namespace

template <>
i64 recent_form_bytes(const IntValue& v) {
    return i64(v.mag.limbs.capacity() * sizeof(v.mag.limbs[0]));
}

namespace {

// The values of the last few long integer texts read or written: a sum or
// product of such a value converts only its result's digits.
using RecentIntegers = RecentForms<IntValue, 4>;

RecentIntegers& integer_recent() {
    static auto* recent = new RecentIntegers();  // never destroyed: used until exit
    return *recent;
}

// The value of an integer leaf (integer_raw holds), read from its text.
IntValue leaf_value(const Node* t) {
    IntValue v;
    i64 len;
    const u8* p = raw_text(t, &len);
    if (p[0] == 'K' || (p[0] == '0' && len == 1)) return v;
    const char* s = reinterpret_cast<const char*>(p);
    if (p[0] == '0') {
        v.mag = dec_from_digits(s + 1, size_t(len - 1));
        v.nonnegative = dec_is_zero(v.mag);
    } else {
        v.mag = dec_from_digits(s, size_t(len));
    }
    return v;
}

// What the values of unwritten leaves let go keep for the next long
// results: their holders and, apart, their limbs' room, so that a loop of
// arithmetic on long integers (Euclid's remainders, a power's products)
// takes neither from the heap at each step. A few of each, each room
// bounded: what they hold is a few pages at most.
inline constexpr int INTEGER_SPARES_MAX = 4;
inline constexpr size_t INTEGER_SPARE_LIMBS_MAX = 1024;

struct IntegerSpares {
    IntValue* holders[INTEGER_SPARES_MAX] = {};
    int holder_count = 0;
    std::vector<uint32_t> rooms[INTEGER_SPARES_MAX];
    int room_count = 0;
};

IntegerSpares& integer_spares() {
    static auto* spares = new IntegerSpares();  // never destroyed: used until exit
    return *spares;
}

// Keeps what a value let go holds, or frees it.
void integer_spare_put(IntValue* v) {
    IntegerSpares& s = integer_spares();
    size_t room = v->mag.limbs.capacity();
    if (room != 0 && room <= INTEGER_SPARE_LIMBS_MAX && s.room_count < INTEGER_SPARES_MAX) {
        v->mag.limbs.clear();
        s.rooms[s.room_count++].swap(v->mag.limbs);
    }
    if (s.holder_count < INTEGER_SPARES_MAX) {
        std::vector<uint32_t>().swap(v->mag.limbs);
        s.holders[s.holder_count++] = v;
        return;
    }
    delete v;
}

// A holder for v, kept or new.
IntValue* integer_spare_holder(IntValue&& v) {
    IntegerSpares& s = integer_spares();
    if (s.holder_count == 0) return new IntValue(std::move(v));
    IntValue* h = s.holders[--s.holder_count];
    *h = std::move(v);
    return h;
}

// Where a long integer that no program has read yet keeps its value: its
// digits are written from it when something first reads the text.
void unwritten_write(Node* leaf, void* kept) {
    auto* v = static_cast<IntValue*>(kept);
    dec_write_digits(v->mag, reinterpret_cast<char*>(leaf_head(leaf)) + (v->nonnegative ? 0 : 1));
    integer_spare_put(v);
}

void unwritten_drop(void* kept) { integer_spare_put(static_cast<IntValue*>(kept)); }

const LeafWriter UNWRITTEN_DIGITS{unwritten_write, unwritten_drop};

// The value an integer leaf keeps while its digits are unwritten; null for
// any other leaf.
const IntValue* unwritten_value(const Node* t) {
    if (leaf_unwritten_table.count == 0) return nullptr;
    return static_cast<const IntValue*>(leaf_unwritten_kept(t, &UNWRITTEN_DIGITS));
}

// The same, kept in the cache of recent integers and found there again.
IntValue leaf_value_kept(const Node* t) {
    if (const IntValue* kept = unwritten_value(t)) return *kept;
    i64 len;
    const u8* p = raw_text(t, &len);
    IntValue v;
    recent_form(integer_recent(), p, len, &v, [t](IntValue* read) {
        *read = leaf_value(t);
        return true;
    });
    return v;
}

// The asserting reader of the arithmetic and the order.
IntValue require_value(const NodeRef& t) {
    term_require_integer(t);
    IntValue v;
    bool readable = integer_try_value(t, &v);
    VORN_ASSERT(readable);
    return v;
}

// Signed 64-bit conversion; false where integer_to_i64 asserts.
bool to_i64(const Node* t, i64* out) {
    u128 low;
    if (node_is_leaf(t)) {
        if (integer_kept_value(t, out)) return true;
        i64 len;
        const u8* p = raw_text(t, &len);
        if (p[0] == 'K' || (p[0] == '0' && len == 1)) {
            *out = 0;
            return true;
        }
        if (p[0] == '0') {  // the magnitude is the text after its mark
            *out = i64(0 - u64(text_low_bits(p + 1, len - 1) >> 2));
            return true;
        }
        if (!is_digit(p[0])) return false;
        low = text_low_bits(p, len);
    } else {
        if (!is_integer_list(t) || number_low_bits(t, &low) != LowBits::OK) return false;
    }
    u64 mag = u64(low >> 2);
    *out = (low & 2) ? i64(mag) : i64(0 - mag);
    return true;
}

// The digits of |v| and, for a canonical leaf, without rendering.
std::string magnitude_digits(const NodeRef& t, const IntValue& v) {
    if (!node_is_pair(t)) {
        i64 len;
        const u8* p = raw_text(t.node, &len);
        i64 start = (p[0] == '0' && len > 1) ? 1 : 0;
        if (p[0] != 'K' && number_text_is_canonical(p + start, len - start))
            return std::string(reinterpret_cast<const char*>(p + start), size_t(len - start));
    }
    return dec_to_digits(v.mag);
}

// Whether a walk of the list's cells ends at a non-empty leaf.
bool list_is_readable(const Node* t) {
    while (!node_is_leaf(t)) {
        if (node_raw_cell_bit(t) < 0) return false;
        t = pair_right(t);
    }
    return leaf_node_byte_length(t) > 0;
}

}  // namespace

bool integer_try_value(const NodeRef& t, IntValue* v) {
    if (!integer_raw(t.node)) return false;
    if (!node_is_pair(t)) {
        *v = leaf_value_kept(t.node);
        return true;
    }
    BigNat n;
    if (!number_try_value(t.node, &n)) return false;
    v->nonnegative = big_bit(n, 1);
    v->mag = dec_from_big(big_shr(n, 2));
    if (dec_is_zero(v->mag)) v->nonnegative = true;
    return true;
}

namespace {

// The magnitude m in limbs at out; the count.
size_t limbs_of_u64(u64 m, uint32_t* out) {
    size_t n = 0;
    for (; m != 0; m /= DEC_BASE) out[n++] = uint32_t(m % DEC_BASE);
    return n;
}

// The value of a leaf of at most 18 digits after its sign mark, digits
// alone, or of one that keeps its value; false for any other leaf.
bool short_leaf_value(const Node* t, i64* out) {
    if (integer_kept_value(t, out)) return true;
    i64 len;
    const u8* p = raw_text(t, &len);
    bool negative = p[0] == '0' && len > 1;
    const u8* digits = p + (negative ? 1 : 0);
    i64 n = len - (negative ? 1 : 0);
    if (n > 18) return false;
    i64 value = 0;
    for (i64 i = 0; i < n; i++) {
        if (!is_digit(digits[i])) return false;
        value = value * 10 + (digits[i] - '0');
    }
    *out = negative ? -value : value;
    return true;
}

}  // namespace

bool integer_try_view(const NodeRef& t, IntView* v) {
    if (!integer_raw(t.node)) return false;
    if (node_is_pair(t)) {
        IntValue x;
        if (!integer_try_value(t, &x)) return false;
        v->nonnegative = x.nonnegative;
        v->own = std::move(x.mag);
        v->mag = v->own;
        return true;
    }
    if (const IntValue* kept = unwritten_value(t.node)) {
        v->nonnegative = kept->nonnegative;
        v->mag = kept->mag;
        return true;
    }
    i64 len;
    const u8* p = raw_text(t.node, &len);
    i64 small;
    if (p[0] == 'K' || short_leaf_value(t.node, &small)) {
        small = p[0] == 'K' ? 0 : small;
        v->nonnegative = small >= 0;
        v->mag = DecSpan(v->small, limbs_of_u64(small < 0 ? 0 - u64(small) : u64(small), v->small));
        return true;
    }
    if (const IntValue* kept = recent_find(integer_recent(), p, len)) {
        v->nonnegative = kept->nonnegative;
        v->mag = kept->mag;
        return true;
    }
    IntValue read = leaf_value(t.node);
    v->nonnegative = read.nonnegative;
    v->own = std::move(read.mag);
    v->mag = v->own;
    v->converted = true;
    return true;
}

DecNat integer_spare_limbs() {
    IntegerSpares& s = integer_spares();
    DecNat x;
    if (s.room_count != 0) x.limbs.swap(s.rooms[--s.room_count]);
    return x;
}

void integer_view_keep(const NodeRef& t, IntView& v) {
    if (!v.converted) return;
    i64 len;
    const u8* p = raw_text(t.node, &len);
    IntValue value;
    value.nonnegative = v.nonnegative;
    value.mag = std::move(v.own);
    v.mag = DecSpan();
    v.converted = false;
    recent_put(integer_recent(), p, len, std::move(value));
}

static constexpr size_t KEPT_BLOCK_BYTES = sizeof(u64) + 16;

void integer_keep_value(Node* leaf, i64 v) {
    if (node_aux(leaf) > u64(INTEGER_KEPT_TEXT_MAX) || leaf_block_usable(leaf) < KEPT_BLOCK_BYTES) return;
    u8* text = leaf_bytes(leaf);
    text[7] = INTEGER_KEPT_MARK;
    std::memcpy(text + 8, &v, sizeof v);
}

namespace {

// The leaf of a long value whose digits are left to write until something
// reads them (the value moves into the table of unwritten texts); null, v
// left as it was, for a short value or one larger than the table keeps.
NodeRef integer_leaf_unwritten(IntValue& v, bool tagged) {
    size_t count = dec_digit_count(v.mag);
    if (count < INTEGER_UNWRITTEN_MIN) return NodeRef(nullptr);
    i64 bytes = i64(sizeof(IntValue) + v.mag.limbs.capacity() * sizeof(uint32_t));
    if (bytes > LEAF_UNWRITTEN_BYTES_MAX) return NodeRef(nullptr);
    i64 minus = v.nonnegative ? 0 : 1;
    i64 length = minus + i64(count);
    NodeRef leaf = noderef_wrap(leaf_new_unwritten(length));
    char head[2];
    dec_leading_digits(v.mag, head);
    u8* text = leaf_head(leaf.node);
    text[0] = '0';  // the sign, or overwritten by the first digit
    std::memcpy(text + minus, head, size_t(2 - minus));
    leaf_set_text_length(leaf.node, length);
    if (tagged) node_set_arity(leaf.node, 1);
    IntValue* kept = integer_spare_holder(std::move(v));
    bool entered = leaf_unwritten_enter(leaf.node, kept, &UNWRITTEN_DIGITS, bytes);
    VORN_ASSERT(entered);
    return leaf;
}

}  // namespace

// The digits go straight into the new leaf, after a '0' for a negative v.
NodeRef integer_leaf_of_value(IntValue v, bool tagged) {
    if (NodeRef leaf = integer_leaf_unwritten(v, tagged); leaf.node != nullptr) return leaf;
    char* digits;
    NodeRef leaf = integer_leaf_begin(!v.nonnegative && !dec_is_zero(v.mag), dec_digit_count(v.mag), &digits);
    dec_write_digits(v.mag, digits);
    return integer_leaf_end(std::move(leaf), std::move(v), tagged);
}

NodeRef integer_leaf_begin(bool negative, size_t count, char** digits) {
    i64 minus = negative ? 1 : 0;
    Node* leaf = leaf_new_unwritten(minus + i64(count));
    char* text = reinterpret_cast<char*>(leaf_bytes(leaf));
    text[0] = '0';  // the sign, or overwritten by the first digit
    *digits = text + minus;
    return noderef_wrap(leaf);
}

NodeRef integer_leaf_end(NodeRef leaf, IntValue v, bool tagged) {
    i64 n = i64(dec_digit_count(v.mag)) + (!v.nonnegative && !dec_is_zero(v.mag) ? 1 : 0);
    leaf_set_text_length(leaf.node, n);
    if (tagged) node_set_arity(leaf.node, 1);
    recent_put(integer_recent(), leaf_bytes(leaf.node), n, std::move(v));
    return leaf;
}

bool term_is_integer(NodeRef t) { return integer_raw(t.node); }

void term_require_integer(NodeRef t) { VORN_ASSERT(integer_raw(t.node)); }

namespace {

// A digit leaf's own text, or the text of its value when it holds bytes
// other than digits (so that equal values have equal texts).
RtString leaf_integer_text(const NodeRef& t) {
    i64 len;
    const u8* p = raw_text(t.node, &len);
    if (p[0] == 'K' || number_text_is_canonical(p, len)) return node_text(t);
    return string_from_std(number_text_of_value(number_value_of_text(p, len)));
}

}  // namespace

RtString integer_text(NodeRef t) {
    term_require_integer(t);
    if (!node_is_pair(t)) return leaf_integer_text(t);
    return number_to_text(std::move(t));
}

bool integer_try_text(const NodeRef& t, RtString* out) {
    if (!integer_raw(t.node)) return false;
    if (!node_is_pair(t)) {
        if (node_first_byte(t) == 'K') return false;
        *out = leaf_integer_text(t);
        return true;
    }
    return number_try_to_text(t, out);
}

bool integer_is_readable(const NodeRef& t) {
    if (!integer_raw(t.node)) return false;
    return !node_is_pair(t) || list_is_readable(t.node);
}

namespace {

// The number of decimal digits of m (1 for 0).
int decimal_digits(u64 m) {
    int n = 1;
    for (;;) {
        if (m < 10) return n;
        if (m < 100) return n + 1;
        if (m < 1000) return n + 2;
        if (m < 10000) return n + 3;
        m /= 10000;
        n += 4;
    }
}

// Writes the n decimal digits of m so that the last one is at end[-1].
void write_digits(u64 m, char* end) {
    while (m >= 100) {
        u64 pair = m % 100;
        m /= 100;
        end -= 2;
        end[0] = DEC_DIGIT_PAIRS.text[2 * pair];
        end[1] = DEC_DIGIT_PAIRS.text[2 * pair + 1];
    }
    if (m >= 10) {
        end[-2] = DEC_DIGIT_PAIRS.text[2 * m];
        end[-1] = DEC_DIGIT_PAIRS.text[2 * m + 1];
    } else {
        end[-1] = char('0' + m);
    }
}

}  // namespace

NodeRef integer_make_leaf(i64 v) {
    char text[INTEGER_TEXT_MAX];
    int n = integer_write_text(v, text);
    Node* leaf = leaf_new_unwritten(n);
    std::memcpy(leaf_bytes(leaf), text, size_t(n));
    leaf_set_text_length(leaf, n);
    return noderef_wrap(leaf);
}

int integer_write_text(i64 v, char* out) {
    u64 m = v < 0 ? 0 - u64(v) : u64(v);
    int n = (v < 0 ? 1 : 0) + decimal_digits(m);
    out[0] = '0';  // the sign, or overwritten by the first digit
    write_digits(m, out + n);
    return n;
}

Node* integer_small_leaf_kept(i64 v) {
    u8 area[INTEGER_TEXT_MAX + LEAF_SMALL_AREA] = {};
    int n = integer_write_text(v, reinterpret_cast<char*>(area));
    if (n >= int(LEAF_SMALL_AREA)) {
        NodeRef made = integer_make_leaf(v);
        Node* leaf = made.node;
        made.node = nullptr;
        return leaf;
    }
    if (n <= INTEGER_KEPT_TEXT_MAX) {
        area[7] = INTEGER_KEPT_MARK;
        std::memcpy(area + 8, &v, sizeof v);
    }
    Node* leaf = leaf_new_small(area, n);
    node_retain(leaf);
    return leaf;
}

NodeRef integer_make_leaf_u64(u64 v) {
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)v);
    return noderef_wrap(leaf_new_from_bytes(buf, n));
}

u64 integer_to_u64(NodeRef t) {
    term_require_number(t);
    u128 low;
    LowBits r = number_low_bits(t.node, &low);
    VORN_ASSERT(r != LowBits::EMPTY_LEAF);  // the empty digit text
    if (r == LowBits::MALFORMED) return 0;  // no sequence: every bit reads 0
    return u64(low >> 2);
}

i64 integer_to_i64(NodeRef t) {
    i64 v;
    bool ok = to_i64(t.node, &v);
    VORN_ASSERT(ok);
    return v;
}

i64 integer_arg_to_i64(NodeRef t) { return integer_to_i64(std::move(t)); }

bool integer_try_to_i64(const NodeRef& t, i64* out) {
    return integer_raw(t.node) && to_i64(t.node, out);
}

bool integer_try_to_u64(const NodeRef& t, u64* out) {
    u128 low;
    if (!term_is_number(t) || number_low_bits(t.node, &low) != LowBits::OK) return false;
    *out = u64(low >> 2);
    return true;
}

bool integer_is_zero(NodeRef t) {
    const Node* n = t.node;
    if (!node_is_pair(t)) {
        i64 len;
        const u8* p = raw_text(n, &len);
        if (p[0] == 'K') return true;
        if (p[0] != '0' || (len > 1 && p[1] == '0')) return false;
        return digits_are_zero(p + 1, len - 1);
    }
    if (!is_integer_list(n)) return false;
    VORN_ASSERT(list_is_readable(n));
    // N = 1 + 2 N(x) is 3 only for x = K.
    return node_lead_byte(pair_right(n)) == 'K' && node_is_leaf(pair_right(n));
}

bool integer_is_nonnegative(NodeRef t) {
    const Node* n = t.node;
    if (!node_is_pair(t)) {
        i64 len;
        const u8* p = raw_text(n, &len);
        if (p[0] != '0' || len == 1) return true;
        // A minus mark counts only before a non-zero magnitude.
        return p[1] != '0' && digits_are_zero(p + 1, len - 1);
    }
    VORN_ASSERT(term_is_number(t));
    u128 low;
    VORN_ASSERT(number_low_bits(n, &low) == LowBits::OK);
    if (node_raw_cell_bit(n) == 0) return false;  // a numb list: its text begins "00"
    return (low & 2) != 0;
}

bool integer_is_odd(NodeRef t) {
    term_require_integer(t);
    const Node* n = t.node;
    if (node_is_leaf(n)) {
        i64 len;
        const u8* p = raw_text(n, &len);
        if (p[0] == 'K' || (p[0] == '0' && len == 1)) return false;
        u8 last = p[len - 1];
        return (last > '0' ? last - '0' : 0) % 2 == 1;
    }
    const Node* x = pair_right(n);
    if (node_is_leaf(x)) {
        if (node_lead_byte(x) == 'K') return false;
        i64 len;
        const u8* p = raw_text(x, &len);
        VORN_ASSERT(len > 0);
        return (text_low_bits(p, len) >> 1) & 1;
    }
    // x = ((J s) y): the bit after s is the first bit of y.
    int s = node_raw_cell_bit(x);
    VORN_ASSERT(s >= 0);
    const Node* y = pair_right(x);
    if (!node_is_leaf(y)) {
        int c = node_raw_cell_bit(y);
        VORN_ASSERT(c >= 0);
        return c == 1;
    }
    i64 len;
    const u8* p = raw_text(y, &len);
    if (p[0] == 'K') return true;
    VORN_ASSERT(len > 0);
    return !(len >= 2 && p[0] == '0' && p[1] == '0');
}

bool term_is_natural(NodeRef t) {
    const Node* n = t.node;
    if (!node_is_pair(t)) {
        i64 len;
        const u8* p = raw_text(n, &len);
        if (p[0] == 'K') return true;
        if (p[0] == '0') return len == 1 || (p[1] != '0' && digits_are_zero(p + 1, len - 1));
        return p[0] >= '1' && p[0] <= '9';
    }
    return is_integer_list(n) && integer_is_nonnegative(std::move(t));
}

void term_require_natural(NodeRef t) { VORN_ASSERT(term_is_natural(std::move(t))); }

NodeRef integer_abs(NodeRef t) {
    const Node* n = t.node;
    if (!node_is_pair(t)) {
        i64 len;
        const u8* p = raw_text(n, &len);
        if (p[0] == 'K' || (p[0] == '0' && len == 1)) return t;
        if (p[0] == '0') {
            if (is_digit(p[1])) return noderef_wrap(leaf_new_from_bytes(p + 1, len - 1));
            IntValue v = leaf_value_kept(n);  // the mark before a byte worth 10 or more
            v.nonnegative = true;
            return integer_leaf_of_value(v);
        }
        VORN_ASSERT(p[0] >= '1' && p[0] <= '9');
        return t;
    }
    VORN_ASSERT(is_integer_list(n));
    IntValue v = require_value(t);
    v.nonnegative = true;
    return integer_leaf_of_value(v);
}

NodeRef integer_negate(NodeRef t) {
    term_require_integer(t);
    const Node* n = t.node;
    if (!node_is_pair(t)) {
        i64 len;
        const u8* p = raw_text(n, &len);
        if (p[0] == 'K' || (p[0] == '0' && len == 1)) return t;
        if (p[0] == '0') return integer_abs(std::move(t));
        RtString text = node_text(t);
        return noderef_from_string(string_prepend_cstr("0", text));
    }
    IntValue v = require_value(t);
    v.nonnegative = !v.nonnegative || dec_is_zero(v.mag);
    return integer_leaf_of_value(v);
}

namespace {

// A leaf written in digits alone, as every integer a builtin makes: its sign
// and the digits of its magnitude, which then have no high zero.
struct DigitText {
    bool nonnegative;
    const u8* digits;
    i64 length;
};

bool leaf_digit_text(const Node* t, DigitText* out) {
    if (!node_is_leaf(t)) return false;
    i64 len;
    const u8* p = raw_text(t, &len);
    if (!number_text_is_canonical(p, len) || (len > 1 && p[0] == '0' && p[1] == '0')) return false;
    bool negative = len > 1 && p[0] == '0';
    *out = DigitText{!negative, p + (negative ? 1 : 0), len - (negative ? 1 : 0)};
    return true;
}

// -1, 0, 1: the order of two such texts, by sign, length and digits.
int digit_text_order(const DigitText& a, const DigitText& b) {
    if (a.nonnegative != b.nonnegative) return a.nonnegative ? 1 : -1;
    int c = a.length != b.length ? (a.length < b.length ? -1 : 1)
                                 : std::memcmp(a.digits, b.digits, size_t(a.length));
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return a.nonnegative ? c : -c;
}

// A leaf's sign and magnitude as they lie, whatever the bytes: the first
// byte of the magnitude alone may be read (its digits may be unwritten).
DigitText leaf_raw_magnitude(const Node* t) {
    i64 len = leaf_node_byte_length(t);
    const u8* p = leaf_head(t);
    bool negative = len > 1 && p[0] == '0';
    return DigitText{!negative, p + (negative ? 1 : 0), len - (negative ? 1 : 0)};
}

// Whether the leaf is an integer written in digits alone, as every integer
// a builtin makes, without reading digits that are unwritten.
bool leaf_is_digit_text(const Node* t) {
    DigitText written;
    return unwritten_value(t) != nullptr || leaf_digit_text(t, &written);
}

// The order of two integer leaves when their lengths tell it: a magnitude
// of n bytes led by a digit 1 to 9 is at least 10^(n-1), above every
// magnitude written in fewer digits alone. False when they do not.
bool leaf_order_by_length(const Node* a, const Node* b, int* order) {
    if (!node_is_leaf(a) || !node_is_leaf(b)) return false;
    DigitText x = leaf_raw_magnitude(a), y = leaf_raw_magnitude(b);
    if (x.length == y.length) return false;
    bool a_longer = x.length > y.length;
    const DigitText& longer = a_longer ? x : y;
    const Node* shorter = a_longer ? b : a;
    if (!is_digit(longer.digits[0]) || longer.digits[0] == '0' || !leaf_is_digit_text(shorter)) return false;
    int longer_order = longer.nonnegative ? 1 : -1;
    *order = a_longer ? longer_order : -longer_order;
    return true;
}

int integer_compare(const NodeRef& a, const NodeRef& b) {
    DigitText x, y;
    int order;
    if (leaf_order_by_length(a.node, b.node, &order)) return order;
    bool unwritten = unwritten_value(a.node) != nullptr || unwritten_value(b.node) != nullptr;  // read by limbs
    if (!unwritten && leaf_digit_text(a.node, &x) && leaf_digit_text(b.node, &y)) return digit_text_order(x, y);
    term_require_integer(a);
    term_require_integer(b);
    IntView va, vb;
    bool readable = integer_try_view(a, &va) && integer_try_view(b, &vb);
    VORN_ASSERT(readable);
    if (va.nonnegative != vb.nonnegative) return va.nonnegative ? 1 : -1;
    int c = dec_compare(va.mag, vb.mag);
    return va.nonnegative ? c : -c;
}

// Whether a leaf is K, the one integer leaf without a text.
bool leaf_is_k(const NodeRef& t) { return !node_is_pair(t) && node_first_byte(t) == 'K'; }

}  // namespace

bool integer_less(NodeRef a, NodeRef b) { return integer_compare(a, b) < 0; }

bool integer_greater_equal(NodeRef a, NodeRef b) { return integer_compare(a, b) >= 0; }

bool integer_try_same(const NodeRef& a, const NodeRef& b, bool* same) {
    if (!integer_raw(a.node) || !integer_raw(b.node) || leaf_is_k(a) || leaf_is_k(b)) return false;
    if (node_is_leaf(a.node) && node_is_leaf(b.node)) {
        int order;
        if (leaf_order_by_length(a.node, b.node, &order)) {
            *same = false;
            return true;
        }
        if (unwritten_value(a.node) != nullptr || unwritten_value(b.node) != nullptr) {
            *same = integer_compare(a, b) == 0;  // equal values have equal texts
            return true;
        }
        i64 la, lb;
        const u8* pa = raw_text(a.node, &la);
        const u8* pb = raw_text(b.node, &lb);
        if (la == lb && std::memcmp(pa, pb, size_t(la)) == 0) {
            *same = true;  // the same bytes: the same text
            return true;
        }
        DigitText x, y;
        if (leaf_digit_text(a.node, &x) && leaf_digit_text(b.node, &y)) {
            *same = false;  // each its own text, and they differ
            return true;
        }
    }
    RtString tx, ty;
    if (!integer_try_text(a, &tx) || !integer_try_text(b, &ty)) return false;
    *same = string_equal(tx, ty);
    return true;
}

SignedIntBits integer_to_signed_bits(NodeRef t) {
    term_require_integer(t);
    if (!node_is_pair(t)) {
        if (node_first_byte(t) == 'K') return string_from_char(1);
        return bits_div_small(number_bits_from_text(node_text(t)), 2);
    }
    BigNat n;
    bool readable = number_try_value(t.node, &n);
    VORN_ASSERT(readable);
    return bits_from_bignat(big_shr(n, 1));
}

NodeRef integer_to_numb(NodeRef t) {
    IntValue v = require_value(t);
    NumbValue x;
    x.nonnegative = v.nonnegative;
    x.mant = big_from_dec(v.mag);
    numb_value_normalize(x);
    return numb_leaf_of_value(x);
}

NodeRef integer_to_real(NodeRef t) {
    IntValue v = require_value(t);
    std::string text = magnitude_digits(t, v);
    if (!v.nonnegative) text.insert(text.begin(), '-');
    return real_make_leaf(std::strtod(text.c_str(), nullptr));
}

i64 integer_bit_length(NodeRef t) {
    term_require_integer(t);
    const Node* n = t.node;
    i64 cells = 0;
    while (!node_is_leaf(n)) {
        cells++;
        n = pair_right(n);
    }
    if (node_lead_byte(n) == 'K') return cells;
    i64 len;
    const u8* p = raw_text(n, &len);
    VORN_ASSERT(len > 0);
    return cells + big_bit_length(number_value_of_text(p, len)) - 1;
}
