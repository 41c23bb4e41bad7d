// Process exit statuses and the worker thread that carries a run. Every way
// out of vorn computes a 32-bit status and hands it to status_exit_code; a
// normal end writes the C streams out first (status_end_flushed).
#pragma once

#include <cstddef>
#include <cstdint>

// The status of a usage banner (no program file).
constexpr uint32_t STATUS_USAGE = 1;
// The status of the "Error." block and of every error banner.
constexpr uint32_t STATUS_ERROR = 0x80000000u;
// The stack a run's thread asks for: nested evaluations (run-time loading,
// marks evaluated at check time) each take a stretch of it. Only address
// space is taken until the nesting reaches it.
constexpr size_t RUN_STACK_BYTES = size_t(4) << 30;
// The least stack a run's thread settles for when the host refuses more.
// Small is still better than the calling thread's stack, which has to be
// grown by hand before the run (stack_claim) and is shared with what ran
// before it. Nesting is bounded by the stack obtained, whatever its size.
constexpr size_t RUN_STACK_MIN_BYTES = size_t(4) << 20;

// The process exit code for a 32-bit status: 0 stays 0; a non-zero status
// whose low byte is 0 (STATUS_ERROR, 256) gives 128; any other its low byte
// (so -1 gives 255 and 2^32 + 2, cut to 32 bits, gives 2).
int status_exit_code(uint32_t status);

// The exit code of a normal end with code (the program's value or exit's
// argument), once the C streams have been written out: standard output,
// standard error, the streams the program opened and left open, then any
// other. Each stream still open that lost output, because a write failed
// during the run and the program has not cleared the stream since
// (stream_kept) or its flush fails now (a full disk, say), gets one line
// on standard error naming it and the error, and the code
// becomes 1 where it was 0; a closed pipe (EPIPE: the reader has gone, as
// with "| head") is passed over in silence. Data that could not be written
// is dropped.
int status_end_flushed(int code);

// Runs body(arg) on a new thread with a stack of stack_bytes, or of half as
// much and so on down to min_bytes when the host refuses, waits for it and
// returns its result. When no such thread can be made at all (a process
// limit, say), body runs on the calling thread instead, once stack_claim has
// bounded that thread's stack to what a thread of stack_bytes would have got.
// Either way errno is as body's thread had it before: a new thread's errno
// starts at 0, and the attempts leave the caller's as they found it.
uint32_t status_run_on_thread(size_t stack_bytes, size_t min_bytes, uint32_t (*body)(void*), void* arg);
