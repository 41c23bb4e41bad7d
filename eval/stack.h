// The stacks of a run. Its C stack: how large a stack the run's thread asks
// for, how much of the stack the calling thread has left, and the calling
// thread's stack readied for a run when no thread could be made. Code whose
// C stack grows with the nesting of what it works on (run-time loading
// inside loading, the compiler over nested bodies) asks before each level,
// so no depth can overrun whatever stack the host granted. And the bound on
// the stacks the engines keep in memory of their own (the compiled
// evaluator's values and frames, the term machine's frames), which grow
// with the depth of a recursion: one that never ends meets the bound and
// ends the process with the out-of-memory line within seconds, before it
// takes the machine's memory.
#pragma once

#include <cstddef>

// The stack the run's thread asks for first: stack_bytes_for_limit of the
// smaller of the address-space and data limits the process runs under.
size_t stack_run_bytes();

// The stack to ask for under a memory limit of limit_bytes (0 for none):
// RUN_STACK_BYTES, or under a limit the largest power of two up to a quarter
// of it, which leaves the rest to the heap (a level of nesting takes more
// heap than stack). 0 for a limit below 4 bytes.
size_t stack_bytes_for_limit(size_t limit_bytes);

// The bytes of the calling thread's stack that lie below the caller's frame
// (since stack_claim, of the part it claimed).
size_t stack_room();

// Readies the calling thread to carry a run in place of a run thread of
// bytes that the host refused: stack_room counts from now on no more than
// the largest of bytes, bytes / 2 ... that the host would map now, as it
// would have for the thread. A stack that grows page by page (the process's
// first thread) is grown to that depth at once, so that the heap cannot
// later take the address space a deeper page would need. Keeps errno.
void stack_claim(size_t bytes);

// The bound on the engines' stacks together when the process runs under no
// memory limit: room for a recursion ten million calls deep on either
// engine, which one that never ends reaches within seconds on any machine.
inline constexpr size_t STACK_BOUND_BYTES = size_t(1) << 30;

// The bound on the engines' stacks together on a machine of physical_bytes
// (0 when unknown) under a memory limit of limit_bytes (0 for none, see
// fail_memory_limit): STACK_BOUND_BYTES, or a quarter of the machine when
// that is less; under a limit, the limit, smaller or larger, so that a
// larger limit (ulimit -v) lets a recursion that is meant go deeper. Where
// the host refuses the growth first, the process ends with the same line.
size_t stack_bound_for(size_t physical_bytes, size_t limit_bytes);

// stack_bound_for this machine and the limit the process runs under, as
// found at the first ask.
size_t stack_bound_bytes();

// The bytes an engine's stack that holds held bytes may grow to: wanted,
// or less where the bound leaves less room beside the other stacks, but
// never less than needed. A stack that cannot have needed bytes within the
// bound ends the process with the out-of-memory line (fail_stack_bound).
// Counts nothing: the stack tells stack_held what it got; until then
// memory refused is refused to a stack (fail_run_stack_growing).
size_t stack_growth_granted(size_t held, size_t needed, size_t wanted);

// Counts an engine's stack that held old_bytes as holding new_bytes (0 for
// a stack made or gone) in fail_run_stack_bytes; its growth has ended.
void stack_held(size_t old_bytes, size_t new_bytes);
