// Ends and sizes of values: the empty test, all but the last and the last
// element of a data text or its pair view (leaf, left, rght), the sign and
// negation of numbers that double as the front and rest of a byte string
// and the two ends of a data text (buck, wave), and the size of any value
// (rank).
#pragma once

#include "call.h"
#include "node.h"

// leaf a: K for the empty data text "[]" or an empty pair view V (X J) K,
// H for every other data text or pair view; Z for anything else.
NodeRef builtin_leaf(BuiltinCall&& args);

// left a: all but the last element of a data text, or the pair view
// V (X J) p of a view V (X J) ((J p) q); Z when empty or of another shape.
NodeRef builtin_left(BuiltinCall&& args);

// rght a: the last element of a data text (a byte as its bracket name), or
// the pair view V (X J) q of a view V (X J) ((J p) q); Z when empty or of
// another shape.
NodeRef builtin_rght(BuiltinCall&& args);

// buck a: K or H for the sign of a number (H when negative, or for a real
// whose sign bit is set); the first byte of a post as a one-element data
// text; all but the last element of a data text; Z for empty sequences,
// crays and void.
NodeRef builtin_buck(BuiltinCall&& args);

// wave a: the negated number (a real's sign bit flipped); a post without
// its first byte; the last element of a data text; Z for empty sequences,
// crays and void.
NodeRef builtin_wave(BuiltinCall&& args);

// rank a: the payload length of a post, 8 for a real, the length of a
// number's canonical text, the slot count of a cray, the content length of
// a data text; Z for void.
NodeRef builtin_rank(BuiltinCall&& args);
// rank's quick way: an array, a byte string or a data text's leaf.
bool rank_quick(BuiltinQuick& call);
// What rank's quick way reads of a: its length in out; false where it
// leaves rank to the builtin.
bool rank_of(const Node* a, i64* out);
