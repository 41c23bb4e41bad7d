// Exit codes, the flush at a normal end and the run thread.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "capture.h"
#include "host.h"
#include "host_fixture.h"
#include "status.h"
#include "streams.h"

TEST(Status, ExitCodes) {
    struct Case {
        uint32_t status;
        int code;
    } cases[] = {
        {0, 0},
        {7, 7},
        {STATUS_USAGE, 1},
        {STATUS_ERROR, 128},
        {256, 128},
        {uint32_t(-1), 255},
        {uint32_t((uint64_t(1) << 32) + 2), 2},  // the program's value cut to 32 bits
        {uint32_t(uint64_t(1) << 32), 0},
        {0x80000001u, 1},
        {0x1FFu, 255},
    };
    for (auto c : cases) EXPECT_EQ(status_exit_code(c.status), c.code) << c.status;
}

// The flush at a normal end: a stream that cannot be written gets a line
// naming it and the error, and makes a code of 0 into 1; a closed pipe
// passes in silence.
TEST(Status, EndFlushed) {
    const char* lost = "vorn: cannot write standard output at the end of the run: No space left on device\n";
    struct Case {
        const char* sink;  // null: a pipe whose reader has gone
        int code, result;
        const char* err;
    } cases[] = {
        {"/dev/full", 0, 1, lost},
        {"/dev/full", 3, 3, lost},
        {"/dev/null", 0, 0, ""},
        {nullptr, 0, 0, ""},
        {nullptr, 5, 5, ""},
    };
    for (const Case& c : cases) {
        ChildOutcome child = capture_child([&c] {
            int fd;
            if (c.sink) {
                fd = open(c.sink, O_WRONLY);
            } else {
                int ends[2];
                if (pipe(ends) != 0) _exit(99);
                close(ends[0]);
                fd = ends[1];
            }
            std::signal(SIGPIPE, SIG_IGN);  // as vorn does
            dup2(fd, 1);
            std::setvbuf(stdout, nullptr, _IOFBF, 4096);
            std::fputs("held in the buffer", stdout);
            _exit(status_end_flushed(c.code));
        });
        EXPECT_EQ(child.status, c.result) << (c.sink ? c.sink : "pipe") << " " << c.code;
        EXPECT_EQ(child.err, c.err) << (c.sink ? c.sink : "pipe") << " " << c.code;
    }
}

// Writes to standard error that failed during the run (its descriptor on a
// full device while the builtin wrote) are named at the end, once the
// descriptor can show the line; perror's failure shows only in the stream's
// error indicator. A failure the program cleared (clearerr, rewind) is not
// named, unless a write fails again after it.
using StatusEnd = host_test::HostTest;

TEST_F(StatusEnd, NamesLostStandardError) {
    using namespace host_test;
    const char* lost = "vorn: cannot write standard error at the end of the run: No space left on device\n";
    struct Case {
        const char* what;
        void (*write)();
        int status;
        const char* err;
    } cases[] = {
        {"perror", [] { call(builtin_perror, {leaf("[p]")}); }, 1, lost},
        {"fputc", [] { call(builtin_fputc, {num('e'), call(builtin_stderr)}); }, 1, lost},
        {"fputc, clearerr",
         [] {
             call(builtin_fputc, {num('e'), call(builtin_stderr)});
             call(builtin_clearerr, {call(builtin_stderr)});
         },
         0, ""},
        {"perror, rewind",
         [] {
             call(builtin_perror, {leaf("[p]")});
             call(builtin_rewind, {call(builtin_stderr)});
         },
         0, ""},
        {"fputc, clearerr, fputc",
         [] {
             call(builtin_fputc, {num('e'), call(builtin_stderr)});
             call(builtin_clearerr, {call(builtin_stderr)});
             call(builtin_fputc, {num('e'), call(builtin_stderr)});
         },
         1, lost},
    };
    for (const Case& c : cases) {
        ChildOutcome child = capture_child([&c] {
            int shown = dup(2), full = open("/dev/full", O_WRONLY);
            dup2(full, 2);
            c.write();
            dup2(shown, 2);
            _exit(status_end_flushed(0));
        });
        EXPECT_EQ(child.status, c.status) << c.what;
        EXPECT_EQ(child.err, c.err) << c.what;
    }
}

namespace {

// Recurses depth times with a frame of about 1 KiB: needs more than a
// default 8 MiB stack for 20,000 levels.
uint32_t status_test_recurse(int depth) {
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth == 0) return 7;
    return status_test_recurse(depth - 1) + uint32_t(frame[0] - char(depth));
}

uint32_t status_test_body(void* arg) {
    return status_test_recurse(*static_cast<int*>(arg));
}

}  // namespace

TEST(Status, RunsOnLargeStack) {
    int depth = 20000;  // 20 MiB of frames: more than a default stack
    EXPECT_EQ(status_run_on_thread(RUN_STACK_BYTES, RUN_STACK_MIN_BYTES, status_test_body, &depth), 7u);
    // A stack no host can map is asked for in halves down to the least.
    EXPECT_EQ(status_run_on_thread(size_t(1) << 60, RUN_STACK_MIN_BYTES, status_test_body, &depth), 7u);
}
