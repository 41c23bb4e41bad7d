// The C stack of a run: how large a stack the run's thread asks for, how
// much of the stack the calling thread has left, and the calling thread's
// stack readied for a run when no thread could be made. Code whose C stack
// grows with the nesting of what it works on (run-time loading inside
// loading, the compiler over nested bodies) asks before each level, so no
// depth can overrun whatever stack the host granted.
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
