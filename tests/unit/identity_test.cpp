// Memory and identity: leak and bond, the byte images of copy, post from
// raw memory, the shared empty vector, and interning.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge.h"
#include "ends.h"
#include "identity.h"
#include "views_fixture.h"

using namespace view_test;

namespace {

using Identity = HostTest;

// leak answers the node's address as an integer and keeps a count of its own. After the handle is
// released, that count keeps the node alive, and bond gives the same node back with a new count.
// So 2 is the leak's count plus back's.
TEST_F(Identity, LeakKeepsTheNodeForBond) {
    NodeRef v = post("ab");
    Node* raw = v.node;
    NodeRef address = call(builtin_leak, {v});
    EXPECT_EQ(as_pointer(address), reinterpret_cast<const char*>(raw));
    EXPECT_EQ(node_refcount(raw), 2u);  // the handle and the leak
    noderef_release(v);
    NodeRef back = call(builtin_bond, {address});
    EXPECT_EQ(back.node, raw);
    EXPECT_EQ(node_refcount(raw), 2u);
    EXPECT_EQ(payload_of(back), "ab");
}

// bond answers Z for anything other than an exact leaked address: 0, a live node never leaked, a
// non-integer, and a leaked address plus 1.
TEST_F(Identity, BondTakesOnlyLeakedAddresses) {
    NodeRef kept = leaf("kept");
    EXPECT_EQ(answer(builtin_bond, {num(0)}), "Z");
    EXPECT_EQ(answer(builtin_bond, {addr(kept.node)}), "Z");  // a live node, never leaked
    EXPECT_EQ(answer(builtin_bond, {leaf("H")}), "Z");
    EXPECT_EQ(answer(builtin_bond, {leaf("00")}), "Z");
    NodeRef address = call(builtin_leak, {kept});
    EXPECT_EQ(answer(builtin_bond, {num(integer_to_i64(noderef_copy(address)) + 1)}), "Z");
    EXPECT_EQ(call(builtin_bond, {address}).node, kept.node);
}

// copy writes the value's byte image at the address and answers I. An integer writes its text (-12
// as "012"). The list ((J K) K) writes "0". A real writes its 8 raw bytes. A vector writes one
// 8-byte address per slot, zeros for a null slot. A data text writes its contents without the
// outer brackets.
TEST_F(Identity, CopyWritesByteImages) {
    NodeRef x = leaf("x");
    NodeRef slots = cray_of({x, NodeRef(nullptr)});
    u64 x_address = u64(reinterpret_cast<uintptr_t>(x.node));
    std::string slot_bytes(reinterpret_cast<const char*>(&x_address), 8);
    slot_bytes.append(8, '\0');
    double d = -1.25;
    struct Case {
        NodeRef v;
        std::string image;
    } cases[] = {
        {post(std::string("ab\0c", 4)), std::string("ab\0c", 4)},
        {post(""), ""},
        {num(-12), "012"},
        {num(7), "7"},
        {leaf("00"), "00"},
        {list_int(leaf("K")), "0"},
        {real(d), std::string(reinterpret_cast<const char*>(&d), 8)},
        {slots, slot_bytes},
        {leaf("[a[b]c]"), "a[b]c"},
        {zits_pair("[a]", "[b]"), "a[b]"},
    };
    for (const Case& c : cases) {
        // Filling the area with '#' shows that nothing past the image is written. The 24 bytes
        // cover the longest image, the 16 bytes of two slots.
        char area[24];
        std::memset(area, '#', sizeof area);
        EXPECT_EQ(answer(builtin_copy, {c.v, addr(area)}), "I") << text(c.v);
        EXPECT_EQ(std::string(area, c.image.size()), c.image) << text(c.v);
        EXPECT_EQ(area[c.image.size()], '#') << text(c.v);  // no NUL after it
    }
}

TEST_F(Identity, CopyRefusesWithoutWriting) {
    char area[8] = "#######";
    NodeRef refused[][2] = {
        {post("ab"), leaf("H")},
        {post("ab"), leaf("00")},
        {post("ab"), real(1.0)},
        {leaf("Z"), addr(area)},
        {leaf("K"), addr(area)},
        {list_int(node_app2(leaf("J"), leaf("Q"), leaf("K"))), addr(area)},
    };
    // A target that is not an integer address, or a value with no byte image, is refused, and the
    // area stays untouched.
    for (const auto& r : refused) EXPECT_EQ(answer(builtin_copy, {r[0], r[1]}), "Z") << text(r[0]);
    EXPECT_STREQ(area, "#######");
    // Address 0 names no memory: refused when there are bytes to write.
    for (const NodeRef& v : {post("ab"), real(1.0), num(7), leaf("[ab]"), cray_of({num(1)})})
        EXPECT_EQ(answer(builtin_copy, {v, num(0)}), "Z") << text(v);
    EXPECT_EQ(answer(builtin_copy, {post(""), num(0)}), "I");  // nothing to write
    // Nor does the top of the user address space: an image may not run past it.
    EXPECT_EQ(answer(builtin_copy, {post("ab"), num(-1)}), "Z");
    // Two bytes at BRIDGE_ADDRESS_TOP - 1 would run past the top.
    EXPECT_EQ(answer(builtin_copy, {post("ab"), unum(BRIDGE_ADDRESS_TOP - 1)}), "Z");
}

// post copies count bytes from the address. A count of 6 takes the terminating NUL of "hello" too.
TEST_F(Identity, PostReadsRawBytes) {
    const char bytes[] = "hello";
    EXPECT_EQ(payload_of(call(builtin_post, {addr(bytes), num(5)})), "hello");
    EXPECT_EQ(payload_of(call(builtin_post, {addr(bytes), num(6)})), std::string("hello", 6));
    // A count of 0 reads nothing, so even address 0 answers an empty byte string.
    EXPECT_EQ(answer(builtin_post, {num(0), num(0)}), post_text(""));  // nothing is read
    EXPECT_EQ(answer(builtin_post, {num(0), num(1)}), "Z");  // address 0 names no memory
    EXPECT_EQ(answer(builtin_post, {addr(bytes), num(-1)}), "Z");
    EXPECT_EQ(answer(builtin_post, {addr(bytes), unum(BRIDGE_ADDRESS_TOP)}), "Z");  // past the top
    EXPECT_EQ(answer(builtin_post, {num(-1), num(1)}), "Z");
    EXPECT_EQ(answer(builtin_post, {addr(bytes), leaf("H")}), "Z");
    EXPECT_EQ(answer(builtin_post, {leaf("H"), num(1)}), "Z");
    EXPECT_EQ(answer(builtin_post, {post("x"), num(1)}), "Z");
    // copy then post: the real's 8 bytes.
    u8 area[8];
    call(builtin_copy, {real(2.0), addr(area)});
    double d = 2.0;
    EXPECT_EQ(payload_of(call(builtin_post, {addr(area), num(8)})), std::string(reinterpret_cast<const char*>(&d), 8));
}

// Every call to cray answers the same empty vector node. A release lowers its count by one, and
// the shared vector's own count keeps it at 2 or more.
TEST_F(Identity, CrayIsOneSharedEmptyVector) {
    NodeRef a = call(builtin_cray);
    NodeRef b = call(builtin_cray);
    EXPECT_EQ(a.node, b.node);
    EXPECT_EQ(node_aux(a.node), 0u);
    EXPECT_EQ(leaf_bytes(a.node)[0], 0x0A);
    u64 held = node_refcount(a.node);
    noderef_release(b);
    EXPECT_EQ(node_refcount(a.node), held - 1);
    EXPECT_GE(node_refcount(a.node), 2u);  // its own reference besides ours
    EXPECT_EQ(answer(builtin_rank, {a}), "0");
}

// tern gives structurally equal terms one node, gives back its own result unchanged, and keeps
// differing texts apart.
TEST_F(Identity, TernGivesOneNodePerShape) {
    NodeRef a = node_make_app(leaf("[ab]"), leaf("[cd]"));
    NodeRef b = node_make_app(leaf("[ab]"), leaf("[cd]"));
    NodeRef ta = call(builtin_tern, {a});
    NodeRef tb = call(builtin_tern, {b});
    EXPECT_EQ(ta.node, tb.node);
    EXPECT_EQ(call(builtin_tern, {ta}).node, ta.node);
    EXPECT_NE(call(builtin_tern, {leaf("[ab]")}).node, call(builtin_tern, {leaf("[ac]")}).node);
}

}  // namespace
