// Internal failure reports and the trace file.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "fail.h"
#include "trace_folder.h"

namespace {

TEST(RedvFail, ReportsOnStandardOutputThenAsserts) {
    ChildOutcome child = capture_child([] { redv_fail(string_from_cstr("truecast")); });
    EXPECT_EQ(child.signal, SIGABRT);
    EXPECT_EQ(child.out, "REDVFAIL: truecast\n");
    EXPECT_EQ(child.out.size(), 19u);
    EXPECT_TRUE(child.err.starts_with("ASSERTION FAILED:fail:")) << child.err;
    EXPECT_EQ(child.err.back(), '\n');
}

TEST(TraceFile, AppendsWholeLines) {
    TraceFolder trace;
    { std::ofstream(trace.file(), std::ios::binary) << "earlier run\n"; }
    bug_log_append(string_from_cstr("jjaa01\n"));
    // errno is left as it was, whatever creating the folder and the file did.
    errno = EDOM;
    bug_log_append(string_from_cstr("jjaa10\n"));
    EXPECT_EQ(errno, EDOM);
    EXPECT_EQ(trace.text(), "earlier run\njjaa01\njjaa10\n");
}

// A trace file that cannot be opened (here a folder stands in its place, so
// that it holds for root too) skips the line and the run goes on.
TEST(TraceFile, UnopenableFileSkipsTheLine) {
    TraceFolder trace;
    ASSERT_EQ(mkdir(trace.file().c_str(), 0755), 0);
    bug_log_append(string_from_cstr("jjaa01\n"));
    struct stat st;
    ASSERT_EQ(stat(trace.file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir(trace.file().c_str());
}

// The line of a memory fault: the signal, and the builtin running with the
// hint, or that none was.
TEST(FaultLine, NamesTheSignalAndTheBuiltin) {
    std::string long_name(400, 'x');
    struct Case {
        int signal;
        const char* builtin;
        std::string line;
    } cases[] = {
        {SIGSEGV, "refk",
         "vorn: SIGSEGV (segmentation fault) in builtin refk: was an integer used as an address? Such an "
         "address names no memory of the program\n"},
        {SIGBUS, "fgets",
         "vorn: SIGBUS (bus error) in builtin fgets: was an integer used as an address? Such an address "
         "names no memory of the program\n"},
        {SIGSEGV, nullptr, "vorn: SIGSEGV (segmentation fault) outside every builtin\n"},
        {SIGSEGV, long_name.c_str(), ""},
    };
    for (const Case& c : cases) {
        char out[FAIL_SIGNAL_LINE_BYTES];
        std::string line(out, fail_signal_line(c.signal, c.builtin, out));
        if (c.line.empty()) {  // cut at the buffer, still one line
            EXPECT_EQ(line.size(), FAIL_SIGNAL_LINE_BYTES);
            EXPECT_EQ(line.find('\n'), line.size() - 1);
        } else {
            EXPECT_EQ(line, c.line);
        }
    }
}

#ifndef VORN_SANITIZED  // the sanitizer handles memory faults itself
// Reads the byte at address, which names no memory of the test's.
void fail_read_at(uintptr_t address) {
    volatile uintptr_t at = address;
    (void)*reinterpret_cast<volatile const char*>(at);
}

// A fault the host finds writes the line naming the builtin marked running
// (the outer one again once an inner one has returned), then ends the
// process on the same signal; a signal raised on purpose writes nothing.
TEST(FaultLine, HandlerWritesTheLineThenEndsOnTheSignal) {
    ChildOutcome segv = capture_child([] {
        fail_signals_install();
        FailBuiltinRunning outer("load");
        { FailBuiltinRunning inner("refk"); }
        fail_read_at(16);
    });
    EXPECT_EQ(segv.signal, SIGSEGV);
    char line[FAIL_SIGNAL_LINE_BYTES];
    EXPECT_EQ(segv.err, std::string(line, fail_signal_line(SIGSEGV, "load", line)));

    // A page mapped past the end of an empty file: SIGBUS.
    ChildOutcome bus = capture_child([] {
        fail_signals_install();
        std::FILE* file = std::tmpfile();
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(file), 0);
        FailBuiltinRunning running("fgetc");
        if (page != MAP_FAILED) fail_read_at(reinterpret_cast<uintptr_t>(page));
    });
    EXPECT_EQ(bus.signal, SIGBUS);
    EXPECT_EQ(bus.err, std::string(line, fail_signal_line(SIGBUS, "fgetc", line)));

    ChildOutcome raised = capture_child([] {
        fail_signals_install();
        FailBuiltinRunning running("raise");
        std::raise(SIGSEGV);
    });
    EXPECT_EQ(raised.signal, SIGSEGV);
    EXPECT_EQ(raised.err, "");
}
#endif

// The out-of-memory line: what is known of the request and the run's
// stacks in brackets, and the hint of the cause whatever is known.
TEST(MemoryLine, SaysWhatIsKnown) {
    const size_t MIB = size_t(1) << 20;
    struct Case {
        size_t refused, stack;
        bool at_bound;
        FailMemoryCause cause;
        const char* line;
    } cases[] = {
        {0, 0, false, FAIL_MEMORY_HEAP, "vorn: out of memory; the values the run holds fill the memory it may use\n"},
        {98304, 0, false, FAIL_MEMORY_HEAP,
         "vorn: out of memory (98304 bytes refused); the values the run holds fill the memory it may use\n"},
        {0, 24 << 10, false, FAIL_MEMORY_STACK, "vorn: out of memory (run stack of 24 KiB); a recursion may never end\n"},
        {1073741824, 512 * MIB, false, FAIL_MEMORY_STACK,
         "vorn: out of memory (1073741824 bytes refused, run stack of 512 MiB); a recursion may never end\n"},
        {0, 1024 * MIB + 1, true, FAIL_MEMORY_STACK,
         "vorn: out of memory (run stack at its bound of 1024 MiB); a recursion may never end\n"},
        {50000000000000, 8 << 10, false, FAIL_MEMORY_HUGE,
         "vorn: out of memory (50000000000000 bytes refused, run stack of 8 KiB); one value larger than all the memory "
         "the run may use\n"},
        {SIZE_MAX, SIZE_MAX, true, FAIL_MEMORY_HEAP,
         "vorn: out of memory (18446744073709551615 bytes refused, run stack at its bound of 17592186044415 MiB); the "
         "values the run holds fill the memory it may use\n"},
    };
    for (const Case& c : cases) {
        char out[FAIL_MEMORY_LINE_BYTES];
        EXPECT_EQ(std::string(out, fail_memory_line(c.refused, c.stack, c.at_bound, c.cause, out)), c.line);
    }
}

// A refusal while a stack grows is the stack's; otherwise one request of
// the machine's memory or more is a value too large, and any other the
// heap's, unless the stacks count a third of the memory or more.
TEST(MemoryLine, CauseOfARefusal) {
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(pages, 0);
    size_t physical = size_t(pages) * size_t(page);
    size_t limit = fail_memory_limit();
    size_t room = limit != 0 && limit < physical ? limit : physical;
    EXPECT_EQ(fail_memory_cause(0), FAIL_MEMORY_HEAP);  // not known
    EXPECT_EQ(fail_memory_cause(4096), FAIL_MEMORY_HEAP);
    EXPECT_EQ(fail_memory_cause(room - 1), FAIL_MEMORY_HEAP);
    EXPECT_EQ(fail_memory_cause(room), FAIL_MEMORY_HUGE);
    EXPECT_EQ(fail_memory_cause(50000000000000), FAIL_MEMORY_HUGE);  // 46 TB
    fail_run_stack_growing = true;
    EXPECT_EQ(fail_memory_cause(4096), FAIL_MEMORY_STACK);
    EXPECT_EQ(fail_memory_cause(50000000000000), FAIL_MEMORY_STACK);
    fail_run_stack_growing = false;
    size_t held = fail_run_stack_bytes;
    fail_run_stack_bytes = room / 3 - 1;
    EXPECT_EQ(fail_memory_cause(4096), FAIL_MEMORY_HEAP);
    fail_run_stack_bytes = room / 3;
    EXPECT_EQ(fail_memory_cause(4096), FAIL_MEMORY_STACK);
    EXPECT_EQ(fail_memory_cause(room), FAIL_MEMORY_HUGE);
    fail_run_stack_bytes = held;
}

// Running out writes the line alone, with the stacks counted now, and ends
// the process on SIGABRT, as a failed assertion did before.
TEST(MemoryLine, WrittenThenTheProcessAborts) {
    struct Case {
        void (*end)();
        const char* line;
    } cases[] = {
        {[] {
             fail_run_stack_bytes = size_t(3) << 20;
             fail_out_of_memory(4096);
         },
         "vorn: out of memory (4096 bytes refused, run stack of 3 MiB); the values the run holds fill the memory it "
         "may use\n"},
        {[] {
             fail_run_stack_bytes = size_t(3) << 20;
             fail_run_stack_growing = true;
             fail_out_of_memory(size_t(6) << 20);
         },
         "vorn: out of memory (6291456 bytes refused, run stack of 3 MiB); a recursion may never end\n"},
        {[] { fail_stack_bound(size_t(2) << 30); },
         "vorn: out of memory (run stack at its bound of 2048 MiB); a recursion may never end\n"},
    };
    for (const Case& c : cases) {
        ChildOutcome child = capture_child(c.end);
        EXPECT_EQ(child.signal, SIGABRT);
        EXPECT_EQ(child.err, c.line);
        EXPECT_EQ(child.out, "");
    }
}

TEST(TraceFileDeath, MessageMustEndWithNewline) {
    EXPECT_DEATH(bug_log_append(string_make_empty()), "ASSERTION FAILED:fail:[0-9]+\n");
}

}  // namespace
