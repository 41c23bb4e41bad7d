// Internal failure reports, the trace file and the memory fault line.
#include "fail.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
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

// Appends the C string text to the line at out[*n], cut at
// FAIL_SIGNAL_LINE_BYTES; async-signal-safe.
static void fail_line_put(char* out, size_t* n, const char* text) {
    while (*text && *n < FAIL_SIGNAL_LINE_BYTES) out[(*n)++] = *text++;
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
