// Comparison builtins: the value comparisons less, gteq, same and diff
// (answers K, H, or Z when a void value takes part), the structural order
// cmpr (answers 1, 0 or 01) and the node identity test raws.
#pragma once

#include "call.h"
#include "node.h"

// Each takes the saturated application ((name a) b) by value, releases it and
// answers a new leaf.

// K when a orders before b: by kind letter across kinds, by meaning within.
NodeRef builtin_less(BuiltinCall&& args);
// K when a orders after b or equals it.
NodeRef builtin_gteq(BuiltinCall&& args);
// K when a equals b; the same node is always equal, whatever its kind.
NodeRef builtin_same(BuiltinCall&& args);
// The quick ways of same and diff: a small integer against an integer of
// more digits than any small one has, which it cannot equal.
bool same_quick(BuiltinQuick& call);
bool diff_quick(BuiltinQuick& call);
// Whether n is an integer leaf of more digits than any small integer has
// (same and diff tell it from every small one without reading it).
bool compare_long_integer_leaf(const Node* n);
// K when a differs from b; the same node never differs.
NodeRef builtin_diff(BuiltinCall&& args);
// The term order of a and b as an integer: "1" when a sorts first, "0" when
// equal, "01" (minus one) when b sorts first.
NodeRef builtin_cmpr(BuiltinCall&& args);
// K when a and b are one node, else H.
NodeRef builtin_raws(BuiltinCall&& args);
