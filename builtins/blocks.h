// Memory block builtins: heap blocks from the host allocator and the byte
// range operations over them. Every argument is an integer (an address, a
// size, a count or a byte value); a wrong kind answers "Z" and touches
// nothing. So does a range of one byte or more that no program can own
// (bridge_is_range): at an address that names no memory (0, an integer
// below the lowest address the host maps, or one at or above the top of the
// user address space, every negative integer among them), of a negative
// count, or running past the top. A count of 0 reads no address.
#pragma once

#include "call.h"
#include "node.h"

// malloc n: the address of a new block of n bytes; 0 when the heap cannot
// supply it (errno ENOMEM, the heap not asked for an n that reaches the top
// of the user address space, a negative n included).
NodeRef builtin_malloc(BuiltinCall&& args);
// calloc count size: a new zero-filled block of count * size bytes; 0 when
// the product overflows or the heap cannot supply it.
NodeRef builtin_calloc(BuiltinCall&& args);
// realloc p n: the address of the block p resized to n bytes (a new block
// for p = 0); 0 on failure, with p's block unchanged (errno EFAULT for
// another p that names no memory). A size of 0 is asked as 1, so 0 always
// means failure.
NodeRef builtin_realloc(BuiltinCall&& args);
// free p: releases the block at p (nothing for 0 or another integer that
// names no memory); answers "I".
NodeRef builtin_free(BuiltinCall&& args);
// bzero p n: fills n bytes at p with 0 and answers "I"; a count of 0 uses
// nothing, a negative count answers "Z".
NodeRef builtin_bzero(BuiltinCall&& args);
// memset p c n: fills n bytes at p with the low byte of c; answers p as
// given.
NodeRef builtin_memset(BuiltinCall&& args);
// memcpy d s n, memmove d s n: copies n bytes from s to d, overlapping
// ranges included; answers d as given.
NodeRef builtin_memcpy(BuiltinCall&& args);
// memchr p c n: the address of the first of n bytes at p equal to the low
// byte of c, or 0.
NodeRef builtin_memchr(BuiltinCall&& args);
// memcmp a b n: negative, 0 or positive as the first differing byte
// (unsigned) of n bytes of a is below, equal to or above that of b.
NodeRef builtin_memcmp(BuiltinCall&& args);
