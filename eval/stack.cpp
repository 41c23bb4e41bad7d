// The run's C stack: its size under the host's limits and the room left;
// the bound on the engines' stacks.
#include "stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "errno_guard.h"
#include "fail.h"
#include "status.h"

namespace {

// Assumed when the host will not say where the thread's stack ends: less
// than any thread of this process is given.
constexpr size_t STACK_ASSUMED_BYTES = size_t(4) << 20;

// STACK_ASSUMED_BYTES, or half the stack limit when that is less: the limit
// bounds the process's first thread, whose stack also holds what lies above
// the caller.
size_t stack_assumed_bytes() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return STACK_ASSUMED_BYTES;
    return std::min(STACK_ASSUMED_BYTES, size_t(limit.rlim_cur) / 2);
}

// The lowest usable address of the calling thread's stack: above its guard
// pages, if the host counts them in the stack it reports. For the process's
// first thread the host reports how far the stack may grow under its stack
// limit, not what an address-space limit leaves (stack_claim bounds that).
uintptr_t stack_low_end() {
    ErrnoGuard keep;  // the host may read its own tables to answer
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = here - stack_assumed_bytes();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return low;
    void* base = nullptr;
    size_t size = 0, guard = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) {
        if (pthread_attr_getguardsize(&attr, &guard) != 0) guard = 0;
        uintptr_t usable = reinterpret_cast<uintptr_t>(base) + guard;
        if (usable < here) low = usable;
    }
    pthread_attr_destroy(&attr);
    return low;
}

// The lowest address the calling thread's stack may use; 0 until measured.
thread_local uintptr_t stack_low = 0;

// The largest of bytes, bytes / 2 ... down to a page that the host would map
// now, as it maps a new thread's stack; 0 when not even a page. Errno is
// left as it was.
size_t stack_mappable(size_t bytes) {
    ErrnoGuard keep;
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (; bytes >= page; bytes /= 2) {
        void* trial = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (trial == MAP_FAILED) continue;
        munmap(trial, bytes);
        return bytes;
    }
    return 0;
}

// Reads the byte at address, which a stack that grows on demand maps by
// growing down to it. Not instrumented: the address lies below every frame.
__attribute__((noinline, no_sanitize("address"))) void stack_touch(uintptr_t address) {
    (void)*reinterpret_cast<volatile const char*>(address);
}

}  // namespace

size_t stack_bytes_for_limit(size_t limit_bytes) {
    if (limit_bytes == 0 || limit_bytes / 4 >= RUN_STACK_BYTES) return RUN_STACK_BYTES;
    return std::bit_floor(limit_bytes / 4);  // the rest is the heap's
}

size_t stack_run_bytes() {
    return stack_bytes_for_limit(fail_memory_limit());
}

size_t stack_room() {
    if (stack_low == 0) stack_low = stack_low_end();  // each thread has its own stack
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > stack_low ? here - stack_low : 0;
}

void stack_claim(size_t bytes) {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = stack_low_end();
    size_t claimed = stack_mappable(bytes);
    if (here - low > claimed) low = here - claimed;
    stack_touch(low);  // from here on no page of the room can be refused
    stack_low = low;
}

size_t stack_bound_for(size_t physical_bytes, size_t limit_bytes) {
    if (limit_bytes != 0) return limit_bytes;
    size_t quarter = physical_bytes != 0 ? physical_bytes / 4 : SIZE_MAX;
    return std::min(STACK_BOUND_BYTES, quarter);
}

// The machine's memory and the run's limits are asked once: the stacks
// grow a step at a time, in every session a run opens on the term machine.
static size_t stack_bound_asked() {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    size_t physical = pages > 0 && page > 0 ? size_t(pages) * size_t(page) : 0;
    return stack_bound_for(physical, fail_memory_limit());
}

size_t stack_bound_bytes() {
    static const size_t bound = stack_bound_asked();
    return bound;
}

size_t stack_growth_granted(size_t held, size_t needed, size_t wanted) {
    ErrnoGuard keep;  // the host may read its own tables to answer
    size_t bound = stack_bound_bytes();
    size_t others = fail_run_stack_bytes - held;
    size_t room = others < bound ? bound - others : 0;
    if (needed > room) fail_stack_bound(bound);
    fail_run_stack_growing = true;  // until stack_held: a refusal now is the stack's
    return std::min(wanted, room);
}

size_t stack_growth_shared(size_t held, size_t needed, size_t wanted) {
    size_t granted = stack_growth_granted(held, needed, wanted);
    return granted < wanted ? needed + (granted - needed) / 2 : granted;
}

void stack_held(size_t old_bytes, size_t new_bytes) {
    fail_run_stack_bytes = fail_run_stack_bytes - old_bytes + new_bytes;
    fail_run_stack_growing = false;
}
