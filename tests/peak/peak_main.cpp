// vorn_peak: the peak memory of the compiled evaluator against the term
// machine's. For each program it runs vorn and vorn_term (output thrown
// away), reads each run's peak resident size from the kernel, and fails
// when vorn's passes the term machine's by more than a tenth (plus a
// little for the compiler's own code and tables). Built with the tests
// only and never installed.
//
//   vorn_peak VORN VORN_TERM PROGRAM...
//   vorn_peak --runaway VORN VORN_TERM PROGRAM...
//                                     the same for runaways: each run must
//                                     end on SIGABRT (a recursion that meets
//                                     the bound), its peak taken there
//   vorn_peak --one BINARY PROGRAM    prints the run's peak in KiB (-1 when
//                                     it did not end normally)
//   vorn_peak --one-any BINARY PROGRAM   the same however the run ended (on
//                                        a signal too)
//   vorn_peak --write SHAPE*N         prints the program SHAPE*N
//
// A PROGRAM written SHAPE*N is a body too long to keep in the tree, which
// vorn_peak writes to a temporary file itself: N pieces of one shape (see
// SHAPES), such as choices*100000.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A long body: head, then piece i for i = 0 .. N-1 (each %d, if any, the
// number i), then middle, then close N times.
struct Shape {
    const char* name;
    const char* head;
    const char* piece;
    const char* middle;
    const char* close;
};

const Shape SHAPES[] = {
    {"puts", "a\\", "x{puts [a]}", "0", ""},                  // statements
    {"rank", "a\\", "x{rank (init [a])}", "0", ""},           // statements of two calls
    {"choices", "k\\", "(k<0)?1?(", "0", ")"},                // choices nested in the else arm
    {"cases", "k\\", "(k=%d)?%d?(", "0", ")"},                // a switch of one case a number
    {"called", "a\\x{mk 0}0,\nmk\\u\\", "x{puts(init [e0])}", "0", ""},  // statements of a global called once
};

// The text of SHAPE*N, or false when spec names no shape.
bool shape_text(const char* spec, std::string* text) {
    const char* star = std::strchr(spec, '*');
    if (star == nullptr) return false;
    long n = std::strtol(star + 1, nullptr, 10);
    for (const Shape& shape : SHAPES) {
        if (std::strlen(shape.name) != size_t(star - spec) || std::strncmp(shape.name, spec, size_t(star - spec)) != 0)
            continue;
        *text = shape.head;
        char piece[64];
        for (long i = 0; i < n; ++i) {
            std::snprintf(piece, sizeof piece, shape.piece, i, i);
            *text += piece;
        }
        *text += shape.middle;
        for (long i = 0; i < n; ++i) *text += shape.close;
        *text += "\n";
        return true;
    }
    return false;
}

// A program to run: a file of the tree, or SHAPE*N written to a temporary
// file, removed when done.
class Program {
public:
    explicit Program(const char* arg) : path_(arg) {
        std::string text;
        if (!shape_text(arg, &text)) return;
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/vorn_peak_XXXXXX";
        int fd = mkstemp(path_.data());
        if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) path_ = "/nonexistent";
        if (fd >= 0) close(fd);
        written_ = fd >= 0;
    }
    ~Program() {
        if (written_) unlink(path_.c_str());
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
    bool written_ = false;
};

// What the compiler's code and tables may add to any run, in KiB.
constexpr long FIXED_ALLOWANCE_KB = 512;

// How a run must end for its peak to count.
enum class End { NORMAL, ANY, ABORT };

// The peak resident size of `binary program` in KiB, or -1 when it could
// not be run or did not end as end asks.
long peak_of(const char* binary, const char* program, End end = End::NORMAL) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execl(binary, binary, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return -1;
    if (end == End::NORMAL && !WIFEXITED(status)) return -1;
    if (end == End::ABORT && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "--one") == 0 || std::strcmp(argv[1], "--one-any") == 0)) {
        Program program(argv[3]);
        std::printf("%ld\n", peak_of(argv[2], program.path(), argv[1][5] == '-' ? End::ANY : End::NORMAL));
        return 0;
    }
    std::string text;
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0 && shape_text(argv[2], &text)) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    End end = End::NORMAL;
    if (argc >= 2 && std::strcmp(argv[1], "--runaway") == 0) {
        end = End::ABORT;
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: vorn_peak [--runaway] VORN VORN_TERM PROGRAM... | vorn_peak --one[-any] BINARY PROGRAM | "
                     "vorn_peak --write SHAPE*N\n");
        return 2;
    }
    int failed = 0;
    for (int i = 3; i < argc; ++i) {
        Program program(argv[i]);
        long best = peak_of(argv[1], program.path(), end);
        long term = peak_of(argv[2], program.path(), end);
        bool ok = best >= 0 && term >= 0 && best <= term + term / 10 + FIXED_ALLOWANCE_KB;
        std::printf("%-4s %s: vorn %ld KiB, term machine %ld KiB\n", ok ? "ok" : "FAIL", argv[i], best, term);
        failed += !ok;
    }
    return failed == 0 ? 0 : 1;
}
