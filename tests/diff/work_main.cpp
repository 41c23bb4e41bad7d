// vorn_work: runs programs one after another, each in a child forked from
// this process, for the differential test to count their instructions
// under valgrind. valgrind then starts once for all of them, not once a
// program; each child's count is in the log valgrind writes for its id.
//
//   vorn_work (vorn|term):PROGRAM...
//
// Runs each PROGRAM on the engine named before it: vorn's own choice, as
// vorn runs it, or the term machine, as vorn_term does; with standard input
// and output on /dev/null. Prints a line for each: the child's process id,
// then its exit status (128 plus the signal when one ended it). Built with
// the tests only and never installed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "entry.h"

namespace {

// One run asked for: the engine and the program file.
struct WorkRun {
    RunEngine engine;
    const char* program;
};

// Reads "vorn:PROGRAM" or "term:PROGRAM"; false for anything else.
bool work_run_parse(const char* arg, WorkRun* run) {
    if (std::strncmp(arg, "vorn:", 5) == 0) {
        *run = {RunEngine::BEST, arg + 5};
        return true;
    }
    if (std::strncmp(arg, "term:", 5) == 0) {
        *run = {RunEngine::TERM_MACHINE, arg + 5};
        return true;
    }
    return false;
}

// The child's side: the run as a vorn process would make it, then its end.
[[noreturn]] void work_child(const WorkRun& run, char* self) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    char* argv[] = {self, const_cast<char*>(run.program), nullptr};
    int code = entry_main(2, argv, run.engine);
    std::fflush(nullptr);
    _exit(code);
}

// Runs one program in a child and prints its line; false when no child
// could be had.
bool work_run(const WorkRun& run, char* self) {
    std::fflush(stdout);  // the child must not write this process's lines again
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) work_child(run, self);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%d %d\n", int(pid), code);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorn_work (vorn|term):PROGRAM...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        WorkRun run{};
        if (!work_run_parse(argv[i], &run)) {
            std::fprintf(stderr, "vorn_work: %s names no engine (vorn: or term:)\n", argv[i]);
            return 2;
        }
        if (!work_run(run, argv[0])) return 1;
    }
    return 0;
}
