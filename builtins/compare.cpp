// Comparison builtins: each fixes the argument order and the form of the
// answer around a comparison service of the values layer.
#include "comparisons.h"

#include "arithmetic.h"
#include "compare.h"
#include "integer.h"
#include "order.h"

namespace {

// Applies a value comparison to the application's two arguments.
NodeRef compare_with(BuiltinCall&& args, NodeRef (*service)(NodeRef, NodeRef)) {
    NodeRef a = nullptr, b = nullptr;
    arith_arguments(args, &a, &b);
    call_release(args);
    return service(std::move(a), std::move(b));
}

// Two small integers compare by value, as value_less and value_gteq would
// compare them; -1 when either argument is something else.
int small_integers_less(const BuiltinCall& args) {
    i64 a = 0, b = 0;
    if (!call_small(args, 0, 2, &a) || !call_small(args, 1, 2, &b)) return -1;
    return a < b ? 1 : 0;
}

}  // namespace

NodeRef builtin_less(BuiltinCall&& args) {
    int less = small_integers_less(args);
    if (less >= 0) return noderef_from_cstr(less ? "K" : "H");
    return compare_with(std::move(args), value_less);
}

NodeRef builtin_gteq(BuiltinCall&& args) {
    int less = small_integers_less(args);
    if (less >= 0) return noderef_from_cstr(less ? "H" : "K");
    return compare_with(std::move(args), value_gteq);
}

NodeRef builtin_same(BuiltinCall&& args) {
    return compare_with(std::move(args), value_same);
}

NodeRef builtin_diff(BuiltinCall&& args) {
    return compare_with(std::move(args), value_diff);
}

NodeRef builtin_cmpr(BuiltinCall&& args) {
    NodeRef a = nullptr, b = nullptr;
    arith_arguments(args, &a, &b);
    call_release(args);
    return integer_make_leaf(term_compare(std::move(a), std::move(b)));
}

NodeRef builtin_raws(BuiltinCall&& args) {
    NodeRef a = nullptr, b = nullptr;
    arith_arguments(args, &a, &b);
    call_release(args);
    return noderef_from_cstr(a.node == b.node ? "K" : "H");
}
