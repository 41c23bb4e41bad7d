// vorn_count: the interpreter as vorn runs a program, that also writes four
// lines to standard error when the run ends: "blocks N", the pieces of code
// a compiled run made, "code N", their instructions, "by design N", the
// handoffs the language's rules put on the term machine, then "handoffs
// N", the terms it handed to the term machine (eval/compile.h), or 1 for a
// run the guard kept there whole.
// Before them, "code bound reached" when the run compiled all the code its
// text allows and handed the rest to the machine, or "guarded" when the
// program names a builtin that keeps it on the term machine.
// Built with the tests only and never installed; the idiom corpus's runner
// (bench/idioms/run) reads the last line. A program that ends through the
// builtin exit ends before it, and writes no such line.
#include <cinttypes>
#include <cstdio>

#include "compile.h"
#include "entry.h"

int main(int argc, char** argv) {
    CompileCounts counts;
    int code = entry_main(argc, argv, RunEngine::BEST, &counts);
    std::fflush(stdout);  // the program's output comes before the line
    if (counts.bounded) std::fprintf(stderr, "code bound reached\n");
    if (counts.guarded) std::fprintf(stderr, "guarded\n");
    std::fprintf(stderr, "blocks %" PRIu64 "\n", uint64_t(counts.blocks));
    std::fprintf(stderr, "code %" PRIu64 "\n", uint64_t(counts.code));
    std::fprintf(stderr, "by design %" PRIu64 "\n", uint64_t(counts.by_design));
    std::fprintf(stderr, "handoffs %" PRIu64 "\n", uint64_t(counts.handoffs));
    return code;
}
