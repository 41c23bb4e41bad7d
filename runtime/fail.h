// Internal failure reports on standard output, the arithmetic trace file,
// the one line a run that ends on a memory fault writes (which builtin was
// running, kept where builtins are called) and the one line of a run that
// runs out of memory (the bytes its stacks hold, kept as they grow).
#pragma once

#include <atomic>

#include "s.h"

// Writes "REDVFAIL: ", word and "\n" to standard output, then fails a fatal
// assertion. Used for conversions without result ("truecast") and bytes
// outside the glyph tables ("nopqchar"). Never returns.
[[noreturn]] void redv_fail(RtString word);

// The folder of the trace file "both.bug" in every run of vorn.
inline constexpr const char* BUG_LOG_FOLDER = "/tmp";

// Creates the trace file's folder when it is missing, then appends message,
// which must end with a newline, to the file "both.bug" in it. A file that
// cannot be opened or written skips the line; the run never stops or loops
// on it. A message without the final newline is a fatal assertion.
void bug_log_append(RtString message);

// Moves the trace file into folder (kept by the caller until the next call)
// from the next append on; BUG_LOG_FOLDER moves it back. Only tests call it,
// so that they read a file of their own and not one another user owns.
void bug_log_set_folder(const char* folder);

// The name of the builtin running now (the innermost, when one runs
// another), or null; read by the fault handler, which cannot allocate.
extern std::atomic<const char*> fail_running_builtin;

// Marks the builtin named name (null for none) as running while it lives,
// and the one it found again when it goes. One store each way: the engines
// make one around every builtin call that may touch memory at a program's
// address.
struct FailBuiltinRunning {
    const char* outer;
    explicit FailBuiltinRunning(const char* name) : outer(fail_running_builtin.load(std::memory_order_relaxed)) {
        fail_running_builtin.store(name, std::memory_order_relaxed);
    }
    ~FailBuiltinRunning() { fail_running_builtin.store(outer, std::memory_order_relaxed); }
    FailBuiltinRunning(const FailBuiltinRunning&) = delete;
    FailBuiltinRunning& operator=(const FailBuiltinRunning&) = delete;
};

// The line written to standard error when the run ends on signal: "vorn: "
// and the signal, the running builtin (fail_running_builtin, or none) and a
// hint that an integer was used as an address. Written into out (at least
// FAIL_SIGNAL_LINE_BYTES, cut there) without allocating; answers its length.
inline constexpr size_t FAIL_SIGNAL_LINE_BYTES = 256;
size_t fail_signal_line(int signal, const char* builtin, char* out);

// Makes a memory fault (SIGSEGV, SIGBUS) write fail_signal_line to standard
// error and then end the process on the same signal as before, so the status
// the shell sees is unchanged. Under AddressSanitizer, which reports such
// faults itself, does nothing.
void fail_signals_install();

// The bytes the run's value and frame stacks hold now, every nested run's
// together, as the engines count them (stack_held); the out-of-memory line
// reports it. 0 outside a run.
extern size_t fail_run_stack_bytes;

// True while one of the run's stacks grows: from the bound's grant
// (stack_growth_granted) until the stack counts what it got (stack_held).
// Memory refused meanwhile was refused to the stack.
extern bool fail_run_stack_growing;

// The memory limit the process runs under: the smaller of its address-space
// (ulimit -v) and data limits; 0 when neither is set.
size_t fail_memory_limit();

// What ran out, which the out-of-memory line's hint names: the run's stacks
// (refused, or at their bound: a recursion may never end), the heap (the
// values the run holds fill the memory it may use), or one request of more
// than all that memory (a value too large for it).
enum FailMemoryCause { FAIL_MEMORY_STACK, FAIL_MEMORY_HEAP, FAIL_MEMORY_HUGE };

// The cause of a refusal of refused bytes (0 when not known): the stacks
// while fail_run_stack_growing, else one request of at least the machine's
// physical memory or the memory limit, else the stacks when they count a
// third of that memory or more (a level counts two thirds of what a frame
// and its nodes, or a cell made ahead, hold: they then hold half), else the
// heap.
FailMemoryCause fail_memory_cause(size_t refused);

// The line written to standard error when memory runs out: "vorn: out of
// memory", in brackets the bytes of the request refused (when refused is not
// 0) and the run's stacks (stack_bytes, when not 0; at_bound: the stacks
// reached their bound of stack_bytes), then the hint of the cause. Written
// into out (at least FAIL_MEMORY_LINE_BYTES) without allocating; answers
// its length.
inline constexpr size_t FAIL_MEMORY_LINE_BYTES = 192;
size_t fail_memory_line(size_t refused, size_t stack_bytes, bool at_bound, FailMemoryCause cause, char* out);

// Writes fail_memory_line for a request of refused bytes (0 when not known),
// its fail_memory_cause and the stacks of fail_run_stack_bytes, then aborts:
// the status the shell sees is SIGABRT's, as for a failed assertion.
// Allocates nothing.
[[noreturn]] void fail_out_of_memory(size_t refused);

// Writes fail_memory_line for the run's stacks grown to their bound of bound
// bytes, then aborts as fail_out_of_memory does.
[[noreturn]] void fail_stack_bound(size_t bound);
