// The engine guard: a program naming any builtin that shows how terms are
// held stays on the term machine; other programs may be compiled.
#include "compile.h"
#include "eval_fixture.h"
#include "guard.h"
#include "report.h"
#include "run.h"
#include "registry.h"
#include "tables.h"

namespace {

EVAL_SUITE(GuardTest);

const char* const REVEALING[] = {
    "leak", "bond", "raws", "tern", "copy", "cmpr",
    "redh", "redi", "redj", "redk", "redl", "redm", "redn", "redo",
    "remh", "remi", "remj", "remk", "reml", "remm", "remn", "remo",
    "load", "road",
};

// The builtins that change a value in place by its count, and those that
// answer addresses inside a text: both engines hand them the same nodes
// with the same holders.
const char* const COMPILED[] = {
    "cork", "recl", "recm", "recn", "reco", "rell", "relm", "reln", "relo",
    "strchr", "strrchr", "strstr", "strpbrk", "strtol", "strtoul", "strtod",
};

// Defines program, runs it to its end and gives what the run compiled and
// handed to the term machine.
CompileCounts run_counted(const char* program) {
    eval_define(program);
    CompileCounts counts;
    Report r = run_main(0, RunEngine::BEST, &counts);
    EXPECT_EQ(string_to_std(r.kind), "check") << program;
    report_release(r);
    return counts;
}

TEST_F(GuardTest, PlainProgramMayCompile) {
    eval_define("a\\fn 3,fn\\n\\n<2?n?fn(n+01)+plus n 1");
    EXPECT_TRUE(guard_run_may_compile());
}

TEST_F(GuardTest, EachRevealingNameInADefinitionKeepsTheTermMachine) {
    for (const char* name : REVEALING) {
        eval_define(std::string("a\\fn 3,fn\\n\\gg(") + name + "),gg\\x\\0");
        EXPECT_FALSE(guard_run_may_compile()) << name;
    }
}

TEST_F(GuardTest, EachRevealingNameInTheMainExpressionKeepsTheTermMachine) {
    for (const char* name : REVEALING) {
        eval_define(std::string("a\\K 0 ") + name);
        EXPECT_FALSE(guard_run_may_compile()) << name;
    }
}

TEST_F(GuardTest, ARedefinedPreludeNameIsReadToo) {
    eval_define("a\\0,P\\a\\leak a");
    EXPECT_FALSE(guard_run_may_compile());
}

// The checker puts a line mark's value in its place before the run: the
// guard reads the program as written, marks included. A run kept on the
// term machine counts as one handoff.
TEST_F(GuardTest, ANameOnlyALineMarkHoldsKeepsTheTermMachine) {
    struct Case {
        const char* program;
        u64 handoffs;
    } cases[] = {
        {"a\\0,cz\\`(leak ca),ca\\J 1 K", 1},
        {"a\\0,cz\\`(load [5])", 1},
        {"a\\0,cz\\`(plus 2 3)", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(run_counted(c.program).handoffs, c.handoffs) << c.program;
}

// A parameter or let named like a member is a local: the checker gives it
// a letter before the run, so within its scope it is no name. A free
// occurrence counts: beside the scope, in a brace's own value (outside the
// scope of its name), another member, another definition, a line mark.
TEST_F(GuardTest, OnlyAFreeOccurrenceOfAMemberCounts) {
    struct Case {
        const char* program;
        bool may_compile;
    } cases[] = {
        {"a\\sum 0 3,sum\\acc\\copy\\(copy=0)?acc?(sum (acc+copy) (copy-1))", true},
        {"a\\inc 3,inc\\n\\x{n}leak{n+1}leak", true},
        {"a\\ff 1,ff\\load\\x\\load+x", true},
        {"a\\ff 1,ff\\x\\(bond tern){V x x}bond+tern", true},
        {"a\\ff 1,ff\\x\\K (copy\\leak\\copy+leak) x", true},
        {"a\\0,P\\cmpr\\cmpr", true},
        {"a\\ff 1,ff\\x\\K ((copy\\copy) x) (copy x)", false},
        {"a\\ff 1,ff\\x\\leak{leak x}leak", false},
        {"a\\ff 1,ff\\x\\(bond x){V x x}tern bond", false},
        {"a\\ff 1,ff\\copy\\leak copy", false},
        {"a\\ff 1,ff\\copy\\gg copy,gg\\x\\copy x 0", false},
        {"a\\0,ff\\leak\\leak,cz\\`(leak 1)", false},
    };
    for (const Case& c : cases) {
        eval_define(c.program);
        EXPECT_EQ(guard_run_may_compile(), c.may_compile) << c.program;
    }
}

// The loops of locals so named run compiled whole; the builtin named free
// keeps the run, locals of its name included, on the term machine.
TEST_F(GuardTest, LoopsOfLocalsNamedLikeMembersHandNothingOff) {
    struct Case {
        const char* program;
        u64 handoffs;
    } cases[] = {
        {"a\\sum 0 3000,sum\\acc\\copy\\(copy=0)?(acc%256)?(sum (acc+copy) (copy-1))", 0},
        {"a\\inc 41,inc\\n\\x{n}leak{n+1}leak", 0},
        {"a\\K (sum 0 3000) copy,sum\\acc\\copy\\(copy=0)?(acc%256)?(sum (acc+copy) (copy-1))", 1},
    };
    for (const Case& c : cases) {
        CompileCounts counts = run_counted(c.program);
        EXPECT_EQ(counts.handoffs, c.handoffs) << c.program;
        EXPECT_EQ(counts.guarded, c.handoffs == 1) << c.program;
    }
}

TEST_F(GuardTest, ALoadedTextKeepsTheTermMachineWhateverItHolds) {
    eval_define("a\\load [f\\x\\x] 0");
    EXPECT_FALSE(guard_run_may_compile());
}

TEST_F(GuardTest, DataTextsAndLongerNamesAreNotNames) {
    eval_define("a\\fn [leak] (post 0 0) leaky,leaky\\0,fn\\x\\y\\z\\0");
    EXPECT_TRUE(guard_run_may_compile());
}

TEST_F(GuardTest, EveryMemberIsABuiltinOfTheRegistry) {
    for (const char* name : REVEALING) {
        EXPECT_TRUE(guard_name_reveals_nodes(name)) << name;
        EXPECT_NE(builtin_registry().find(string_from_cstr(name)), builtin_registry().end()) << name;
    }
    for (const char* name : COMPILED) {
        EXPECT_FALSE(guard_name_reveals_nodes(name)) << name;
        eval_define(std::string("a\\K 0 ") + name);
        EXPECT_TRUE(guard_run_may_compile()) << name;
    }
    EXPECT_FALSE(guard_name_reveals_nodes("plus"));
    EXPECT_FALSE(guard_name_reveals_nodes("same"));
    EXPECT_FALSE(guard_name_reveals_nodes("rech"));
    EXPECT_FALSE(guard_name_reveals_nodes("refo"));
}

}  // namespace
