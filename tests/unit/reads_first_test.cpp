// Arguments that only read, taken before an earlier argument that writes the
// value they read (a cork nested in a cork whose later arguments look at
// the array it writes): each program runs on the term machine and compiled,
// and must give the same report, value and effects in the same order,
// whether the reads were taken first or not.
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "guard.h"
#include "report.h"
#include "run.h"

namespace {

EVAL_SUITE(ReadsFirst);

struct Outcome {
    std::string kind, say, value;
    std::vector<std::string> ticks;
};

Outcome run_on(const std::string& program, RunEngine engine) {
    eval_define(program);
    Outcome o;
    Report r = run_main(0, engine);
    o.kind = string_to_std(r.kind);
    o.say = string_to_std(r.say);
    report_release(r);
    if (o.kind == "check") o.value = eval_print(run_result());
    o.ticks = eval_tick_log();
    return o;
}

TEST_F(ReadsFirst, ValuesAndEffectsAsOnTheTermMachine) {
    const char* const programs[] = {
        // Two slots swapped: the inner cork writes the array the outer
        // one's value reads.
        "a\\v{cray/1/2/3}w{cork (cork v 0 (look v 2)) 2 (look v 0)}(look w 0)*10+look w 2",
        // The array read again after: nothing is taken first.
        "a\\v{cray/1/2/3}w{cork (cork v 0 (look v 2)) 2 (look v 0)}(look v 0)*100+(look w 0)*10+look w 2",
        // A byte string, its length read by rank, reals added.
        "a\\s{init [abc]}t{cork (cork s 0 (look s 2)) 2 (look s 0)}(look t 0)*1000+rank(cork (cork s 1 0) 0 (rank s))",
        "a\\v{cray/(real [1.5])/(real [2])}w{cork (cork v 0 (look(v,0)+look(v,1))) 1 (look(v,0)*look(v,1))}"
        "lisp(look w 0)+lisp(look w 1)",
        // Effects in the earlier argument and around the reads.
        "a\\v{cray/1/2}w{cork (cork v 0 (tick 5)) 1 (look v 0)}(look w 0)*10+look w 1",
        "a\\v{cray/1/2}w{cork (cork v 0 (tick 5)) 1 (tick (look v 0))}(look w 0)*10+look w 1",
        "a\\v{cray/1/2}w{cork (boom 1) 1 (look v 0)}0",
        // A function called on the written array and an old slot; three
        // deep; a stored constant and an empty slot read.
        "a\\v{cray/1/2/3}ff (cork v 0 9) (look v 0),ff\\a\\x\\(look a 0)*10+x",
        "a\\v{cray/1/2/3}w{cork (cork (cork v 0 (look v 1)) 1 (look v 2)) 2 (look v 0)}(look w 0)*100+(look w 1)*10+look w 2",
        "a\\v{cray/1/2}x{cc}w{cork (cork v 0 9) 1 (look(v,0)+cc)}look w 1,cc\\tick 3",
        "a\\v{cray 2}w{cork (cork v 0 7) 1 (look v 0)}lisp w",
        // In a loop: a swap a step, on an array the loop alone holds.
        "a\\v{cray/1/2/3/4/5}w{turn v 0 4}(look w 0)*10+look w 4,"
        "turn\\v\\i\\j\\j<i+1?v?turn (cork (cork v i (look v j)) j (look v i)) (i+1) (j-1)",
    };
    for (const char* program : programs) {
        eval_define(program);
        EXPECT_TRUE(guard_run_may_compile()) << program;
        Outcome term = run_on(program, RunEngine::TERM_MACHINE);
        Outcome best = run_on(program, RunEngine::BEST);
        EXPECT_EQ(best.kind, term.kind) << program;
        EXPECT_EQ(best.say, term.say) << program;
        EXPECT_EQ(best.value, term.value) << program;
        EXPECT_EQ(best.ticks, term.ticks) << program;
    }
}

}  // namespace
