// Positional views of values: the index rule that look, trim and cork share,
// the sequence view of a byte string, data text or array (bytes or slots
// read where they lie), the content of a data text, and the builtins look,
// trim and cork.
#pragma once

#include <string>

#include "call.h"
#include "integer.h"
#include "node.h"
#include "post.h"
#include "values.h"

// An index argument: true when idx is an integer (term_is_integer) whose
// value can be read, with *out that value modulo 2^64 (the leaf K is 0); a
// numb, a text or a malformed list form gives false.
bool view_index_read(const NodeRef& idx, i64* out);
// The same for argument k of the n a builtin takes: a small integer its
// caller held unboxed is read as it is.
bool view_index_argument(const BuiltinCall& args, int k, int n, i64* out);

// The lower end of the index rule for a sequence of length n: a negative
// *i gets n added once. False when it is still negative.
inline bool view_index_adjust(i64 n, i64* i) {
    if (*i < 0) *i += n;  // once: -n names position 0, below stays out
    return *i >= 0;
}
// The index rule for bounded positions: -n <= i < n, adjusted.
inline bool view_index_bounded(i64 n, i64* i) { return view_index_adjust(n, i) && *i < n; }

// The content of a data value, its flattened text without the outer
// brackets. A leaf is read where it lies (within its recorded length, so an
// unbalanced leaf never asserts); a pair is flattened into `flat` once.
struct ZitsContent {
    const u8* bytes = nullptr;
    i64 length = 0;
    bool in_leaf = false;  // bytes lie in the value's own leaf
    std::string flat;
};

// Fills *out with the content of the data term z (borrowed).
void zits_content_view(const Node* z, ZitsContent* out);

// The length of the content of the data term z (borrowed), counted as
// flattening would write it (a right child that spells a byte's bracket name
// counts one byte) without building the text; iterative.
i64 zits_content_length(const Node* z);

// The positions of a post, zits or cray: payload bytes, content bytes or
// slots. For a cray, bytes is null and length the slot count.
struct SequenceView {
    ValueKind kind = VALUE_KIND_VOID;
    const u8* bytes = nullptr;
    i64 length = 0;
    bool in_leaf = false;  // the bytes lie in the value's own leaf
    ZitsContent zits;
};

// Fills *out for v (borrowed) of kind post, zits or cray and returns true;
// false for every other kind.
bool sequence_view(const NodeRef& v, ValueKind kind, SequenceView* out);

// look v i: payload or content byte i as an integer 0..255, the element in
// slot i (a new Z for an empty slot), bit i of a number's code or of a
// real's pattern as K or H; Z for a bad index, an index out of range and a
// value of no data kind.
NodeRef builtin_look(BuiltinCall&& args);
// look's quick way: an array's full slot, or a byte of a byte string or of
// a data text's leaf, at a small index in range.
bool look_quick(BuiltinQuick& call);
// look_at's reading of a data text's leaf: its content byte at i in small;
// false for anything else.
bool look_at_text(const Node* v, i64 i, i64* small);
// What look's quick way reads of v at index i: an array's slot (borrowed)
// in element, or a number in small with element null (a byte, or a number
// the slot's leaf keeps); false where the quick way leaves look to the
// builtin. Inline: compiled code reads arrays and byte strings on its hot
// road.
inline bool look_at(const Node* v, i64 i, Node** element, i64* small) {
    if (!node_is_leaf(v)) return false;
    u8 lead = leaf_head(v)[0];
    if (lead == '(') {
        i64 n = 0;
        const u8* bytes = post_node_payload(v, &n);
        if (!view_index_bounded(n, &i)) return false;
        *element = nullptr;
        *small = bytes[i];
        return true;
    }
    if (lead != 0x0A) {
        *element = nullptr;
        return look_at_text(v, i, small);
    }
    Node* slot = view_index_bounded(i64(node_aux(v)), &i) ? leaf_vector_slot(v, u64(i)) : nullptr;
    if (slot == nullptr) return false;  // the builtin's Z
    // A number the caller boxed keeps its value: it goes back unboxed,
    // read without a parse wherever it is used, and boxed again (no
    // program tells one digit leaf of a number from another).
    *element = node_is_leaf(slot) && integer_kept_value(slot, small) ? nullptr : slot;
    return true;
}

// trim v from to: a new post, data leaf or cray of the positions from ..
// to-1 (equal indexes give an empty post or data text whatever they are);
// Z for bad or out-of-range indexes, an unbalanced data slice and other
// kinds.
NodeRef builtin_trim(BuiltinCall&& args);

// cork v i x: v with position i replaced by x (a byte, an element, a bit),
// written into v itself when only this call can reach it, else into a copy;
// Z for every refusal, and nothing is changed then.
NodeRef builtin_cork(BuiltinCall&& args);
// cork's quick way: an array slot, or a byte of a byte string or of a data
// text's leaf (no bracket written or overwritten), at a small index in
// range, written in place into a value the caller alone holds.
bool cork_quick(BuiltinQuick& call);
// What cork's quick way writes into v, a value its caller alone holds, at
// index i: for an array (cork_slot_at), the slot takes element, whose
// reference is handed over (a U leaf empties it); for a byte string or a
// data text's leaf (cork_byte_at), the byte takes value (no bracket written
// or overwritten). False, nothing done and nothing taken, where the quick
// way leaves cork to the builtin. A byte string's byte is written inline,
// any other text's by cork_text_at.
bool cork_slot_at(Node* v, i64 i, Node* element);
bool cork_text_at(Node* v, i64 i, i64 value);
inline bool cork_byte_at(Node* v, i64 i, i64 value) {
    if (leaf_head(v)[0] != '(') return cork_text_at(v, i, value);
    i64 n = 0;
    u8* bytes = const_cast<u8*>(post_node_payload(v, &n));
    if (!view_index_bounded(n, &i)) return false;
    bytes[i] = u8(value);
    return true;
}
