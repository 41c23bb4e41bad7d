// Memory and identity.
#include "identity.h"

#include <cstring>

#include "bits.h"
#include "bridge.h"
#include "integer.h"
#include "intern.h"
#include "post.h"
#include "tables.h"
#include "values.h"
#include "views.h"

// The nodes that leak has handed out. Never destroyed: each holds a
// reference that is never dropped, and the addresses must stay valid for
// bond until the process ends.
static PointerSet& identity_leaked() {
    static PointerSet* leaked = new PointerSet;
    return *leaked;
}

NodeRef builtin_leak(BuiltinCall&& args) {
    NodeRef v = call_argument(args, 0, 1);
    Node* n = v.node;
    set_pointers_insert(identity_leaked(), n);
    v.node = nullptr;  // the reference stays with the node for good
    return integer_make_leaf(i64(reinterpret_cast<uintptr_t>(n)));
}

NodeRef builtin_bond(BuiltinCall&& args) {
    NodeRef p = call_argument(args, 0, 1);
    i64 address;
    if (!view_index_read(p, &address)) return bridge_error();
    PointerSet& leaked = identity_leaked();
    auto it = leaked.find(reinterpret_cast<void*>(uintptr_t(address)));
    if (it == leaked.end()) return bridge_error();
    return noderef_wrap(static_cast<Node*>(*it));
}

// Writes n bytes at `at`; false, writing nothing, when they are not bytes a
// program can own (bridge_is_range). n == 0 writes nothing, whatever at is.
static bool identity_put(u8* at, const void* bytes, size_t n) {
    if (n == 0) return true;
    if (!bridge_is_range(u64(reinterpret_cast<uintptr_t>(at)), n)) return false;
    std::memcpy(at, bytes, n);
    return true;
}

// The byte image of v, written at `at`; false for a kind without one, a
// number that cannot be read, or a non-empty image bound for an address
// that names no memory.
static bool identity_write_image(const NodeRef& v, u8* at) {
    ValueKind kind = value_kind(noderef_copy(v));
    switch (kind) {
        case VALUE_KIND_REAL:
            return identity_put(at, leaf_bytes(v.node) + 1, 8);
        case VALUE_KIND_CRAY:  // the slots are the element addresses, 0 when empty
            return identity_put(at, leaf_bytes(v.node) + 1, 8 * node_aux(v.node));
        case VALUE_KIND_POST:
        case VALUE_KIND_ZITS: {
            SequenceView view;
            sequence_view(v, kind, &view);
            return identity_put(at, view.bytes, size_t(view.length));
        }
        case VALUE_KIND_HINT:
        case VALUE_KIND_NUMB: {
            RtString text;
            if (!number_try_to_text(v, &text)) return false;
            return identity_put(at, string_bytes(text), size_t(string_length(text)));
        }
        default:
            return false;
    }
}

NodeRef builtin_copy(BuiltinCall&& args) {
    NodeRef arg[2]{nullptr, nullptr};
    call_arguments(args, 2, arg);
    i64 address;
    if (!view_index_read(arg[1], &address)) return bridge_error();
    if (!identity_write_image(arg[0], reinterpret_cast<u8*>(uintptr_t(address)))) return bridge_error();
    return noderef_from_cstr("I");
}

NodeRef builtin_post(BuiltinCall&& args) {
    NodeRef arg[2]{nullptr, nullptr};
    call_arguments(args, 2, arg);
    i64 address, n;
    if (!view_index_read(arg[0], &address) || !view_index_read(arg[1], &n) || n < 0)
        return bridge_error();
    if (n == 0) return post_make(string_make_empty());
    if (!bridge_is_range(u64(address), u64(n))) return bridge_error();  // no program owns them
    return post_make(string_from_bytes(reinterpret_cast<const void*>(uintptr_t(address)), n));
}

NodeRef builtin_cray(BuiltinCall&& args) {
    static Node* empty_cray = nullptr;
    call_release(args);
    if (!empty_cray) {
        empty_cray = leaf_new_vector(0);
        node_retain(empty_cray);  // its own reference: never freed
    }
    return noderef_wrap(empty_cray);
}

NodeRef builtin_tern(BuiltinCall&& args) { return intern_term(call_argument(args, 0, 1)); }
