// Arithmetic builtins: the coercion frame that plus, dash, mult, over, cent
// and powa share (classify both arguments, give the builtin its own kind
// pairs, compute numbers of one kind in that kind, bring mixed numbers to a
// numb or a real, answer Z for the rest) and the six builtins on top of it.
#pragma once

#include "call.h"
#include "node.h"
#include "values.h"

// Which arguments of a call nothing but the call holds (see arith_alone).
struct ArithAlone {
    bool a;
    bool b;
};

// What one arithmetic builtin brings to the frame. Every operation takes its
// handles by value; a null operation answers Z for its kind pair.
struct ArithSpec {
    // Its own kind pairs, tested right after the void test: returns true and
    // sets *out when it takes the pair (a, b).
    bool (*own_cases)(const NodeRef& a, const NodeRef& b, ValueKind ka, ValueKind kb, NodeRef* out);
    // The operations on two numbers of one kind.
    double (*real_op)(double a, double b);
    NodeRef (*hint_op)(NodeRef a, NodeRef b);
    NodeRef (*numb_op)(NodeRef a, NodeRef b);
    // Its rule for two posts, two zits, two crays.
    NodeRef (*post_op)(NodeRef a, NodeRef b);
    NodeRef (*zits_op)(NodeRef a, NodeRef b);
    NodeRef (*cray_op)(NodeRef a, NodeRef b);
    // A post or zits beside another kind (only plus has one).
    NodeRef (*text_mix_op)(NodeRef a, NodeRef b);
    // Mixed numbers: a hint with a numb goes to the numb path when true, to
    // the real path when false; a real always goes to the real path.
    bool numb_first;
    // Its cases that change or take over an argument the call alone holds
    // (an array or text growing or shrinking at its end in place, an array's
    // slots moved into a new one), tried before its own cases when alone
    // names one: returns true and sets *out when it takes the pair, with the
    // result its other cases would give.
    bool (*alone_cases)(NodeRef& a, NodeRef& b, ValueKind ka, ValueKind kb, ArithAlone alone, NodeRef* out);
    // Its alone case for a text a grown by a small integer b its caller held
    // unboxed, which needs no leaf made for b: the result alone_cases gives
    // for the pair (null for none).
    NodeRef (*text_grows_by_small)(NodeRef a, ValueKind ka, i64 b);
};

// Runs the frame on the saturated application ((name a) b) (released): void
// test, alone cases (when the call alone holds a or b), own cases, same
// kind, mixed kinds. A number list that cannot be read counts as no number
// at all (Z), and so does a cray on the real or numb path. Returns one new
// node.
NodeRef arith_frame(BuiltinCall&& args, const ArithSpec& spec);

// The two arguments of a two-argument application: a, the right child of its
// left child, and b, its right child.
void arith_arguments(const BuiltinCall& args, NodeRef* a, NodeRef* b);

// Which of a and b, the arguments of the application app (handles the
// caller took from it), are leaves that nothing but the call holds, so that
// the builtin may change them in place or take their contents over: a
// through the pair (name a), which app alone holds, and b through app (see
// call_argument_alone for the holders each engine adds). The machine's
// shortcut for two small integers keeps no argument list, and never meets a
// leaf that could change in place.
ArithAlone arith_alone(const BuiltinCall& args, const NodeRef& a, const NodeRef& b);

// Reads a digit leaf of at most 18 digits (after the sign mark) that is an
// integer, the form of nearly every integer a program computes with, into
// *out; false for any other term. Arithmetic on two such leaves cannot leave
// the 64-bit range, so the builtins take a short way that gives the same
// leaves as the exact kernels.
bool arith_small_integer(const Node* t, i64* out);

// plus: numbers added in their common kind (exact for hints and numbs), two
// crays joined (Z past 67,108,863 elements), and texts joined in argument
// order when a post or zits takes part (a post when either is a post).
NodeRef builtin_plus(BuiltinCall&& args);
// The quick ways of plus, dash, mult, over and cent: two integers, not both
// small, by the integer kernels; and, on a text or array that the caller
// alone holds, changed in place as the builtins change it: for plus a byte
// string or data text's leaf grown by a small integer's digits or by another
// leaf's text (a data text not by a byte string), for over an array grown by
// any value it appends (a small integer or a node of a data kind), for dash
// an array less a small count of slots (its last in place, its first into a
// new array) or a text less its last bytes. Anything else, and a value
// another holds, is the builtin's.
bool plus_quick(BuiltinQuick& call);
bool dash_quick(BuiltinQuick& call);
bool mult_quick(BuiltinQuick& call);
bool cent_quick(BuiltinQuick& call);

// dash: numbers subtracted in their common kind; a post, zits or cray minus a
// hint n drops |n| bytes or slots (Z past its length, or for a zits whose
// kept bytes do not balance); two zits make their data pair.
NodeRef builtin_dash(BuiltinCall&& args);

// mult: numbers multiplied in their common kind; a post, zits or cray with a
// hint n, in either order, repeated n times (Z for n < 0, past 2^34 bytes or
// past 67,108,863 slots, and when memory runs out).
NodeRef builtin_mult(BuiltinCall&& args);

// over: the floor quotient of two hints (Z for a zero divisor), a real
// quotient for every other mix of numbers, Z for two numbs; a cray first
// gets b as its new last element (Z when full).
NodeRef builtin_over(BuiltinCall&& args);
bool over_quick(BuiltinQuick& call);

// The in-place steps of over and dash on an array a (a cray leaf) that the
// caller alone holds, its reference handed in: a grown by v as its new last
// slot (v a small integer's leaf or a node of a data kind whose number
// reads), or less n slots as dash drops them. False, a untouched, where the
// builtin answers otherwise (a full array, a count past its length).
bool over_cray_alone(NodeRef& a, NodeRef v, NodeRef* out);
bool dash_cray_alone(NodeRef& a, i64 n, NodeRef* out);

// cent: remainders of hints and numbs, never negative (Z for a zero
// divisor), fmod for reals; a cray second gets a as its new first element
// (Z when full).
NodeRef builtin_cent(BuiltinCall&& args);

// powa: exact hint powers, exact numb powers of a hint exponent, pow for
// every other mix of numbers, Z for two numbs; a cray first gets b as its new
// last element. Z for a power past 2^37 bits and when memory runs out.
NodeRef builtin_powa(BuiltinCall&& args);
