// Arrays: the block layout, the "U" rule, empty slots, references held by
// slots, in-place set, clones sharing elements, and the cons-list view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cray.h"
#include "order.h"
#include "tag.h"

namespace {

NodeRef L(const std::string& text) { return noderef_from_string(string_from_std(text)); }
NodeRef empty_cray() { return noderef_wrap(leaf_new_vector(0)); }

// An array of the given leaves, built by pushes.
NodeRef cray_of(std::initializer_list<const char*> leaves) {
    NodeRef c = empty_cray();
    for (const char* text : leaves) c = cray_push_back(std::move(c), L(text));
    return c;
}

std::string element_text(const NodeRef& c, i64 i) { return string_to_std(node_text(cray_get(c, i))); }

const char* const CRAY_DEATH = "ASSERTION FAILED:cray:[0-9]+\n";

TEST(Cray, NewBlocks) {
    NodeRef c = cray_of({"a", "b", "c"});
    EXPECT_EQ(c.node->header >> 56, 0x80u);  // leaf bit, no tag yet
    EXPECT_EQ(node_refcount(c.node), 1u);
    EXPECT_EQ(node_aux(c.node), 3u);
    EXPECT_EQ(cray_count(c), 3);
    EXPECT_EQ(leaf_bytes(c.node)[0], 0x0A);
    EXPECT_EQ(leaf_byte_length(c), 25);
    EXPECT_EQ(element_text(c, 0), "a");
    EXPECT_EQ(element_text(c, 2), "c");
}

TEST(Cray, PushesKeepOrderAndReferences) {
    NodeRef x = L("x");
    NodeRef c = cray_push_front(x, cray_of({"a", "b"}));
    NodeRef d = cray_push_back(c, x);
    EXPECT_EQ(element_text(d, 0), "x");
    EXPECT_EQ(element_text(d, 1), "a");
    EXPECT_EQ(element_text(d, 3), "x");
    EXPECT_EQ(node_refcount(x.node), 4u);  // the handle, two slots of d, one of c
    c = empty_cray();
    EXPECT_EQ(node_refcount(x.node), 3u);
    EXPECT_EQ(cray_get(d, 3).node, x.node);
    EXPECT_EQ(node_refcount(x.node), 3u);  // the handle returned by cray_get is gone
}

TEST(Cray, ULeavesAreNotStored) {
    for (const char* u : {"U", "Uxyz"}) {
        NodeRef back = cray_push_back(cray_of({"a"}), L(u));
        NodeRef front = cray_push_front(L(u), cray_of({"a"}));
        EXPECT_EQ(cray_count(back), 2);
        EXPECT_EQ(leaf_vector_slot(back.node, 1), nullptr) << u;
        EXPECT_EQ(leaf_vector_slot(front.node, 0), nullptr) << u;
        EXPECT_EQ(element_text(back, 1), "Z");
        EXPECT_EQ(element_text(front, 1), "a");
    }
}

TEST(Cray, EmptySlotsReadAsNewZ) {
    NodeRef c = cray_push_back(empty_cray(), L("U"));
    NodeRef z1 = cray_get(c, 0);
    NodeRef z2 = cray_get(c, 0);
    EXPECT_EQ(string_to_std(node_text(z1)), "Z");
    EXPECT_NE(z1.node, z2.node);
    EXPECT_EQ(node_refcount(z1.node), 1u);
}

TEST(Cray, SetInPlace) {
    NodeRef x = L("x");
    NodeRef y = L("y");
    NodeRef c = cray_of({"a", "b"});
    cray_set(c, 0, x);
    EXPECT_EQ(node_refcount(x.node), 2u);
    cray_set(c, 0, x);  // the element already there stays alive
    EXPECT_EQ(node_refcount(x.node), 2u);
    EXPECT_EQ(element_text(c, 0), "x");
    cray_set(c, 0, y);
    EXPECT_EQ(node_refcount(x.node), 1u);
    cray_set(c, 0, L("U"));  // empties the slot and releases the old element
    EXPECT_EQ(node_refcount(y.node), 1u);
    EXPECT_EQ(leaf_vector_slot(c.node, 0), nullptr);
    cray_set(c, 0, x);  // into an empty slot
    EXPECT_EQ(element_text(c, 0), "x");
}

TEST(Cray, ConcatCopiesSlotsAsTheyAre) {
    NodeRef joined = cray_concat(empty_cray(), empty_cray());
    EXPECT_EQ(cray_count(joined), 0);
    EXPECT_EQ(leaf_bytes(joined.node)[0], 0x0A);
    NodeRef x = L("x");
    NodeRef a = cray_push_back(cray_of({"a"}), L("U"));
    NodeRef b = cray_push_back(cray_of({"b"}), x);
    joined = cray_concat(a, b);
    EXPECT_EQ(cray_count(joined), 4);
    EXPECT_EQ(element_text(joined, 0), "a");
    EXPECT_EQ(leaf_vector_slot(joined.node, 1), nullptr);
    EXPECT_EQ(element_text(joined, 2), "b");
    EXPECT_EQ(node_refcount(x.node), 3u);
    b = empty_cray();
    EXPECT_EQ(node_refcount(x.node), 2u);
    EXPECT_EQ(cray_get(joined, 3).node, x.node);
}

TEST(Cray, ClonesShareElementsNotSlots) {
    NodeRef x = L("x");
    NodeRef source = cray_push_back(cray_push_back(empty_cray(), L("U")), x);
    term_compute_tag(source);  // the clone keeps the header's tag and count
    NodeRef clone = cray_clone(source);
    EXPECT_EQ(clone.node->header, (source.node->header & ~REFCOUNT_MAX) | 1);
    EXPECT_EQ(leaf_vector_slot(clone.node, 0), nullptr);
    EXPECT_EQ(node_refcount(x.node), 3u);
    cray_set(clone, 1, L("y"));
    EXPECT_EQ(element_text(source, 1), "x");
    EXPECT_EQ(element_text(clone, 1), "y");
    cray_set(clone, 0, x);
    source = empty_cray();  // releasing the source leaves the clone's elements
    EXPECT_EQ(node_refcount(x.node), 2u);
    EXPECT_EQ(element_text(clone, 0), "x");
}

TEST(Cray, ConsList) {
    EXPECT_EQ(string_to_std(node_text(cray_to_cons_list(empty_cray()))), "K");
    NodeRef x = L("x");
    NodeRef list = cray_to_cons_list(cray_push_back(empty_cray(), x));
    EXPECT_EQ(term_compare(list, node_app(node_app(L("J"), L("x")), L("K"))), 0);
    EXPECT_EQ(pair_right(pair_left(list.node)), x.node);
    NodeRef two = cray_to_cons_list(cray_push_back(cray_of({"a"}), L("U")));
    NodeRef expected = node_app2(L("J"), L("a"), node_app2(L("J"), L("Z"), L("K")));
    EXPECT_EQ(term_compare(two, expected), 0);
}

TEST(Cray, NotAnArrayIsFatal) {
    EXPECT_DEATH(cray_require(L("x")), CRAY_DEATH);
    EXPECT_DEATH(cray_push_back(L("[]"), L("x")), CRAY_DEATH);
    EXPECT_DEATH(cray_concat(empty_cray(), node_app(L("\n"), L("x"))), CRAY_DEATH);
}

// Grown one slot at a time where its caller alone holds it, an array is
// changed in its block while it has room and otherwise moved, slots and
// references, into a larger one; each step gives what a copy would.
TEST(Cray, GrowsInPlaceAndMovesWhenFull) {
    NodeRef x = L("x");
    NodeRef grown = empty_cray();
    NodeRef copied = empty_cray();
    int moves = 0;
    for (int i = 0; i < 200; ++i) {
        Node* before = grown.node;
        grown = cray_grow_push_back(std::move(grown), i % 7 == 3 ? L("U") : x);
        copied = cray_push_back(std::move(copied), i % 7 == 3 ? L("U") : x);
        moves += grown.node != before;
        ASSERT_EQ(node_refcount(grown.node), 1u);
        ASSERT_EQ(cray_count(grown), i + 1);
        ASSERT_EQ(std::memcmp(leaf_bytes(grown.node), leaf_bytes(copied.node), size_t(1 + 8 * (i + 1))), 0);
        ASSERT_EQ(leaf_bytes(grown.node)[1 + 8 * (i + 1)], 0);
    }
    EXPECT_LT(moves, 20);                       // room to spare grows with the array
    EXPECT_EQ(node_refcount(x.node), 1u + 2 * 171);  // the handle and a slot of each array
    grown = cray_grow_concat(std::move(grown), copied);
    EXPECT_EQ(cray_count(grown), 400);
    EXPECT_EQ(node_refcount(x.node), 1u + 3 * 171);
    grown = cray_shrink_back(std::move(grown), 250);
    EXPECT_EQ(cray_count(grown), 150);
    EXPECT_EQ(std::memcmp(leaf_bytes(grown.node), leaf_bytes(copied.node), 1 + 8 * 150), 0);
    EXPECT_EQ(node_refcount(x.node), 1u + 171 + 129);  // the slots dropped gave theirs back
    for (size_t i = 1 + 8 * 150; i <= 1 + 8 * 400; ++i)  // the slots dropped, and the 0 after the last
        ASSERT_EQ(leaf_bytes(grown.node)[i], 0) << i;
    grown = cray_shrink_back(std::move(grown), 150);
    EXPECT_EQ(leaf_byte_length(grown), 1);
}

TEST(Cray, AMovedArrayKeepsNoSlots) {
    NodeRef x = L("x");
    NodeRef full = cray_of({"a", "b"});
    while (leaf_text_fits(full.node, i64(1 + 8 * (cray_count(full) + 1))))
        full = cray_grow_push_back(std::move(full), x);
    NodeRef old = full;  // what the call's other handles still see
    NodeRef moved = cray_grow_push_back(std::move(full), x);
    EXPECT_NE(moved.node, old.node);
    EXPECT_EQ(cray_count(old), 0);
    EXPECT_EQ(element_text(moved, 0), "a");
    EXPECT_EQ(node_refcount(x.node), u64(1 + cray_count(moved) - 2));
    old = empty_cray();
    EXPECT_EQ(element_text(moved, 1), "b");
}

// At the front a new array takes the slots over: the old one keeps none (or
// only the slots dropped, which go with it), so no element's count moves.
TEST(Cray, MovedArraysTakeTheSlotsOver) {
    NodeRef x = L("x");
    NodeRef c = cray_of({"a", "b"});
    c = cray_push_back(std::move(c), x);
    NodeRef old = c;  // what the call's other handles still see
    NodeRef front = cray_moved_push_front(x, std::move(c));
    EXPECT_EQ(cray_count(old), 0);
    EXPECT_EQ(node_refcount(x.node), 3u);  // the handle and two slots
    ASSERT_EQ(cray_count(front), 4);
    for (i64 i = 0; i < 4; ++i) EXPECT_EQ(element_text(front, i), std::string("xabx").substr(size_t(i), 1));
    old = front;
    NodeRef rest = cray_moved_drop_front(std::move(front), 3);
    EXPECT_EQ(cray_count(old), 3);
    EXPECT_EQ(cray_count(rest), 1);
    EXPECT_EQ(node_refcount(x.node), 3u);
    old = empty_cray();  // the first three go with it
    EXPECT_EQ(node_refcount(x.node), 2u);
    EXPECT_EQ(element_text(rest, 0), "x");
}

}  // namespace
