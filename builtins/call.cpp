// Builtin calls.
#include "call.h"

#include <new>

#include "arithmetic.h"
#include "integer.h"

// Reads a builtin's arguments the same way whether the call wraps an application or a list of
// values, moves calls between owners, and releases what they hold. It also tests whether an
// argument or the application's spine is reachable only through the call, and hands integer
// results back unboxed when the caller takes them. A moved-from call keeps no nodes and a count of
// zero, so its destructor releases nothing twice.
BuiltinCall::BuiltinCall(BuiltinCall&& other) noexcept
    : app(std::move(other.app)), count(other.count), box(other.box), context(other.context),
      small_result(other.small_result) {
    for (int k = 0; k < count; ++k) {
        nodes[k] = other.nodes[k];
        smalls[k] = other.smalls[k];
        other.nodes[k] = nullptr;
    }
    other.count = 0;
}

BuiltinCall& BuiltinCall::operator=(BuiltinCall&& other) noexcept {
    if (this != &other) {
        // The destructor releases what this call held before it takes over the other's nodes in
        // place.
        this->~BuiltinCall();
        new (this) BuiltinCall(std::move(other));
    }
    return *this;
}

void call_release_all(BuiltinCall& call) {
    call.app = nullptr;
    for (int k = 0; k < call.count; ++k) {
        node_release(call.nodes[k]);
        call.nodes[k] = nullptr;
    }
    call.count = 0;
}

void call_arguments(const BuiltinCall& call, int n, NodeRef* out) {
    for (int k = 0; k < n; ++k) out[k] = call_argument(call, k, n);
}

NodeRef call_argument(const BuiltinCall& call, int k, int n) {
    i64 small = 0;
    if (const Node* node = call_peek(call, k, n, &small)) return noderef_wrap(const_cast<Node*>(node));
    // An unboxed small integer becomes a leaf through the caller's box function when it has one,
    // so leaves are shared its way; otherwise a new leaf is made.
    return call.box ? NodeRef(call.box(call.context, small)) : integer_make_leaf(small);
}

bool call_small(const BuiltinCall& call, int k, int n, i64* out) {
    const Node* node = call_peek(call, k, n, out);
    return node == nullptr || arith_small_integer(node, out);
}

bool call_argument_alone(const NodeRef& app, const Node* v) {
    // The machine's argument list holds each argument once more, which raises the expected count
    // from 2 to 3.
    u64 held = node_refcount(app.node) == 1 ? 2 : 3;  // compiled code's application, or the machine's
    return node_is_leaf(v) && node_refcount(v) == held;
}

bool call_argument_alone(const BuiltinCall& call, const Node* v) {
    if (call.app.node) return call_argument_alone(call.app, v);
    return node_is_leaf(v) && node_refcount(v) == 2;  // the call's reference and the builtin's handle
}

bool call_spine_alone(const NodeRef& app, int depth) {
    u64 apps = node_refcount(app.node);
    // The application may be held by the call alone or also by the machine's focus; any other
    // holder fails the test.
    if (apps != 1 && apps != 2) return false;
    const Node* pair = app.node;
    for (int k = 0; k < depth; ++k) {
        pair = pair_left(pair);
        if (node_refcount(pair) != 1) return false;
    }
    return true;
}

bool call_spine_alone(const BuiltinCall& call, int depth) {
    return call.app.node == nullptr || call_spine_alone(call.app, depth);
}

bool quick_small_leaf(const BuiltinQuick& call, int k, i64* out) { return arith_small_integer(call.nodes[k], out); }

NodeRef call_integer(const BuiltinCall& call, i64 v) {
    // For example, v = 10^18 is above the limit, so it becomes a leaf even for a caller that takes
    // small results.
    if (call.small_result != nullptr && v >= -CALL_SMALL_LIMIT && v <= CALL_SMALL_LIMIT) {
        *call.small_result = v;
        return NodeRef(nullptr);
    }
    return integer_make_leaf(v);
}
