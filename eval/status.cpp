// Exit codes and the run thread.
#include "status.h"

#include <pthread.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errno_guard.h"
#include "stack.h"
#include "streams.h"

int status_exit_code(uint32_t status) {
    if (status == 0) return 0;
    uint32_t low = status & 0xFFu;
    return low == 0 ? 128 : int(low);  // a zero low byte would read as success
}

// Writes the line that says what of stream (named what) was lost, and why.
static void status_stream_lost(const char* what, int error) {
    char line[256];
    int n = std::snprintf(line, sizeof line, "vorn: cannot write %s at the end of the run: %s\n", what,
                          std::strerror(error));
    ssize_t ignored = write(2, line, size_t(std::min(n, int(sizeof line) - 1)));  // nothing better to do if it fails
    (void)ignored;
}

// How the line names stream.
static const char* status_stream_name(FILE* stream) {
    if (stream == stdout) return "standard output";
    if (stream == stderr) return "standard error";
    return "a stream the program opened";
}

// True when nothing written to kept's stream was lost; false, after the line
// that names it, when a write failed during the run (and the program did not
// clear the stream after it) or in the flush at the end (stream_flush_kept).
static bool status_kept_whole(const StreamKept& kept) {
    if (kept.lost == 0) return true;
    status_stream_lost(status_stream_name(kept.stream), kept.lost);
    __fpurge(kept.stream);  // lost and said so: not again with the others
    return false;
}

// Flushes every stream the run does not keep (none the program can open);
// false, after the line, when that fails for another reason than a closed
// pipe.
static bool status_others_flushed() {
    errno = 0;
    if (std::fflush(nullptr) == 0 || errno == EPIPE) return true;
    status_stream_lost("a stream the program opened", errno);
    return false;
}

int status_end_flushed(int code) {
    stream_flush_kept();
    bool written = true;
    for (const StreamKept& kept : stream_kept()) written = status_kept_whole(kept) && written;
    written = status_others_flushed() && written;
    return !written && code == 0 ? 1 : code;
}

namespace {

struct ThreadCall {
    uint32_t (*body)(void*);
    void* arg;
    uint32_t result;
};

void* thread_call_run(void* raw) {
    auto* call = static_cast<ThreadCall*>(raw);
    call->result = call->body(call->arg);
    return nullptr;
}

// A run thread's stack, mapped here rather than by the thread library: the
// library keeps the stack of a thread it failed to start in its cache, where
// it holds address space the heap then cannot have.
struct ThreadStack {
    void* mapping = nullptr;
    size_t mapped = 0;
};

// Maps stack_bytes of stack above one guard page; false when refused.
bool status_stack_map(ThreadStack& stack, size_t stack_bytes) {
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t bytes = (stack_bytes + page - 1) / page * page + page;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return false;
    mprotect(mapping, page, PROT_NONE);  // the guard; a stack without one still serves
    stack.mapping = mapping;
    stack.mapped = bytes;
    return true;
}

void status_stack_unmap(ThreadStack& stack) {
    munmap(stack.mapping, stack.mapped);
}

// Starts call on a new thread on a stack of stack_bytes mapped into stack;
// false when refused, with nothing left mapped. A refused start leaves errno
// as it was.
bool status_thread_start(pthread_t& thread, ThreadStack& stack, size_t stack_bytes, ThreadCall& call) {
    ErrnoGuard keep;
    if (!status_stack_map(stack, stack_bytes)) return false;
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    pthread_attr_t attr;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        started = pthread_attr_setstack(&attr, static_cast<char*>(stack.mapping) + page, stack.mapped - page) == 0 &&
                  pthread_create(&thread, &attr, thread_call_run, &call) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) status_stack_unmap(stack);
    return started;
}

}  // namespace

uint32_t status_run_on_thread(size_t stack_bytes, size_t min_bytes, uint32_t (*body)(void*), void* arg) {
    ThreadCall call{body, arg, 0};
    pthread_t thread;
    for (size_t bytes = stack_bytes; bytes >= min_bytes && bytes > 0; bytes /= 2) {
        ThreadStack stack;
        if (status_thread_start(thread, stack, bytes, call)) {
            pthread_join(thread, nullptr);
            status_stack_unmap(stack);
            return call.result;
        }
    }
    stack_claim(stack_bytes);  // the same room a thread would have had
    return body(arg);
}
