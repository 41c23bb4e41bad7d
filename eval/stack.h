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

// ---- What a pending level counts against the bound ----------------------
//
// The bound is one rule over two engines: it counts the levels a recursion
// holds pending, at one rate whichever engine holds them, so that both stop
// a recursion that never ends at about the same depth in the same memory,
// and a recursion or list that ends within the bound on one ends within it
// on the other. What each engine counts:
//   - the term machine: STACK_LEVEL_BYTES for each frame its stack has room
//     for (its slot, and the nodes the frame keeps, most often a pair and a
//     leaf);
//   - the compiled evaluator: STACK_LEVEL_BYTES for each frame its frames'
//     stack has room for past the first STACK_LEVELS_FREE; for each cell
//     of a list made ahead of the call that gives its tail (which stands
//     for the term machine's frame that waits for that tail); and, for a
//     frame waiting at a call that is an operand of arithmetic, of a
//     comparison that chooses or of a cork in its body, one level for each
//     frame past its own the term machine holds there (CALL_LEVELS): a
//     builtin's application of n arguments waits in n frames while its
//     first is computed, n - 1 while its second is, summed over the
//     operations the call is nested in ((ff x)+1: 2, one more; 1+(ff x):
//     1, none; ((ff x)+p)+q: 4, three more; ((ff x)<n)?a?b: 4; cork
//     (ff x) i v: 3). Nothing for its values' stack or its record of an
//     open list, which hold the locals and cells of the frames counted (8
//     bytes a local, where the term machine's frame keeps a node or more
//     for it).
// The contract, for any change to either engine:
//   1. the compiled evaluator counts no more levels for a pending call than
//      the term machine holds frames for it, so that what ends within the
//      bound on the term machine ends within it compiled (a list of cells
//      made ahead builds on both up to the same length, 22.3 million cells
//      under the bound of 1 GiB): where it cannot tell what the term
//      machine holds (a call inside a let's value, an argument of a
//      function or of another builtin), it counts the one level of its
//      frame;
//   2. per level counted, it holds no more memory than the term machine's
//      frame there: a cell made ahead holds its own pair where the frame
//      holds a slot of 16 bytes, both the head's pair and the head; a
//      compiled frame holds 16 bytes and 8 a local it keeps where the
//      term's frame holds its slot and a node or more a local, and where
//      operations wait around its call, the term machine's frames for
//      them count too, so that a recursion waiting under a sum of its
//      locals ((ff q r s t u p (n+1))+p+q+r+s+t+u) meets the bound at the
//      term machine's depth, not twelve times deeper with its locals kept.
// Where the compiled evaluator counts fewer levels than the term machine's
// frames (the cases of 1), it goes deeper before the bound and may hold
// more there. A compiled way that holds more per level (another word in a
// frame or a cell made ahead) must count more here; the runaways' peaks
// (vorn_peak --runaway) and the longest lists and deepest recursions
// (tests/e2e/run_out_of_memory) must be measured again on both engines
// after any change to what a level holds or to the frames the term
// machine keeps for an operation.
inline constexpr size_t STACK_LEVEL_BYTES = 48;
// The compiled evaluator's first frames, which it makes room for at once:
// the frames the term machine also holds below any recursion (main's, the
// calls that wait for it) count there, so these count nothing here, and
// the longest list the term machine builds builds compiled too.
inline constexpr size_t STACK_LEVELS_FREE = 1024;

// The bytes an engine's stack that holds held bytes may grow to: wanted,
// or less where the bound leaves less room beside the other stacks, but
// never less than needed. A stack that cannot have needed bytes within the
// bound ends the process with the out-of-memory line (fail_stack_bound).
// Counts nothing: the stack tells stack_held what it got; until then
// memory refused is refused to a stack (fail_run_stack_growing).
size_t stack_growth_granted(size_t held, size_t needed, size_t wanted);

// stack_growth_granted for one of the stacks that share the bound with
// others of the same engine (the compiled evaluator's frames and its cells
// made ahead): where the bound leaves less than wanted, it takes half the
// room past needed, and leaves the rest to the others, so that together
// they meet the bound at its last level and not a step of one of them
// sooner.
size_t stack_growth_shared(size_t held, size_t needed, size_t wanted);

// Counts an engine's stack that held old_bytes as holding new_bytes (0 for
// a stack made or gone) in fail_run_stack_bytes; its growth has ended.
void stack_held(size_t old_bytes, size_t new_bytes);
