// Positional views: look, trim and cork.
#include "views.h"

#include <cstring>

#include "arithmetic.h"
#include "bits.h"
#include "bridge.h"
#include "cray.h"
#include "integer.h"
#include "memory.h"
#include "post.h"
#include "zits.h"

// A byte spelled by a bracket name has a name of this many bytes.
static constexpr i64 BYTE_NAME_MIN_LENGTH = 12;
static constexpr i64 BYTE_NAME_MAX_LENGTH = 24;

// The 64 bits of a real are indexed -64 .. 63.
static constexpr i64 REAL_BITS = 64;

// Setting a number bit at or above this index is refused rather than
// growing the code to gigabytes.
static constexpr i64 NUMBER_BIT_LIMIT = i64(1) << 32;

static bool view_is_bracket(u8 c) { return c == '[' || c == ']'; }

bool view_index_read(const NodeRef& idx, i64* out) {
    return arith_small_integer(idx.node, out) || (term_is_integer(noderef_copy(idx)) && integer_try_to_i64(idx, out));
}

bool view_index_argument(const BuiltinCall& args, int k, int n, i64* out) {
    const Node* idx = call_peek(args, k, n, out);
    return idx == nullptr || view_index_read(noderef_wrap(const_cast<Node*>(idx)), out);
}



// ---------------------------------------------------------------------------
// Data text content
// ---------------------------------------------------------------------------

void zits_content_view(const Node* z, ZitsContent* out) {
    if (node_is_leaf(z)) {
        i64 n = leaf_counted_length(z);
        out->bytes = leaf_bytes(z) + 1;
        out->length = n >= 2 ? n - 2 : 0;
        out->in_leaf = true;
        return;
    }
    zits_flatten_append(z, out->flat);
    out->bytes = reinterpret_cast<const u8*>(out->flat.data()) + 1;
    out->length = i64(out->flat.size()) - 2;
    out->in_leaf = false;
}

// The length of z's flattened text with its outer brackets.
static i64 zits_flat_length(const Node* z) {
    struct Frame {
        const Node* node;
        bool children_done;
    };
    WorkStack<Frame> work;
    WorkStack<i64> lengths;
    work.push(Frame{z, false});
    while (!work.empty()) {
        Frame f = work.pop();
        if (node_is_leaf(f.node)) {
            lengths.push(leaf_counted_length(f.node));
        } else if (!f.children_done) {
            work.push(Frame{f.node, true});
            work.push(Frame{pair_right(f.node), false});
            work.push(Frame{pair_left(f.node), false});
        } else {
            i64 right = lengths.pop();
            i64 left = lengths.pop();
            if (right >= BYTE_NAME_MIN_LENGTH && right <= BYTE_NAME_MAX_LENGTH) {
                std::string text;  // short: at most a few dozen nodes
                zits_flatten_append(pair_right(f.node), text);
                if (zits_named_byte(reinterpret_cast<const u8*>(text.data()), i64(text.size())) >= 0) right = 1;
            }
            lengths.push(left - 1 + right + 1);  // the left text loses its "]"
        }
    }
    return lengths.pop();
}

i64 zits_content_length(const Node* z) {
    i64 n = zits_flat_length(z);
    return n >= 2 ? n - 2 : 0;
}

// ---------------------------------------------------------------------------
// Sequence views
// ---------------------------------------------------------------------------

bool sequence_view(const NodeRef& v, ValueKind kind, SequenceView* out) {
    out->kind = kind;
    switch (kind) {
        case VALUE_KIND_POST:
            out->bytes = post_node_payload(v.node, &out->length);
            out->in_leaf = true;
            return true;
        case VALUE_KIND_ZITS:
            zits_content_view(v.node, &out->zits);
            out->bytes = out->zits.bytes;
            out->length = out->zits.length;
            out->in_leaf = out->zits.in_leaf;
            return true;
        case VALUE_KIND_CRAY:
            out->length = i64(node_aux(v.node));
            out->in_leaf = true;
            return true;
        default:
            return false;
    }
}

// The code N of a number term and its sequence length; false for a list
// form that cannot be read.
static bool view_number_code(const NodeRef& v, NumberBits* code, i64* length) {
    if (!number_try_to_bits(v, code) || !number_bits_is_valid(*code)) return false;
    *length = number_bits_length(*code);
    return true;
}

// The 64-bit pattern of a real leaf.
static u64 view_real_pattern(const Node* r) { return memory_load<8>(leaf_bytes(r) + 1); }

// A new real leaf holding the pattern bits, every bit kept (NaN payloads
// included).
static NodeRef view_real_from_pattern(u64 bits) {
    u8 text[9] = {' '};
    memory_store<8>(text + 1, bits);
    return noderef_wrap(leaf_new_from_bytes(text, 9));
}

// 1 for a leaf beginning K, 0 for one beginning H, -1 for anything else.
static int view_truth_bit(const NodeRef& x) {
    switch (node_lead_byte(x.node)) {
        case 'K': return 1;
        case 'H': return 0;
        default: return -1;
    }
}

// ---------------------------------------------------------------------------
// look
// ---------------------------------------------------------------------------

static NodeRef look_number(const NodeRef& v, i64 i) {
    NumberBits code;
    i64 n;
    if (!view_number_code(v, &code, &n) || !view_index_adjust(n, &i)) return bridge_error();
    return boolean_make(bits_get(i, code) != 0);  // at n the end marker, above it 0
}

static NodeRef look_real(const NodeRef& v, i64 i) {
    if (!view_index_bounded(REAL_BITS, &i)) return bridge_error();
    return boolean_make(((view_real_pattern(v.node) >> i) & 1) != 0);
}

// Argument k of n when it is an array (a leaf led by 0x0A), borrowed from
// the call, which is read where it lies; else null.
static const Node* view_array_argument(const BuiltinCall& args, int k, int n) {
    i64 small = 0;
    const Node* held = call_peek(args, k, n, &small);
    return held != nullptr && node_is_leaf(held) && leaf_head(held)[0] == 0x0A ? held : nullptr;
}

NodeRef builtin_look(BuiltinCall&& args) {
    i64 i;
    if (!view_index_argument(args, 1, 2, &i)) return bridge_error();
    if (const Node* held = view_array_argument(args, 0, 2)) {
        if (!view_index_bounded(i64(node_aux(held)), &i)) return bridge_error();
        Node* element = leaf_vector_slot(held, u64(i));
        return element ? noderef_wrap(element) : bridge_error();
    }
    NodeRef v = call_argument(args, 0, 2);
    ValueKind kind = value_kind(noderef_copy(v));
    if (kind == VALUE_KIND_HINT || kind == VALUE_KIND_NUMB) return look_number(v, i);
    if (kind == VALUE_KIND_REAL) return look_real(v, i);
    SequenceView view;
    if (!sequence_view(v, kind, &view) || !view_index_bounded(view.length, &i)) return bridge_error();
    if (kind == VALUE_KIND_CRAY) return cray_get(noderef_copy(v), i);
    return call_integer(args, view.bytes[i]);
}

// The bytes of a byte string or a data text's leaf that v is, where they
// lie; false for any other value.
static bool view_leaf_bytes(const Node* v, u8** bytes, i64* length) {
    if (!node_is_leaf(v)) return false;
    switch (leaf_head(v)[0]) {
        case '(':
            *bytes = const_cast<u8*>(post_node_payload(v, length));
            return true;
        case '[': {
            ZitsContent content;
            zits_content_view(v, &content);
            *bytes = const_cast<u8*>(content.bytes);
            *length = content.length;
            return true;
        }
        default:
            return false;
    }
}

static bool view_is_array(const Node* v) { return node_is_leaf(v) && leaf_head(v)[0] == 0x0A; }

bool look_at_text(const Node* v, i64 i, i64* small) {
    u8* bytes = nullptr;
    i64 length = 0;
    if (!view_leaf_bytes(v, &bytes, &length) || !view_index_bounded(length, &i)) return false;
    *small = bytes[i];
    return true;
}

bool look_quick(BuiltinQuick& call) {
    const Node* v = call.nodes[0];
    i64 i = 0;
    Node* element = nullptr;
    if (v == nullptr || !quick_small(call, 1, &i) || !look_at(v, i, &element, &call.small)) return false;
    if (element != nullptr) node_retain(element);
    call.node = element;
    return true;
}

// ---------------------------------------------------------------------------
// trim
// ---------------------------------------------------------------------------

// True when the bytes' brackets balance: the depth never drops below 0 and
// ends at 0.
// A new cray of slots from .. to-1 of v, each element gaining a reference.
static NodeRef trim_cray(const NodeRef& v, i64 from, i64 to) {
    Node* slice = leaf_new_vector(u64(to - from));
    for (i64 k = from; k < to; ++k) {
        Node* element = leaf_vector_slot(v.node, u64(k));
        if (element) node_retain(element);
        leaf_vector_set_slot(slice, u64(k - from), element);
    }
    return noderef_wrap(slice);
}

NodeRef builtin_trim(BuiltinCall&& args) {
    NodeRef v = call_argument(args, 0, 3);
    i64 from, to;
    if (!view_index_argument(args, 1, 3, &from) || !view_index_argument(args, 2, 3, &to)) return bridge_error();
    ValueKind kind = value_kind(noderef_copy(v));
    if (from == to && kind == VALUE_KIND_POST) return post_make(string_make_empty());
    if (from == to && kind == VALUE_KIND_ZITS) return noderef_from_cstr("[]");
    SequenceView view;
    if (!sequence_view(v, kind, &view)) return bridge_error();
    i64 n = view.length;
    if (!view_index_adjust(n, &from) || !view_index_adjust(n, &to)) return bridge_error();
    if (to < from || from > n || to > n) return bridge_error();
    if (kind == VALUE_KIND_CRAY) return trim_cray(v, from, to);
    RtString slice = string_from_bytes(view.bytes + from, to - from);
    if (kind == VALUE_KIND_POST) return post_make(std::move(slice));
    if (!zits_bytes_balanced(view.bytes + from, to - from)) return bridge_error();
    return zits_from_string(std::move(slice));
}

// ---------------------------------------------------------------------------
// cork
// ---------------------------------------------------------------------------

// True when cork may write into v: nothing but the call holds v, nor the
// pairs (cork v) and ((cork v) i) that reach it, so no holder can tell the
// write from a copy. A value captured in a function body is reached through
// a shared spine and is never written.
static bool cork_writes_in_place(const BuiltinCall& args, const NodeRef& v) {
    return call_spine_alone(args, 2) && call_argument_alone(args, v.node);
}

// Byte i of a post or data content set to b, in v or in a copy.
static NodeRef cork_byte(NodeRef v, const SequenceView& view, i64 i, u8 b, bool in_place) {
    if (in_place && view.in_leaf) {
        const_cast<u8*>(view.bytes)[i] = b;
        return v;
    }
    RtString copy = string_from_bytes(view.bytes, view.length);
    string_writable_bytes(copy)[i] = b;
    if (view.kind == VALUE_KIND_POST) return post_make(std::move(copy));
    return zits_from_string(std::move(copy));
}

static NodeRef cork_number(const NodeRef& v, i64 i, const NodeRef& x) {
    int bit = view_truth_bit(x);
    NumberBits code;
    i64 n;
    if (bit < 0 || !view_number_code(v, &code, &n) || !view_index_adjust(n, &i)) return bridge_error();
    bool unchanged = i > n && bit == 0;  // already clear
    if (!unchanged && i >= NUMBER_BIT_LIMIT) return bridge_error();
    NodeRef written;
    if (number_leaf_with_bit(v, code, i, bit, &written)) return written;
    if (unchanged) return number_bits_to_term(std::move(code));
    bits_set(i, bit, code);
    if (bits_is_zero(code)) return bridge_error();
    return number_bits_to_term(bits_trim(std::move(code)));  // the code 1 gives K
}

static NodeRef cork_real(const NodeRef& v, i64 i, const NodeRef& x) {
    if (!view_index_bounded(REAL_BITS, &i)) return bridge_error();
    int bit = view_truth_bit(x);
    if (bit < 0) return bridge_error();
    return view_real_from_pattern(u64_set_bit(i, bit, view_real_pattern(v.node)));
}

NodeRef builtin_cork(BuiltinCall&& args) {
    i64 i;
    if (!view_index_argument(args, 1, 3, &i)) return bridge_error();
    NodeRef v = call_argument(args, 0, 3);
    ValueKind kind = view_array_argument(args, 0, 3) ? VALUE_KIND_CRAY : value_kind(noderef_copy(v));
    if (kind == VALUE_KIND_HINT || kind == VALUE_KIND_NUMB) return cork_number(v, i, call_argument(args, 2, 3));
    if (kind == VALUE_KIND_REAL) return cork_real(v, i, call_argument(args, 2, 3));
    if (kind == VALUE_KIND_CRAY) {
        if (!view_index_bounded(i64(node_aux(v.node)), &i)) return bridge_error();
        bool in_place = cork_writes_in_place(args, v);
        NodeRef target = in_place ? std::move(v) : cray_clone(noderef_copy(v));
        cray_set(noderef_copy(target), i, call_argument(args, 2, 3));
        return target;
    }
    if (kind != VALUE_KIND_POST && kind != VALUE_KIND_ZITS) return bridge_error();
    i64 value;
    if (!view_index_argument(args, 2, 3, &value)) return bridge_error();
    u8 b = u8(value);
    bool in_place = cork_writes_in_place(args, v);  // before the view: it holds nothing
    SequenceView view;
    sequence_view(v, kind, &view);
    if (!view_index_bounded(view.length, &i)) return bridge_error();
    if (kind == VALUE_KIND_ZITS && (view_is_bracket(b) || view_is_bracket(view.bytes[i]))) return bridge_error();
    return cork_byte(std::move(v), view, i, b, in_place);
}

bool cork_slot_at(Node* v, i64 i, Node* element) {
    if (!view_index_bounded(i64(node_aux(v)), &i)) return false;
    cray_set(noderef_wrap(v), i, NodeRef(element));
    return true;
}

bool cork_text_at(Node* v, i64 i, i64 value) {
    u8* bytes = nullptr;
    i64 length = 0;
    if (!view_leaf_bytes(v, &bytes, &length) || !view_index_bounded(length, &i)) return false;
    u8 b = u8(value);
    if (leaf_head(v)[0] == '[' && (view_is_bracket(b) || view_is_bracket(bytes[i]))) return false;
    bytes[i] = b;
    return true;
}

bool cork_quick(BuiltinQuick& call) {
    Node* v = const_cast<Node*>(call.nodes[0]);
    i64 i = 0;
    if (v == nullptr || !quick_argument_alone(call, 0) || !quick_small(call, 1, &i)) return false;
    if (view_is_array(v)) {
        const Node* x = call.nodes[2];
        Node* element = x != nullptr ? const_cast<Node*>(x) : call.box(call.context, call.smalls[2]);
        if (x != nullptr) node_retain(element);
        if (!cork_slot_at(v, i, element)) {
            node_release(element);
            return false;
        }
    } else {
        i64 value = 0;
        if (!quick_small(call, 2, &value) || !cork_byte_at(v, i, value)) return false;
    }
    node_retain(v);
    call.node = v;
    return true;
}
