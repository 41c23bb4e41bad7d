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

// Whether a quick call holds a small integer and a hint leaf whose
// magnitude starts with a digit 1 to 9 and is longer than any small one's:
// two numbers that differ, as same reads any two such leaves by length
// (compare_long_integer_leaf).
static bool quick_long_beside_small(const BuiltinQuick& call) {
    const Node* n = call.nodes[0] != nullptr ? call.nodes[1] == nullptr ? call.nodes[0] : nullptr : call.nodes[1];
    return n != nullptr && compare_long_integer_leaf(n);
}

bool compare_long_integer_leaf(const Node* n) {
    if (!value_is_hint_leaf(n)) return false;
    const u8* p = leaf_head(n);
    i64 sign = p[0] == '0' ? 1 : 0;
    return leaf_counted_length(n) - sign > 18 && p[sign] >= '1' && p[sign] <= '9';  // a small one has at most 18
}

bool same_quick(BuiltinQuick& call) {
    return quick_long_beside_small(call) && quick_answer(call, noderef_from_cstr("H"));
}

bool diff_quick(BuiltinQuick& call) {
    return quick_long_beside_small(call) && quick_answer(call, noderef_from_cstr("K"));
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
