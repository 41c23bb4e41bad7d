// Arrays.
#include "cray.h"

#include <cstring>

#include "values.h"

// A leaf whose first byte is "U" is never stored.
static bool cray_value_is_stored(const Node* v) { return node_lead_byte(v) != 'U'; }

// Copies n slots of src from index 0 into dst from index at, adding a
// reference to every element.
static void cray_copy_slots(Node* dst, u64 at, const Node* src, u64 n) {
    for (u64 i = 0; i < n; ++i) {
        Node* element = leaf_vector_slot(src, i);
        if (element) node_retain(element);
        leaf_vector_set_slot(dst, at + i, element);
    }
}

// A new vector leaf of count slots; the count must fit the aux field.
static Node* cray_block_new(u64 count) {
    VORN_ASSERT(count < AUX_LIMIT);
    return leaf_new_vector(count);
}

void cray_require(NodeRef c) {
    VORN_ASSERT(node_is_leaf(c.node) && leaf_head(c.node)[0] == 0x0A);
}

i64 cray_count(NodeRef c) {
    cray_require(noderef_copy(c));
    return i64(node_aux(c.node));
}

NodeRef cray_get(NodeRef c, i64 i) {
    Node* element = leaf_vector_slot(c.node, u64(i));
    if (!element) return noderef_from_cstr("Z");
    return noderef_wrap(element);
}

// The stored form of v: v with one more reference, or null for a "U" leaf.
static Node* cray_stored(const NodeRef& v) {
    if (!cray_value_is_stored(v.node)) return nullptr;
    node_retain(v.node);
    return v.node;
}

void cray_set(NodeRef c, i64 i, NodeRef v) {
    Node* old = leaf_vector_slot(c.node, u64(i));
    Node* stored = cray_stored(v);  // before the release: v may be the element already there
    node_release(old);
    leaf_vector_set_slot(c.node, u64(i), stored);
}

// A new array of c's slots with v (unless it is a "U" leaf) in the new slot
// at the front or at the back.
static NodeRef cray_push(const NodeRef& c, const NodeRef& v, bool at_front) {
    cray_require(noderef_copy(c));
    u64 n = node_aux(c.node);
    Node* block = cray_block_new(n + 1);
    cray_copy_slots(block, at_front ? 1 : 0, c.node, n);
    leaf_vector_set_slot(block, at_front ? 0 : n, cray_stored(v));
    return noderef_wrap(block);
}

NodeRef cray_push_back(NodeRef c, NodeRef v) { return cray_push(c, v, false); }

NodeRef cray_push_front(NodeRef v, NodeRef c) { return cray_push(c, v, true); }

NodeRef cray_concat(NodeRef a, NodeRef b) {
    cray_require(noderef_copy(a));
    cray_require(noderef_copy(b));
    u64 na = node_aux(a.node);
    u64 nb = node_aux(b.node);
    Node* block = cray_block_new(na + nb);
    cray_copy_slots(block, 0, a.node, na);
    cray_copy_slots(block, na, b.node, nb);
    return noderef_wrap(block);
}

// c, or the array that takes its slots over when its block cannot hold
// count slots: a new block with room to spare, c's header (refcount reset)
// and slots moved over, c keeping none. c is held by the caller alone.
static NodeRef cray_with_room(NodeRef c, u64 count) {
    VORN_ASSERT(count < AUX_LIMIT);
    i64 bytes = i64(1 + 8 * count);
    if (leaf_text_fits(c.node, bytes)) return c;
    i64 used = i64(1 + 8 * node_aux(c.node));
    if (leaf_may_regrow(c.node, nullptr)) {
        c.node = leaf_regrow(c.node, used, leaf_growth_room(bytes));
        return c;
    }
    Node* block = leaf_new_unwritten_room(used, leaf_growth_room(bytes));
    std::memcpy(leaf_bytes(block), leaf_bytes(c.node), size_t(used));
    block->header = c.node->header & ~REFCOUNT_MAX;
    node_set_aux(c.node, 0);  // its elements' references moved with the slots
    return noderef_wrap(block);
}

// Sets the count of c, whose slots up to the new count are written.
static void cray_resize(Node* c, u64 count) {
    leaf_text_resize(c, i64(1 + 8 * node_aux(c)), i64(1 + 8 * count));
    node_set_aux(c, count);
}

NodeRef cray_grow_push_back(NodeRef c, NodeRef v) {
    u64 n = node_aux(c.node);
    i64 bytes = i64(1 + 8 * (n + 1));
    // The common step of an array growing a slot at a time: its block has
    // room, so the slot, the terminating 0 after it and the count are all
    // that is written (what cray_resize writes for an array shorter than a
    // long leaf).
    if (bytes < i64(AUX_LIMIT) && leaf_text_fits(c.node, bytes)) {
        leaf_vector_set_slot(c.node, n, cray_stored(v));
        leaf_head(c.node)[bytes] = 0;
        node_set_aux(c.node, n + 1);
        return c;
    }
    NodeRef out = cray_with_room(std::move(c), n + 1);
    leaf_vector_set_slot(out.node, n, cray_stored(v));
    cray_resize(out.node, n + 1);
    return out;
}

NodeRef cray_grow_concat(NodeRef c, NodeRef b) {
    VORN_ASSERT(c.node != b.node);
    u64 n = node_aux(c.node), m = node_aux(b.node);
    NodeRef out = cray_with_room(std::move(c), n + m);
    cray_copy_slots(out.node, n, b.node, m);
    cray_resize(out.node, n + m);
    return out;
}

NodeRef cray_shrink_back(NodeRef c, u64 m) {
    u64 n = node_aux(c.node);
    VORN_ASSERT(m <= n);
    for (u64 i = n - m; i < n; ++i) node_release(leaf_vector_slot(c.node, i));  // none of them holds c
    i64 old_bytes = i64(1 + 8 * n);
    if (old_bytes < i64(AUX_LIMIT)) {  // as cray_resize shrinks a text shorter than a long leaf
        std::memset(leaf_head(c.node) + old_bytes - 8 * m, 0, size_t(8 * m));
        node_set_aux(c.node, n - m);
        return c;
    }
    cray_resize(c.node, n - m);
    return c;
}

// A new array of count slots that takes c's slots from first on over, placed
// from its slot at on; c keeps only the slots before first.
static NodeRef cray_moved(const NodeRef& c, u64 first, u64 count, u64 at) {
    u64 n = node_aux(c.node);
    Node* block = cray_block_new(count);
    std::memcpy(leaf_bytes(block) + 1 + 8 * at, leaf_bytes(c.node) + 1 + 8 * first, size_t(8 * (n - first)));
    node_set_aux(c.node, first);  // only the slots that did not move stay c's
    return noderef_wrap(block);
}

NodeRef cray_moved_drop_front(NodeRef c, u64 m) {
    u64 n = node_aux(c.node);
    VORN_ASSERT(m <= n);
    return cray_moved(c, m, n - m, 0);  // c's release drops its first m elements
}

NodeRef cray_moved_push_front(NodeRef v, NodeRef c) {
    NodeRef out = cray_moved(c, 0, node_aux(c.node) + 1, 1);
    leaf_vector_set_slot(out.node, 0, cray_stored(v));
    return out;
}

NodeRef cray_clone(NodeRef c) {
    u64 n = node_aux(c.node);
    Node* block = cray_block_new(n);
    block->header = c.node->header & ~REFCOUNT_MAX;  // aux and tag byte as they were
    cray_copy_slots(block, 0, c.node, n);
    return noderef_wrap(block);
}

NodeRef cray_to_cons_list(NodeRef c) {
    cray_require(noderef_copy(c));
    NodeRef list = noderef_from_cstr("K");
    for (i64 i = i64(node_aux(c.node)) - 1; i >= 0; --i)
        list = node_app2(noderef_from_cstr("J"), cray_get(noderef_copy(c), i), std::move(list));
    return list;
}
