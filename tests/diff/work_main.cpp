// vorn_work: runs programs one after another, each in a child forked from
// this process, for the differential test to count their instructions
// under valgrind's callgrind. The children share what valgrind translated
// before, and valgrind starts once, so a program costs its own run rather
// than a whole valgrind start-up.
//
//   vorn_work (vorn|term):PROGRAM...
//
// Runs each PROGRAM on the engine named before it (vorn's own choice or the
// term machine), with output thrown away, and prints one line for each:
// the child's process id, then its exit status (the signal plus 128 when
// one ended it). Built with the tests only and never installed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entry.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorn_work (vorn|term):PROGRAM...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const char* colon = std::strchr(argv[i], ':');
        RunEngine engine = RunEngine::BEST;
        if (colon != nullptr && size_t(colon - argv[i]) == 4 && std::strncmp(argv[i], "term", 4) == 0)
            engine = RunEngine::TERM_MACHINE;
        else if (colon == nullptr || size_t(colon - argv[i]) != 4 || std::strncmp(argv[i], "vorn", 4) != 0) {
            std::fprintf(stderr, "vorn_work: %s names no engine\n", argv[i]);
            return 2;
        }
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            char* child_argv[] = {argv[0], const_cast<char*>(colon + 1), nullptr};
            int code = entry_main(2, child_argv, engine);
            std::fflush(nullptr);
            _exit(code);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return 1;
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::printf("%d %d\n", int(pid), code);
    }
    return 0;
}
