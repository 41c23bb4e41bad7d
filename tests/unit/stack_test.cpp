// The run's C stack: the size asked for under a memory limit, the room left
// on threads of known stacks, and the room a claim leaves; the bound on the
// engines' stacks.
#include <gtest/gtest.h>

#include <cerrno>

#include "capture.h"
#include "fail.h"
#include "stack.h"
#include "stack_fixture.h"
#include "status.h"

namespace {

TEST(Stack, BytesForALimit) {
    const size_t MIB = size_t(1) << 20;
    struct Case {
        size_t limit, bytes;
    } cases[] = {
        {0, RUN_STACK_BYTES},  // no limit
        {size_t(1) << 40, RUN_STACK_BYTES},
        {16 * RUN_STACK_BYTES, RUN_STACK_BYTES},
        {size_t(1) << 30, 256 * MIB},  // ulimit -v 1048576
        {307200 * size_t(1024), 64 * MIB},  // ulimit -v 307200: a quarter is 75 MiB
        {64 * MIB, 16 * MIB},
        {64 * MIB - 1, 8 * MIB},
        {3, 0},
    };
    for (auto c : cases) EXPECT_EQ(stack_bytes_for_limit(c.limit), c.bytes) << c.limit;
}

// The room measured at the start of a thread's body: within the stack the
// thread was given, and most of it.
uint32_t stack_test_room(void* arg) {
    size_t given = *static_cast<size_t*>(arg);
    size_t room = stack_room();
    return room <= given && room >= given - given / 8;
}

// At least the room asked for: the host may hand out a larger cached stack.
uint32_t stack_test_room_at_least(void* arg) {
    return stack_room() >= *static_cast<size_t*>(arg) / 8 * 7;
}

// One level deeper than its caller: less room.
[[gnu::noinline]] size_t stack_test_room_below(volatile char* keep) {
    volatile char frame[4096];
    frame[0] = keep[0];
    return stack_room() + size_t(frame[0] - keep[0]);
}

TEST(Stack, RoomOfTheThreadsStack) {
    for (size_t bytes : {size_t(256) << 10, size_t(4) << 20, size_t(64) << 20}) {
        EXPECT_EQ(stack_test::run_on_stack(bytes, stack_test_room, &bytes), 1u) << bytes;
        EXPECT_EQ(status_run_on_thread(bytes, bytes, stack_test_room_at_least, &bytes), 1u) << bytes;
    }
    volatile char here[1] = {0};
    EXPECT_LT(stack_test_room_below(here), stack_room());
    EXPECT_GT(stack_room(), 0u);  // the test's own thread has a stack too
}

// The room a claim leaves: what was claimed, never more than the thread's
// own stack; errno as it was.
struct StackClaim {
    size_t claim, expected;
};

uint32_t stack_test_claimed(void* arg) {
    auto* c = static_cast<StackClaim*>(arg);
    errno = EINTR;
    stack_claim(c->claim);
    size_t room = stack_room();
    return errno == EINTR && room <= c->expected && room >= c->expected - c->expected / 8;
}

TEST(Stack, ClaimBoundsTheRoom) {
    const size_t MIB = size_t(1) << 20;
    StackClaim cases[] = {{MIB, MIB}, {64 * MIB, 8 * MIB}, {RUN_STACK_BYTES, 8 * MIB}};
    for (auto c : cases) EXPECT_EQ(stack_test::run_on_stack(8 * MIB, stack_test_claimed, &c), 1u) << c.claim;
}

// A gibibyte on any machine but a small one; under a memory limit, the
// limit, which a larger ulimit -v raises.
TEST(StackBound, AGibibyteOrTheLimit) {
    const size_t GIB = size_t(1) << 30;
    struct Case {
        size_t physical, limit, bound;
    } cases[] = {
        {size_t(24) << 30, 0, GIB},
        {size_t(64) << 30, 0, GIB},  // the same on a larger machine
        {size_t(1) << 40, 0, GIB},
        {0, 0, GIB},  // unknown
        {4 * GIB, 0, GIB},
        {2 * GIB, 0, GIB / 2},  // a quarter of a small machine
        {3, 0, 0},
        {size_t(24) << 30, GIB, GIB},  // ulimit -v 1048576
        {size_t(24) << 30, 300 << 20, 300 << 20},
        {size_t(24) << 30, 8 * GIB, 8 * GIB},  // ulimit -v 8388608 allows more
        {0, size_t(100) << 30, size_t(100) << 30},
    };
    for (auto c : cases) EXPECT_EQ(stack_bound_for(c.physical, c.limit), c.bound) << c.physical << " " << c.limit;
    EXPECT_EQ(stack_bound_bytes(), fail_memory_limit() != 0 ? fail_memory_limit() : GIB);  // this machine: 4 GiB or more
}

// A stack grows as far as it wants within the bound, less beside the other
// stacks, and not at all past it: then the process ends with the line.
TEST(StackBound, GrowthWithinTheBound) {
    size_t bound = stack_bound_bytes();
    ASSERT_NE(bound, SIZE_MAX);
    ASSERT_EQ(fail_run_stack_bytes, 0u);
    EXPECT_EQ(stack_growth_granted(0, 1, bound / 2), bound / 2);
    EXPECT_TRUE(fail_run_stack_growing);  // until the stack counts what it got
    stack_held(0, 0);
    EXPECT_FALSE(fail_run_stack_growing);
    EXPECT_EQ(stack_growth_granted(0, 1, bound + 1), bound);
    stack_held(0, bound / 2);  // another stack
    stack_held(0, 4096);       // this one
    EXPECT_EQ(stack_growth_granted(4096, 8192, bound), bound - bound / 2);
    EXPECT_EQ(fail_run_stack_bytes, bound / 2 + 4096);  // granting counts nothing
    stack_held(4096, 0);
    stack_held(bound / 2, 0);
    EXPECT_EQ(fail_run_stack_bytes, 0u);

    // A stack that shares the bound takes what it wants where there is room
    // for it, and half the room past what it needs where there is not: the
    // other stacks of the engine still find the rest.
    stack_held(0, bound / 2);
    EXPECT_EQ(stack_growth_shared(0, 4096, bound / 4), bound / 4);
    EXPECT_EQ(stack_growth_shared(0, 4096, bound), 4096 + (bound / 2 - 4096) / 2);
    EXPECT_EQ(stack_growth_shared(0, bound / 2, bound), bound / 2);  // the last byte
    stack_held(bound / 2, 0);

    ChildOutcome past = capture_child([bound] {
        stack_held(0, bound / 2);
        stack_growth_granted(0, bound / 2 + 1, bound);
    });
    EXPECT_EQ(past.signal, SIGABRT);
    char line[FAIL_MEMORY_LINE_BYTES];
    EXPECT_EQ(past.err, std::string(line, fail_memory_line(0, bound, true, FAIL_MEMORY_STACK, line)));
}

}  // namespace
