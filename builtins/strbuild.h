// String building builtins: copying, joining, duplicating and tokenising
// NUL-terminated strings in memory the program names by integer addresses.
// Texts (post, hint, zits) are only read. A destination, source, string,
// delimiter set or context cell that names no memory answers 0, nothing
// written: errno EINVAL for the null address, EFAULT for another integer
// that names no memory (bridge_is_stray; strtok's and strdup's 0 keep their
// meanings). Copies measure the source first, so overlapping ranges copy as
// memmove does.
#pragma once

#include "call.h"
#include "node.h"

// strcpy d s: copies s and its NUL to d; answers d as given.
NodeRef builtin_strcpy(BuiltinCall&& args);
// strncpy d s n (s an integer address): copies at most n bytes of s and
// NUL-fills the rest of the n; answers d. A negative n, or one that runs
// past the top of the user address space from d, answers 0 with errno
// EINVAL, nothing written.
NodeRef builtin_strncpy(BuiltinCall&& args);
// strcat d s: appends s and its NUL at d's first NUL; answers d.
NodeRef builtin_strcat(BuiltinCall&& args);
// strncat d s n: appends at most n bytes of s, then a NUL; answers d. n is
// an unsigned bound, so a negative one bounds nothing, as in strcat.
NodeRef builtin_strncat(BuiltinCall&& args);
// strdup s: a new heap block of s's bytes and a NUL (for free); 0 for the
// integer 0 or when the heap cannot supply it.
NodeRef builtin_strdup(BuiltinCall&& args);
// strerror e: the address of the one message buffer, rewritten with the
// host's message for the low 32 bits of e ("Unknown error 999").
NodeRef builtin_strerror(BuiltinCall&& args);
// strtok s delims: the next token of s, or of the one process-wide saved
// position when s is 0; 0 when none is left. The delimiter after a token
// becomes NUL.
NodeRef builtin_strtok(BuiltinCall&& args);
// strtok_r s delims ctx: as strtok, with the position kept in the 8-byte
// cell at ctx.
NodeRef builtin_strtok_r(BuiltinCall&& args);
