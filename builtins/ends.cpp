// Ends and sizes.
#include "ends.h"

#include "bits.h"
#include "bridge.h"
#include "integer.h"
#include "numb.h"
#include "post.h"
#include "values.h"
#include "views.h"
#include "zits.h"

// The sign bit of a real: bit 7 of its last byte.
static constexpr i64 REAL_SIGN_BYTE = 8;
static constexpr u8 REAL_SIGN_MASK = 0x80;

// What leaf, left and rght take from a sequence.
enum class EndsPart { EMPTY_TEST, ALL_BUT_LAST, LAST };

// V (X J) part, built from fresh leaves around the borrowed part.
static NodeRef ends_pair_view(Node* part) {
    NodeRef xj = node_app(noderef_from_cstr("X"), noderef_from_cstr("J"));
    return node_app2(noderef_from_cstr("V"), std::move(xj), noderef_wrap(part));
}

// The tests that leaf, left and rght share, in their order: a data text,
// another leaf, then the shape V (X J) t of a pair view.
static NodeRef ends_sequence(BuiltinCall&& args, EndsPart part) {
    NodeRef a = call_argument(args, 0, 1);
    // The test is given a copy so that a stays usable for the emptiness test and the split below.
    if (term_is_zits(noderef_copy(a))) {
        bool empty = zits_is_empty(noderef_copy(a));
        if (part == EndsPart::EMPTY_TEST) return boolean_make(empty);
        if (empty) return bridge_error();
        return part == EndsPart::ALL_BUT_LAST ? zits_left(std::move(a)) : zits_right(std::move(a));
    }
    // A leaf that is not a data text cannot be a pair view, so even the empty test answers Z for
    // it.
    if (node_is_leaf(a.node)) return bridge_error();
    const Node* head = pair_left(a.node);  // V (X J)
    if (node_is_leaf(head) || node_lead_byte(pair_left(head)) != 'V') return bridge_error();
    const Node* xj = pair_right(head);
    // The head must be V applied to X J; each check reads only the lead byte of its node.
    if (node_is_leaf(xj) || node_lead_byte(pair_left(xj)) != 'X' || node_lead_byte(pair_right(xj)) != 'J')
        return bridge_error();
    const Node* t = pair_right(a.node);
    // The empty test looks only at the lead byte of t, so any t not starting with K counts as
    // non-empty, whether or not it splits.
    if (part == EndsPart::EMPTY_TEST) return boolean_make(node_lead_byte(t) == 'K');
    // K or a leaf t has no (J p) q to split, so both left and rght answer Z.
    if (node_lead_byte(t) == 'K' || node_is_leaf(t)) return bridge_error();
    const Node* cell = pair_left(t);  // (J p)
    if (node_is_leaf(cell) || node_lead_byte(pair_left(cell)) != 'J') return bridge_error();
    // For a = V (X J) ((J p) q), t is (J p) q and cell is J p, so left builds the view V (X J) p
    // and rght builds V (X J) q.
    return ends_pair_view(part == EndsPart::ALL_BUT_LAST ? pair_right(cell) : pair_right(t));
}

NodeRef builtin_leaf(BuiltinCall&& args) { return ends_sequence(std::move(args), EndsPart::EMPTY_TEST); }

NodeRef builtin_left(BuiltinCall&& args) { return ends_sequence(std::move(args), EndsPart::ALL_BUT_LAST); }

NodeRef builtin_rght(BuiltinCall&& args) { return ends_sequence(std::move(args), EndsPart::LAST); }

// ---------------------------------------------------------------------------
// buck and wave
// ---------------------------------------------------------------------------

// The one-element data text of a byte, with the escapes of the bytes that
// a data text cannot hold as themselves.
static NodeRef ends_byte_text(u8 c) {
    switch (c) {
        // Newline, '[' and ']' are given by their bracket names p, q and r.
        case '\n': return noderef_from_cstr("[[p]]");
        case '[': return noderef_from_cstr("[[q]]");
        case ']': return noderef_from_cstr("[[r]]");
        default: {
            // Every other byte stands as itself between brackets, e.g. 'a' becomes the three bytes
            // [a].
            const u8 text[3] = {'[', c, ']'};
            return noderef_wrap(leaf_new_from_bytes(text, 3));
        }
    }
}

static bool ends_real_is_negative(const NodeRef& r) {
    // Reads the byte that holds the sign bit straight from the leaf.
    return (leaf_bytes(r.node)[REAL_SIGN_BYTE] & REAL_SIGN_MASK) != 0;
}

NodeRef builtin_buck(BuiltinCall&& args) {
    NodeRef a = call_argument(args, 0, 1);
    // value_kind gets a copy so that a stays available to each case.
    switch (value_kind(noderef_copy(a))) {
        case VALUE_KIND_POST: {
            i64 n;
            const u8* payload = post_node_payload(a.node, &n);
            // A non-empty post answers its first byte as a data text; an empty one answers Z.
            return n == 0 ? bridge_error() : ends_byte_text(payload[0]);
        }
        case VALUE_KIND_REAL:
            // Reads the sign bit alone, so a negative zero answers H just like any negative real.
            return boolean_make(!ends_real_is_negative(a));
        case VALUE_KIND_HINT:
            if (!integer_is_readable(a)) return bridge_error();
            return boolean_make(integer_is_nonnegative(std::move(a)));
        case VALUE_KIND_NUMB: {
            NumbBits x;
            // The bits are only a readability check; the sign test then consumes a.
            if (!numb_try_to_bits(a, &x)) return bridge_error();
            return boolean_make(numb_is_nonnegative(std::move(a)));
        }
        case VALUE_KIND_ZITS:
            if (zits_is_empty(noderef_copy(a))) return bridge_error();
            return zits_left(std::move(a));
        default:
            return bridge_error();
    }
}

NodeRef builtin_wave(BuiltinCall&& args) {
    NodeRef a = call_argument(args, 0, 1);
    switch (value_kind(noderef_copy(a))) {
        case VALUE_KIND_POST: {
            i64 n;
            const u8* payload = post_node_payload(a.node, &n);
            // The rest of a one-byte post is an empty post.
            return n == 0 ? bridge_error() : post_make(string_from_bytes(payload + 1, n - 1));
        }
        case VALUE_KIND_REAL: {
            RtString text = leaf_node_text(a.node);
            // Flips the sign bit in a copy of the leaf's text, so a itself is unchanged; zero and
            // NaN are flipped like any other value.
            string_writable_bytes(text)[REAL_SIGN_BYTE] ^= REAL_SIGN_MASK;
            return noderef_wrap(leaf_new_from_string(std::move(text)));
        }
        case VALUE_KIND_HINT:
            if (!integer_is_readable(a)) return bridge_error();
            return integer_negate(std::move(a));
        case VALUE_KIND_NUMB: {
            NumbBits x;
            if (!numb_try_to_bits(a, &x)) return bridge_error();
            // The negation works on the bit form, which then becomes a new leaf.
            return numb_bits_to_leaf(numb_bits_negate(std::move(x)));
        }
        case VALUE_KIND_ZITS:
            if (zits_is_empty(noderef_copy(a))) return bridge_error();
            return zits_right(std::move(a));
        default:
            return bridge_error();
    }
}

// ---------------------------------------------------------------------------
// rank
// ---------------------------------------------------------------------------

bool rank_of(const Node* a, i64* out) {
    if (!node_is_leaf(a)) return false;
    switch (leaf_head(a)[0]) {
        case 0x0A: *out = i64(node_aux(a)); return true;
        // post_node_payload writes the payload length to out, and its pointer is not used.
        case '(': post_node_payload(a, out); return true;
        // These three cases give the same lengths that builtin_rank computes for them.
        case '[': *out = zits_content_length(a); return true;
        // On false, out is left unwritten.
        default: return false;
    }
}

bool rank_quick(BuiltinQuick& call) {
    const Node* a = call.nodes[0];
    // A missing node, or one rank_of does not read, leaves the answer to builtin_rank.
    if (a == nullptr || !rank_of(a, &call.small)) return false;
    call.node = nullptr;
    return true;
}

NodeRef builtin_rank(BuiltinCall&& args) {
    NodeRef a = call_argument(args, 0, 1);
    switch (value_kind(noderef_copy(a))) {
        case VALUE_KIND_POST:
            return call_integer(args, post_length(std::move(a)));
        case VALUE_KIND_REAL:
            // Every real answers 8, the size of its byte image.
            return noderef_from_cstr("8");
        case VALUE_KIND_HINT:
        case VALUE_KIND_NUMB: {
            RtString text;
            // A number that cannot be turned into text answers Z; otherwise its text is measured,
            // so 123 gives 3.
            if (!number_try_to_text(a, &text)) return bridge_error();
            return call_integer(args, string_length(text));
        }
        case VALUE_KIND_CRAY:
            return call_integer(args, i64(node_aux(a.node)));
        case VALUE_KIND_ZITS:
            return call_integer(args, zits_content_length(a.node));
        default:
            return bridge_error();
    }
}
