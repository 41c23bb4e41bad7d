// Internal failure reports, the trace file, the memory fault line and the
// out-of-memory line.
#include "fail.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errno_guard.h"

void redv_fail(RtString word) {
    out_stream << "REDVFAIL: " << std::move(word) << "\n";
    assert_fail(__FILE__, __LINE__);
}

// Where both.bug is written; only tests move it.
static const char* bug_log_folder = BUG_LOG_FOLDER;

void bug_log_set_folder(const char* folder) { bug_log_folder = folder; }

void bug_log_append(RtString message) {
    ErrnoGuard keep;  // a trace line is not a failure of the program's
    std::string path = std::string(bug_log_folder) + "/both.bug";
    mkdir(bug_log_folder, 0777);  // almost always exists: refused, and that is ignored
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd >= 0) {
        const u8* bytes = string_bytes(message);
        i64 rest = string_length(message);
        while (rest > 0) {
            ssize_t n = write(fd, bytes, size_t(rest));
            if (n > 0) {
                bytes += n;
                rest -= n;
            } else if (!(n < 0 && errno == EINTR)) {
                break;  // a trace line is not worth stopping or looping for
            }
        }
        close(fd);
    }
    i64 length = string_length(message);
    VORN_ASSERT(length > 0 && string_bytes(message)[length - 1] == '\n');
}

std::atomic<const char*> fail_running_builtin{nullptr};

// Appends the C string text to the line at out[*n], cut at room bytes;
// async-signal-safe.
static void fail_line_put(char* out, size_t* n, const char* text, size_t room = FAIL_SIGNAL_LINE_BYTES) {
    while (*text && *n < room) out[(*n)++] = *text++;
}

size_t fail_signal_line(int signal, const char* builtin, char* out) {
    size_t n = 0;
    fail_line_put(out, &n, "vorn: ");
    fail_line_put(out, &n, signal == SIGBUS ? "SIGBUS (bus error)" : "SIGSEGV (segmentation fault)");
    if (builtin) {
        fail_line_put(out, &n, " in builtin ");
        fail_line_put(out, &n, builtin);
        fail_line_put(out, &n, ": was an integer used as an address? Such an address names no memory of the program\n");
    } else {
        fail_line_put(out, &n, " outside every builtin\n");
    }
    if (n == FAIL_SIGNAL_LINE_BYTES) out[n - 1] = '\n';
    return n;
}

// Writes the line for a fault the host found (not a signal some process,
// the program's own raise among them, sent) and returns; the handler was
// reset to the default on entry, so the signal raised again ends the process
// once the handler is left.
[[maybe_unused]] static void fail_on_fault(int signal, siginfo_t* info, void*) {
    if (info->si_code > 0) {
        char line[FAIL_SIGNAL_LINE_BYTES];
        size_t n = fail_signal_line(signal, fail_running_builtin.load(std::memory_order_relaxed), line);
        ssize_t ignored = write(2, line, n);  // nothing better to do if it fails
        (void)ignored;
    }
    raise(signal);
}

void fail_signals_install() {
#ifndef VORN_SANITIZED  // the sanitizer's own report names the fault
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = fail_on_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
#endif
}

size_t fail_run_stack_bytes = 0;

bool fail_run_stack_growing = false;

size_t fail_memory_limit() {
    size_t least = 0;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit;
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        size_t bytes = size_t(limit.rlim_cur);
        if (least == 0 || bytes < least) least = bytes;
    }
    return least;
}

FailMemoryCause fail_memory_cause(size_t refused) {
    if (fail_run_stack_growing) return FAIL_MEMORY_STACK;
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    size_t room = pages > 0 && page > 0 ? size_t(pages) * size_t(page) : SIZE_MAX;
    size_t limit = fail_memory_limit();
    if (limit != 0 && limit < room) room = limit;
    if (refused != 0 && refused >= room) return FAIL_MEMORY_HUGE;
    // The stacks hold most of it: a recursion (one that builds a list ahead
    // of its calls, say) took it, whatever asked last.
    return fail_run_stack_bytes >= room / 3 ? FAIL_MEMORY_STACK : FAIL_MEMORY_HEAP;
}

// Appends value in decimal to the line at out[*n], cut at room.
static void fail_line_put_number(char* out, size_t* n, size_t value, size_t room) {
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0 && *n < room) out[(*n)++] = digits[--count];
}

// Appends a stack's size: whole MiB, or whole KiB below one MiB.
static void fail_line_put_size(char* out, size_t* n, size_t bytes, size_t room) {
    bool mebibytes = bytes >= (size_t(1) << 20);
    fail_line_put_number(out, n, mebibytes ? bytes >> 20 : bytes >> 10, room);
    fail_line_put(out, n, mebibytes ? " MiB" : " KiB", room);
}

// The hint that ends the out-of-memory line, by its cause.
static const char* fail_memory_hint(FailMemoryCause cause) {
    switch (cause) {
        case FAIL_MEMORY_STACK:
            return "; a recursion may never end\n";
        case FAIL_MEMORY_HEAP:
            break;
        case FAIL_MEMORY_HUGE:
            return "; one value larger than all the memory the run may use\n";
    }
    return "; the values the run holds fill the memory it may use\n";
}

size_t fail_memory_line(size_t refused, size_t stack_bytes, bool at_bound, FailMemoryCause cause, char* out) {
    constexpr size_t ROOM = FAIL_MEMORY_LINE_BYTES;
    size_t n = 0;
    fail_line_put(out, &n, "vorn: out of memory", ROOM);
    if (refused != 0 || stack_bytes != 0) fail_line_put(out, &n, " (", ROOM);
    if (refused != 0) {
        fail_line_put_number(out, &n, refused, ROOM);
        fail_line_put(out, &n, " bytes refused", ROOM);
        if (stack_bytes != 0) fail_line_put(out, &n, ", ", ROOM);
    }
    if (stack_bytes != 0) {
        fail_line_put(out, &n, at_bound ? "run stack at its bound of " : "run stack of ", ROOM);
        fail_line_put_size(out, &n, stack_bytes, ROOM);
    }
    if (refused != 0 || stack_bytes != 0) fail_line_put(out, &n, ")", ROOM);
    fail_line_put(out, &n, fail_memory_hint(cause), ROOM);
    if (n == ROOM) out[n - 1] = '\n';
    return n;
}

// Writes the line and ends the process on SIGABRT, without a core file (a
// run that filled memory would leave one as large).
[[noreturn]] static void fail_memory_end(size_t refused, size_t stack_bytes, bool at_bound, FailMemoryCause cause) {
    char line[FAIL_MEMORY_LINE_BYTES];
    size_t n = fail_memory_line(refused, stack_bytes, at_bound, cause, line);
    ssize_t ignored = write(2, line, n);  // nothing better to do if it fails
    (void)ignored;
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::abort();
}

void fail_out_of_memory(size_t refused) {
    fail_memory_end(refused, fail_run_stack_bytes, false, fail_memory_cause(refused));
}

void fail_stack_bound(size_t bound) { fail_memory_end(0, bound, true, FAIL_MEMORY_STACK); }
