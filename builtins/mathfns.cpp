// Mathematical builtins: one table of host functions by arity, and the three
// that take an integer second argument.
#include "mathfns.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "bridge.h"

NodeRef math_unary(BuiltinCall&& args, double (*fn)(double)) {
    BridgeCall call;
    if (!bridge_take(call, args, "R")) return bridge_error();
    return bridge_real(fn(call.real[0]));
}

bool math_unary_quick(BuiltinQuick& call, double (*fn)(double)) {
    const Node* x = call.nodes[0];
    if (x == nullptr || !node_is_leaf(x) || leaf_head(x)[0] != ' ') return false;  // a real is a leaf of a blank
    double d;
    std::memcpy(&d, leaf_head(x) + 1, sizeof d);
    return quick_answer(call, bridge_real(fn(d)));
}

NodeRef math_binary(BuiltinCall&& args, double (*fn)(double, double)) {
    BridgeCall call;
    if (!bridge_take(call, args, "RR")) return bridge_error();
    return bridge_real(fn(call.real[0], call.real[1]));
}

double math_clear_sign(double x) {
    u64 bits;
    std::memcpy(&bits, &x, 8);
    bits &= ~(u64(1) << 63);
    std::memcpy(&x, &bits, 8);
    return x;
}

// frexp and modf: the fraction of x that split answers, and the other part
// it gives stored at the address (an int as 4 bytes, a double as 8); for
// an address that names no memory the real 0.0 with errno EINVAL (for 0) or
// EFAULT.
template <class Part>
static NodeRef math_split(BuiltinCall&& args, double (*split)(double, Part*)) {
    BridgeCall call;
    if (!bridge_take(call, args, "RI")) return bridge_error();
    void* at = bridge_required_pointer<void>(call, 1);
    if (!at) return bridge_real(0.0);
    Part part;
    double fraction = split(call.real[0], &part);
    std::memcpy(at, &part, sizeof part);  // little-endian, any alignment
    return bridge_real(fraction);
}

NodeRef builtin_frexp(BuiltinCall&& args) { return math_split<int>(std::move(args), ::frexp); }

NodeRef builtin_ldexp(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "RI")) return bridge_error();
    return bridge_real(std::ldexp(call.real[0], bridge_int(call, 1)));
}

NodeRef builtin_modf(BuiltinCall&& args) { return math_split<double>(std::move(args), ::modf); }
