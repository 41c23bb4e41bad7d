// Host library builtins on the main road: ending and checking the process,
// the environment, random numbers and error numbers; opening and closing
// streams; character and line I/O; examining C strings. Each takes the
// saturated application, releases it, and answers a new node ("Z" for a
// wrong kind of argument), following the bridge conventions of bridge.h.
#pragma once

#include <cerrno>

#include "call.h"
#include "node.h"
#include "tables.h"

// ---------------------------------------------------------------------------
// Process, environment and error numbers
// ---------------------------------------------------------------------------

// abort: ends the process abnormally at once; nothing is released or flushed.
[[noreturn]] NodeRef builtin_abort(BuiltinCall&& args);
// assert b: "I" for a leaf starting "K"; for one starting "H" the assertion
// message of source l, line 244, then an abnormal end; "Z" otherwise.
NodeRef builtin_assert(BuiltinCall&& args);
// exit s: a normal end with the exit code that the low 32 bits of the
// integer s map to, the streams written out as at the end of a run
// (status_end_flushed); "Z" (and the run goes on) when s is not an integer.
NodeRef builtin_exit(BuiltinCall&& args);
// system c: runs the text c with /bin/sh -c and answers its exit code (128 +
// the signal when a signal ended it, -1 when no child could run); with the
// integer 0, non-zero when a shell exists; -1 with errno EFAULT for another
// integer that names no memory (bridge_is_stray).
NodeRef builtin_system(BuiltinCall&& args);
// getenv n: the address of the value of variable n in the environment, 0
// when unset; a name that names no memory gives 0 with errno EINVAL (for 0)
// or EFAULT.
NodeRef builtin_getenv(BuiltinCall&& args);
// raise s: raises signal s (2, 4, 6, 8, 11, 15; 21 as SIGINT, 22 as SIGABRT)
// and answers the host's result; any other number answers -1, errno EINVAL.
NodeRef builtin_raise(BuiltinCall&& args);
// rand: the next number 0 .. 32767 of the generator seeded by srand (1 at
// start): seed = seed * 214013 + 2531011 mod 2^32, answer bits 16 to 30.
NodeRef builtin_rand(BuiltinCall&& args);
// srand s: the seed becomes the low 32 bits of s; answers "I".
NodeRef builtin_srand(BuiltinCall&& args);
// errno: the host's current error number, sign-extended.
NodeRef builtin_errno(BuiltinCall&& args);

// The integer leaf of v; releases app, the bare name of a constant.
NodeRef builtin_constant_leaf(BuiltinCall&& args, i64 v);
// A builtin of arity 0 answering the integer V.
template <int V>
NodeRef builtin_constant(BuiltinCall&& args) {
    return builtin_constant_leaf(std::move(args), V);
}

// rand_max and the error numbers that programs compare errno with.
inline constexpr BuiltinFn builtin_rand_max = builtin_constant<32767>;
inline constexpr BuiltinFn builtin_eacces = builtin_constant<EACCES>;
inline constexpr BuiltinFn builtin_ebadf = builtin_constant<EBADF>;
inline constexpr BuiltinFn builtin_econnaborted = builtin_constant<ECONNABORTED>;
inline constexpr BuiltinFn builtin_efault = builtin_constant<EFAULT>;
inline constexpr BuiltinFn builtin_eintr = builtin_constant<EINTR>;
inline constexpr BuiltinFn builtin_einval = builtin_constant<EINVAL>;
inline constexpr BuiltinFn builtin_eio = builtin_constant<EIO>;
inline constexpr BuiltinFn builtin_emfile = builtin_constant<EMFILE>;
inline constexpr BuiltinFn builtin_enfile = builtin_constant<ENFILE>;
inline constexpr BuiltinFn builtin_enodev = builtin_constant<ENODEV>;
inline constexpr BuiltinFn builtin_enomem = builtin_constant<ENOMEM>;
inline constexpr BuiltinFn builtin_enotsock = builtin_constant<ENOTSOCK>;
inline constexpr BuiltinFn builtin_enxio = builtin_constant<ENXIO>;
inline constexpr BuiltinFn builtin_eopnotsupp = builtin_constant<EOPNOTSUPP>;
inline constexpr BuiltinFn builtin_eoverflow = builtin_constant<EOVERFLOW>;
inline constexpr BuiltinFn builtin_ewouldblock = builtin_constant<EWOULDBLOCK>;

// ---------------------------------------------------------------------------
// Opening and closing streams
// ---------------------------------------------------------------------------
// A stream is the integer address of a host FILE; "0" is the null stream.
// Host failures come back as the host gives them ("0", "01"); errno holds
// the reason. A stream, text or mode that names no memory is refused without
// a host call, with the failure result of the builtin: errno EINVAL for 0,
// EFAULT for another integer that names no memory (below the lowest address
// the host maps, or at or above the top of the user address space, as every
// negative integer is: bridge_is_stray).

// fopen path mode: the new stream.
NodeRef builtin_fopen(BuiltinCall&& args);
// fdopen fd mode: a new stream over descriptor fd (low 32 bits).
NodeRef builtin_fdopen(BuiltinCall&& args);
// tmpfile: a new temporary stream.
NodeRef builtin_tmpfile(BuiltinCall&& args);
// tmpnam buf: the address of a new temporary name, in buf or (for 0) in
// the host's own buffer; 0, errno EFAULT, for another integer that names
// no memory.
NodeRef builtin_tmpnam(BuiltinCall&& args);
// remove path: 0 on success, -1 on failure.
NodeRef builtin_remove(BuiltinCall&& args);
// rename old new: 0 on success, -1 on failure.
NodeRef builtin_rename(BuiltinCall&& args);
// setbuf stream buf: buffers the stream fully in the 512 bytes at buf, or
// not at all for 0; answers "I" (leaving the stream alone, errno EFAULT, for
// another buf that names no memory).
NodeRef builtin_setbuf(BuiltinCall&& args);
// fclose stream: 0 on success, -1 (EOF) on failure.
NodeRef builtin_fclose(BuiltinCall&& args);
// fileno stream: the stream's descriptor.
NodeRef builtin_fileno(BuiltinCall&& args);
// stdout, stderr: the host's standard output and error streams.
NodeRef builtin_stdout(BuiltinCall&& args);
NodeRef builtin_stderr(BuiltinCall&& args);

// ---------------------------------------------------------------------------
// Character and line stream I/O
// ---------------------------------------------------------------------------
// Bytes and lengths are taken as the host's int (low 32 bits); results that
// are the host's int are sign-extended, so EOF is "01".

// fgetc stream, getc stream, getchar: the next byte 0 .. 255, or -1.
NodeRef builtin_fgetc(BuiltinCall&& args);
NodeRef builtin_getc(BuiltinCall&& args);
NodeRef builtin_getchar(BuiltinCall&& args);
// ungetc byte stream: pushes the byte back; the byte, or -1.
NodeRef builtin_ungetc(BuiltinCall&& args);
// fgets buf length stream: reads a line of at most length - 1 bytes into
// buf, the length narrowed to the host's int; buf, or 0 at the end (and,
// nothing read, for a narrowed length of 0 or less; errno EINVAL, nothing
// read, for one that runs past the top of the user address space from buf).
NodeRef builtin_fgets(BuiltinCall&& args);
// fputc byte stream, putc byte stream, putchar byte: the byte written, or -1.
NodeRef builtin_fputc(BuiltinCall&& args);
NodeRef builtin_putc(BuiltinCall&& args);
NodeRef builtin_putchar(BuiltinCall&& args);
// Their quick ways: small integers, the stream's an address.
bool fgetc_quick(BuiltinQuick& call);
bool getc_quick(BuiltinQuick& call);
bool fputc_quick(BuiltinQuick& call);
bool putc_quick(BuiltinQuick& call);
bool putchar_quick(BuiltinQuick& call);
// fputs text stream (the text an integer address): non-negative, or -1.
NodeRef builtin_fputs(BuiltinCall&& args);
// puts text: the text and a newline on standard output; non-negative, or -1.
NodeRef builtin_puts(BuiltinCall&& args);
// perror text: "text: message\n" on standard error ("message\n" for an
// empty text or one that names no memory); answers "I".
NodeRef builtin_perror(BuiltinCall&& args);

// ---------------------------------------------------------------------------
// String examination
// ---------------------------------------------------------------------------
// Texts are read up to their first NUL; the integer 0 is no text ("Z"), nor
// is any other integer that names no memory (bridge_is_stray: -1 among them).
// Counts are unsigned byte bounds, so a negative count bounds nothing.
// Address results point into the first text's own storage.

// strlen s: the bytes before the first NUL.
NodeRef builtin_strlen(BuiltinCall&& args);
// strnlen s n: at most n.
NodeRef builtin_strnlen(BuiltinCall&& args);
// strcmp a b, strncmp a b n: -1, 0 or 1 over unsigned bytes.
NodeRef builtin_strcmp(BuiltinCall&& args);
NodeRef builtin_strncmp(BuiltinCall&& args);
// strcasecmp a b, strncasecmp a b n: the difference of the first differing
// bytes after folding A-Z to a-z; a count outside 0 .. 2^31 - 1 bounds
// nothing.
NodeRef builtin_strcasecmp(BuiltinCall&& args);
NodeRef builtin_strncasecmp(BuiltinCall&& args);
// strchr s c, strrchr s c: the address of the first / last byte equal to the
// low byte of c (the terminator for 0), or 0.
NodeRef builtin_strchr(BuiltinCall&& args);
NodeRef builtin_strrchr(BuiltinCall&& args);
// strstr s t: the address of the first t in s (s for an empty t), or 0.
NodeRef builtin_strstr(BuiltinCall&& args);
// strpbrk s set: the address of the first byte of s in set, or 0.
NodeRef builtin_strpbrk(BuiltinCall&& args);
// strspn s set: the length of the prefix of s made of bytes of set.
NodeRef builtin_strspn(BuiltinCall&& args);
