// Builtin calls: the arguments one call of a builtin receives and how its
// caller holds them, and the result it hands back. The term machine calls a
// builtin on the saturated application it keeps in focus, and holds every
// argument once more in its list of the call's arguments. Compiled code calls
// it on the values its code holds (small integers unboxed, nodes handed over)
// and takes a small integer result back unboxed; where it applies a partial
// application it hands over the application it built, held by the call
// alone. Every builtin reads its arguments through the functions here, so one
// body serves every caller.
#pragma once

#include "integer.h"
#include "node.h"

// The most arguments a builtin takes.
inline constexpr int CALL_MAX_ARGS = 7;

// The largest magnitude of a small integer, which compiled code holds
// unboxed: at most 18 decimal digits, the numbers the arithmetic builtins
// take their short way on.
inline constexpr i64 CALL_SMALL_LIMIT = 999999999999999999;

struct BuiltinCall {
    // A call on the saturated application (name a1 ... an), taken over.
    BuiltinCall(NodeRef app) : app(std::move(app)) {}  // NOLINT: the machine's way, implicit
    // A call on count values (see call_of_values).
    BuiltinCall() = default;
    BuiltinCall(BuiltinCall&& other) noexcept;
    BuiltinCall(const BuiltinCall&) = delete;
    BuiltinCall& operator=(const BuiltinCall&) = delete;
    BuiltinCall& operator=(BuiltinCall&& other) noexcept;
    inline ~BuiltinCall();

    NodeRef app{nullptr};  // null for a call on values
    int count = 0;         // a call on values: how many
    // Argument k of a call on values: a node (one reference, the call's own)
    // or, where nodes[k] is null, the small integer smalls[k].
    Node* nodes[CALL_MAX_ARGS];
    i64 smalls[CALL_MAX_ARGS];
    // A call on values: makes the digit leaf of a small integer (one
    // reference) the way its caller shares such leaves, and takes a small
    // integer result (see call_integer); null: a new leaf, and no such
    // result.
    Node* (*box)(void* context, i64 n) = nullptr;
    void* context = nullptr;
    i64* small_result = nullptr;
};

// Puts into out[0..n) new handles on the n arguments of the call, a1 first.
// A small integer is boxed as its digit leaf. n = 0 reads nothing.
void call_arguments(const BuiltinCall& call, int n, NodeRef* out);

// A new handle on argument k (0-based) of the n the builtin takes.
NodeRef call_argument(const BuiltinCall& call, int k, int n);

// Argument k (0-based) of the n the builtin takes, borrowed: null for a
// small integer held unboxed (then *small is its value).
inline const Node* call_peek(const BuiltinCall& call, int k, int n, i64* small) {
    if (const Node* app = call.app.node) {
        for (int step = n - 1; step > k; --step) app = pair_left(app);
        return pair_right(app);
    }
    *small = call.smalls[k];
    return call.nodes[k];
}

// True when argument k of n is an integer that fits the arithmetic
// builtins' short way (at most 18 digits), with its value in *out: a small
// integer held unboxed or a digit leaf.
bool call_small(const BuiltinCall& call, int k, int n, i64* out);

// Drops what the call holds (the application, or the values): a builtin
// that changes or takes over an argument it alone holds lets go of it
// first, keeping its own handle.
void call_release_all(BuiltinCall& call);
inline void call_release(BuiltinCall& call) {
    if (call.app.node != nullptr || call.count != 0) call_release_all(call);
}

inline BuiltinCall::~BuiltinCall() { call_release(*this); }

// True when leaf v, an argument of the call on which the builtin holds a
// handle of its own, is held by nothing but the call (the pair that applies
// the name to it, or the call's own reference to a value), that handle and
// the machine's list: a change made in v is seen through the call alone
// (and, for an application, whatever holds the applying pair). Every other
// holder (a term, a record, a local that compiled code still reads) adds to
// the count tested here, on either engine.
bool call_argument_alone(const BuiltinCall& call, const Node* v);

// The same for a call on the application app, for callers that hold one.
bool call_argument_alone(const NodeRef& app, const Node* v);

// True when nothing but the call reaches the arguments: for an application,
// app and the first depth pairs down its left spine are held by the call
// alone (app by the machine's focus too); a call on values always.
bool call_spine_alone(const BuiltinCall& call, int depth);
bool call_spine_alone(const NodeRef& app, int depth);

// The integer result v: unboxed, for a caller that takes small integers
// back, as a null handle with v in *call.small_result; else its digit leaf.
NodeRef call_integer(const BuiltinCall& call, i64 v);

// A builtin's quick way: the cases loops meet most (a slot of an array, a
// byte of a text, a raw load, a character class), taken on the arguments as
// compiled code holds them, without a BuiltinCall. A quick way answers only
// where its answer is the builtin's own, byte for byte and node for node;
// for every other case it changes nothing and the builtin is called.
struct BuiltinQuick {
    // Argument k: a node, borrowed from the caller, which holds one
    // reference to it; or null for the small integer smalls[k].
    const Node* nodes[3];
    i64 smalls[3];
    // Whether the caller reads argument k again after the call: it keeps a
    // reference of its own besides the one the call is given.
    bool kept[3];
    // Makes the digit leaf of a small integer the way the caller shares
    // them (see BuiltinCall::box).
    Node* (*box)(void* context, i64 n);
    void* context;
    // The answer: a node holding one reference of its own, or null with
    // the small integer small.
    Node* node;
    i64 small;
};
// A quick way that grows an argument it alone holds (quick_argument_alone)
// takes the caller's reference to it over, as the builtin does: it then
// sets nodes[k] to null, and the caller lets the value go unreleased.

// Argument k of a quick call as an integer that fits the arithmetic
// builtins' short way (see call_small): a small integer, or a digit leaf
// (one that keeps its value read without a parse).
bool quick_small_leaf(const BuiltinQuick& call, int k, i64* out);
inline bool quick_small(const BuiltinQuick& call, int k, i64* out) {
    const Node* n = call.nodes[k];
    if (n == nullptr) {
        *out = call.smalls[k];
        return true;
    }
    if (node_is_leaf(n) && integer_kept_value(n, out)) return true;
    return quick_small_leaf(call, k, out);
}

// Whether argument k of a quick call, a node, is held by the call alone:
// the caller's one reference, which it reads no more. What
// call_argument_alone says of a call on values, where the call holds that
// reference and the builtin a handle of its own.
inline bool quick_argument_alone(const BuiltinQuick& call, int k) {
    return !call.kept[k] && node_refcount(call.nodes[k]) == 1;
}

// Answers a quick call with value, its reference handed to the caller;
// true, for the quick way to return.
inline bool quick_answer(BuiltinQuick& call, NodeRef value) {
    call.node = value.node;
    value.node = nullptr;
    return true;
}
