// The compiled evaluator against the term machine: each program runs on
// both engines and must give the same report, value and effects (the tick
// log). The programs pick the places where compiled code meets the machine:
// aborts inside code and inside fallbacks, values that are not small
// integers in the fused operations, choices on values that are no truth,
// redefined prelude names, and recursion deeper than a C stack could take.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compile.h"
#include "eval_fixture.h"
#include "guard.h"
#include "integer.h"
#include "machine.h"
#include "report.h"
#include "run.h"
#include "tables.h"
#include "s.h"

namespace {

EVAL_SUITE(CompileTest);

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

// The program runs compiled, with the machine's report, value and effects.
void expect_as_on_term_machine(const char* program) {
    eval_define(program);
    EXPECT_TRUE(guard_run_may_compile()) << program;
    Outcome term = run_on(program, RunEngine::TERM_MACHINE);
    Outcome best = run_on(program, RunEngine::BEST);
    EXPECT_EQ(best.kind, term.kind) << program;
    EXPECT_EQ(best.say, term.say) << program;
    EXPECT_EQ(best.value, term.value) << program;
    EXPECT_EQ(best.ticks, term.ticks) << program;
}

// Runs program's main on 0 on the term machine, then as compiled code:
// the compiled value must be the machine's and no term handed to it. A
// code_limit other than 0 bounds the instructions the run may compile in
// place of the text's own bound. The compiled run's counts.
CompileCounts run_compiled_as_machine(const std::string& program, u64 code_limit = 0) {
    eval_load(program);
    std::string expected = eval_print(machine_evaluate(node_make_app(eval_def(""), integer_make_leaf(0))));
    eval_load(program);
    CompileCounts counts;
    counts.code_limit = code_limit;
    NodeRef value = compile_evaluate_main(run_result(), integer_make_leaf(0), &counts);
    EXPECT_EQ(eval_print(value), expected) << program;
    EXPECT_EQ(counts.handoffs, 0u) << program;
    EXPECT_FALSE(counts.bounded) << program;
    return counts;
}

const char* const PROGRAMS[] = {
    // Calls, arithmetic, choices, tail calls.
    "a\\fib 15,fib\\n\\n<2?n?fib(n+01)+fib(n+02)",
    "a\\loop 0 0,loop\\i\\s\\i<1000?loop(i+1)(s+i)?s",
    // Deep recursion, not in tail position.
    "a\\count 1000000,count\\n\\n<1?0?1+count(n-1)",
    // Effects and their order: arguments left to right, branches not taken.
    "a\\ff (tick 1) (tick 2) + gg 3,ff\\x\\y\\x+y,gg\\n\\n<1?tick 9?tick n+gg(n-1)",
    "a\\ff 3,ff\\n\\n<1?(K 3 (tick 7))?(ff (n-1))",
    // Results beyond small integers, and other kinds in fused operations.
    "a\\fac 30 1 % 1000,fac\\n\\p\\n<2?p?fac(n-1)(p*n)",
    "a\\ff 999999999999999999 3,ff\\x\\n\\n<1?(x % 7)?ff(x+x)(n-1)",
    "a\\ff [ab] 3,ff\\x\\n\\n<1?(rank x)?ff(x+[c])(n-1)",
    "a\\ff (1/3) 3,ff\\x\\n\\n<1?(x*3)?ff (x+x) (n-1)",
    "a\\ff Z 3,ff\\x\\n\\n<1?(x+1)?ff x (n-1)",
    // Division and remainder on every pair of signs, by zero, and on numbers
    // past the small ones.
    "a\\go 0 0,go\\s\\i\\i>9?s?go(s*7+nth(i,17)/nth(i,5)*3+nth(i,17)%nth(i,5)+nth(i,100000000000000000)/nth(i,3))(i+1),"
    "nth\\i\\x\\i=0?x;i=1?~x;i=2?x*2;i=3?~x*3;i=4?1;i=5?~1;i=6?x;i=7?0-x;x",
    "a\\ff 7 3,ff\\x\\n\\n<1?(x/0)+(x%0)?ff(~x/2+x%~3)(n-1)",
    // Choices on values that are no truth, or truths of other kinds.
    "a\\ff [ab] 3,ff\\x\\y\\x<y?1?2",
    "a\\ff 0.5,ff\\x\\x<1?1?2",
    "a\\ff [ab] [ac],ff\\x\\y\\x<y?1?2",
    // Truth values as values; identity of void values.
    "a\\ff 1 2,ff\\x\\y\\((x<y)=(x<y))?1?2",
    "a\\ff (1<2),ff\\x\\same x x?1?2",
    "a\\ff 1 1,ff\\x\\y\\(x=y)?(x#y)?5",
    // Aborts: an undefined name, a raised report, a cycle, in code and in
    // arguments.
    "a\\ff 3,ff\\n\\n<2?nope n?ff(n-1)+1",
    "a\\ff 3,ff\\n\\n<2?(boom n)?tick n+ff(n-1)",
    "a\\ff (tick 1) (boom 2) (tick 3),ff\\x\\y\\z\\0",
    "a\\ff 3 + cc,ff\\n\\n,cc\\cc+1",
    // Constants: computed once, on first use, then read; one whose value is
    // a function; one that is pending while it is computed.
    "a\\ff 5,ff\\n\\n<1?cc?cc+ff(n-1),cc\\tick 7+1",
    "a\\ff 3,ff\\n\\n<1?0?inc n+ff(n-1),inc\\plus 1",
    "a\\ff 2,ff\\n\\n<1?dd?ff(n-1),dd\\ff 0+1",
    "a\\ff 3,ff\\n\\n<1?dd?ff(n-1),dd\\ff 2",
    // Values that are no integer: the range report prints them.
    "a\\ff 3,ff\\n\\gg n,gg\\x\\y\\x",
    "a\\ff 3 K,ff\\n\\l\\n<1?l?ff(n-1)(J n l)",
    "a\\ff 3,ff\\n\\J (tick 1) (n+1) (x\\y\\x)",
    // Tail calls handing on a local once, twice, or with a later use.
    "a\\gg 3 (J 1 K),gg\\n\\l\\n<1?l?hh (n-1) l l,hh\\n\\a\\b\\gg n (J a b)",
    "a\\gg 3 (J 1 K),gg\\n\\l\\n<1?l?gg (n-1) (J (l 0 (h\\t\\h)) l)",
    // Lets, lambdas applied, partial and over-application.
    "a\\ff 4,ff\\n\\m{n*n}k{m+1}k+m",
    "a\\ii (d{[ab]}same d d) 1 2,ii\\x\\x",
    "a\\ff 4,ff\\n\\(x\\x*n) (n+1)",
    "a\\ap (add 3) 4,add\\x\\y\\x+y,ap\\f\\x\\f x",
    "a\\ff 3,ff\\n\\(sel ad n) 5,sel\\x\\y\\x,ad\\x\\x+1",
    "a\\sum (build 100 1 K) 0,build\\n\\i\\l\\n<i?l?build n (i+1) (J i l),sum\\l\\s\\l s (h\\t\\sum t (s+h))",
    // Lists taken apart by applying them; values that are no list.
    "a\\len (J 1 (J 2 K)) 0,len\\l\\s\\l s (h\\t\\len t (s+1))",
    "a\\len 5 0,len\\l\\s\\l s (h\\t\\len t (s+1))",
    "a\\len [abc] 0,len\\l\\s\\l s (h\\t\\len t (s+1))",
    "a\\len (V 1 2) 0,len\\l\\s\\l s (h\\t\\len t (s+1))",
    "a\\len (J (tick 1) (J (tick 2) K)) 0,len\\l\\s\\l s (h\\t\\len t (s+tick h))",
    "a\\len (J 1 (J 2 K)) 0,len\\l\\s\\l s (h\\t\\len t (s+1)),J\\a\\b\\c\\V b a",
    // Lists tested with L and taken apart by a brace pattern; V pairs taken
    // apart by a pattern; values that are neither.
    "a\\sum (up 5) 0,up\\n\\n<1?K?J n (up (n-1)),sum\\l\\s\\L l?s?(h l{l K}sum l (s+h))",
    "a\\ff (J 1 (J 2 K)),ff\\l\\(sum l 0)+(sum l 0),sum\\l\\s\\L l?s?(h t{l K}sum t (s+h))",
    "a\\sum (build 100 1 K) 0,build\\n\\i\\l\\n<i?l?build n (i+1) (J i l),sum\\l\\s\\L l?s?(h t{l K}sum t (s+h))",
    "a\\len (J (tick 1) (J (tick 2) K)) 0,len\\l\\s\\L l?s?(h t{l K}len t (s+tick h))",
    "a\\len 5 0,len\\l\\s\\L l?s?(h t{l K}len t (s+1))",
    "a\\len (V 1 2) 0,len\\l\\s\\L l?s?(h t{l K}len t (s+1))",
    "a\\len [abc] 0,len\\l\\s\\L l?s?(h t{l K}len t (s+1))",
    "a\\ff (J 1 (J 2 K)),ff\\l\\L l?0?(h l{l K}h+ff l)",
    "a\\ff (J 1 K) (J 2 K),ff\\l\\m\\L l?0?(h t{m K}h)",
    "a\\ff (J 1 K) 3,ff\\l\\m\\L l?0?(h t{m K}h)",
    "a\\ff (J 1 2) 0,ff\\l\\s\\L l?s?(h t{l K}ff t (s+h))",
    "a\\ff (V 1 2),ff\\l\\h t{l K}h+t",
    "a\\ff (J 1 2),ff\\l\\h t{l}h+t",
    "a\\ff (tick 4),ff\\n\\h t{V (tick n) (n+1)}h*t",
    "a\\ff 3,ff\\n\\h t{n}h*t",
    "a\\ff 3,ff\\n\\h t{boom n}h*t",
    "a\\ff (x\\x),ff\\l\\L l?0?(h t{l K}h)",
    "a\\ff (J 1 K),ff\\l\\L l?0?(h t{l K}h),L\\a\\a K (K (K H))",
    "a\\ff (J 1 K),ff\\l\\L l?0?(h t{l K}h),L\\a\\a H (K (K K))",
    "a\\ff (V 1 2),ff\\l\\h t{l}h+t,V\\a\\b\\c\\c b a",
    "a\\ff (J 1 K),ff\\l\\L l?0?(h t{l K}h),J\\a\\b\\c\\V b a",
    "a\\nth (msort (gen 200 1 K)) 50,gen\\n\\x\\l\\n<1?l?gen(n+01)(next x)(J x l),"
    "next\\x\\y{x+40503}(65535<y?y+065536?y),split\\l\\L l?V K K?(h t{l K}odd even{split t}V (J h even) odd),"
    "merge\\x\\y\\L x?y?(L y?x?(h t{x K}g u{y K}h<g?J h (merge t y)?J g (merge x u))),"
    "msort\\l\\L l?K?(h t{l K}L t?l?(odd even{split l}merge (msort odd) (msort even))),"
    "nth\\l\\k\\h t{l K}k<1?h?nth t (k+01)",
    // Locals applied: closed lambdas of the right and wrong arity, effects.
    "a\\ap (x\\y\\x+y) 1,ap\\k\\n\\k n n",
    "a\\ap (x\\y\\x+y) 1,ap\\k\\n\\k n",
    "a\\ap (x\\x) 1 2,ap\\k\\n\\m\\k n m",
    "a\\ap (x\\y\\tick x+tick y) 1,ap\\k\\n\\k n (tick n+1)",
    "a\\ap (plus 1) 2,ap\\k\\n\\k n",
    "a\\nth (msort (gen 200 1 K)) 50,gen\\n\\x\\l\\n<1?l?gen(n+01)(next x)(J x l),"
    "next\\x\\y{x+40503}(65535<y?y+065536?y),split\\l\\a\\b\\k\\l (k a b) (h\\t\\split t b (J h a) k),"
    "merge\\x\\y\\x y (h\\t\\y x (g\\u\\h<g?J h (merge t y)?J g (merge x u))),"
    "msort\\l\\l K (h\\t\\t l (g\\u\\split l K K (a\\b\\merge (msort a) (msort b)))),"
    "nth\\l\\k\\l 0 (h\\t\\k<1?h?nth t (k+01))",
    // Choices however they are spelled, on truths from comparisons,
    // functions, locals, ! & | and $, and on values that are no truth.
    "a\\ff 6,ff\\n\\(n<2) n (ff(n-1)+ff(n-2))",
    "a\\ff 6,ff\\n\\(n<2)?n?(ff(n-1)+ff(n-2))",
    "a\\ff 6,ff\\n\\small n?n?ff(n-1)+ff(n-2),small\\n\\n<2",
    "a\\ff 6,ff\\n\\c{n<2}c?n?ff(n-1)+ff(n-2)",
    "a\\ff 3,ff\\n\\(n<2) (x\\x+1) (x\\x*2) n",
    "a\\ff(3)+ff(0),ff\\n\\c{n<1}c (x\\x+1) (x\\x*2) n",
    "a\\ff 3,ff\\n\\c{n+1}c 5",
    "a\\ff 3,ff\\n\\both n (x\\y\\x+y) (tick 2),both\\n\\V n n",
    "a\\ff 6,ff\\n\\!(n>2)?n?ff(n-1)+ff(n-2)",
    "a\\ff 6,ff\\n\\(n<2)&(n>0)?(tick n)?(n<1?0?ff(n-1)+ff(n-2))",
    "a\\ff 6,ff\\n\\(n=0)|(n=1)?n?ff(n-1)+ff(n-2)",
    "a\\ff 6,ff\\n\\$(n-2)?ff(n-1)+ff(n-2)?n",
    "a\\ff [ab] 1,ff\\x\\y\\$x?1?($y?(x\\x+1)?2) 5",
    "a\\ff 0.5,ff\\x\\$(x-1)?1?2",
    // Lambdas of the program's own values, taken out of a pair and applied.
    "a\\run 5 (V (x\\x+3) (x\\y\\x*y)) 1,run\\n\\fs\\s\\n<1?s?run (n-1) fs (fsK (fsH s 2))",
    // A small function that makes a lambda, recursive, called everywhere.
    "a\\sum (qs (up 300)),qs\\l\\l K (h\\t\\cat (qs (filt (x\\x<h) t)) (J h (qs (filt (x\\x>h) t)))),"
    "cat\\l\\m\\l m (h\\l\\J h (cat l m)),filt\\p\\l\\l K (h\\l\\(p h)?(J h (filt p l))?(filt p l)),"
    "up\\n\\n<1?K?J n (up (n-1)),sum\\l\\l 0 (h\\t\\h+sum t)",
    "a\\ff 3,ff\\n\\pick n (tick 1) (tick 2),pick\\n\\n",
    "a\\ff 3,ff\\n\\(pick n) (tick 1) (tick 2),pick\\n\\x\\y\\x+y",
    "a\\ff 5,ff\\n\\even n?(tick 1)?(tick 0),even\\n\\zero n?K?odd(n-1),odd\\n\\zero n?H?even(n-1),zero\\n\\n=0",
    // The identity operators and application by . and @.
    "a\\sum (J 1 (J 2 K)),sum\\l\\l 0 (h\\t\\h+sum't)",
    "a\\5.inc.inc+(5@inc)+inc:5,inc\\x\\x+1",
    // Function values: global names, partial applications, point-free
    // definitions, Y, cells and pairs applied to selectors.
    "a\\fold add 0 (J 1 (J 2 K)),add\\x\\y\\x+y,fold\\f\\z\\l\\l z (h\\t\\fold f (f z h) t)",
    "a\\fold (times 2) 0 (J 1 (J 2 K)),times\\x\\y\\x*y+1,fold\\f\\z\\l\\l z (h\\t\\fold f (f h) t)",
    "a\\add3 4,add\\x\\y\\x+y,add3\\add 3",
    "a\\Y (r\\n\\n<1?0?n+r(n-1)) 10",
    "a\\Y (r\\i\\s\\i<5?r (i+1) (s+tick i)?s) 0 0",
    "a\\p{V (tick 3) 4}c{J 5 K}(p K)+(p H)+(c K K)",
    "a\\twice (twice inc) 0,twice\\f\\x\\f (f x),inc\\x\\x+1",
    "a\\twice inc 0,twice\\f\\B f f,inc\\x\\x+1",
    "a\\isort (J 3 (J 1 (J 2 K))),isort\\fold (C ins) K,fold\\f\\z\\l\\l z (h\\t\\fold f (f z h) t),"
    "ins\\x\\l\\l (J x K) (h\\t\\x<h?J x l?J h (ins x t))",
    // Closures: capturing locals, printed, compared, partly applied, over a
    // chain of binders, made by the machine and applied by code.
    "a\\len (filt 3 (J 1 (J 5 (J 2 K)))),filt\\k\\l\\l K (h\\t\\(x\\x<k) h?J h (filt k t)?filt k t),"
    "len\\l\\l 0 (h\\t\\1+len(t))",
    "a\\k{7}f{x\\y\\x+y+k}g{f 1}(g 2)+(f 3 4)",
    "a\\k{7}f{x\\x+k}lisp f",
    "a\\k{7}f{x\\x+k}g{f}(f=g)?1?((f=(x\\x+k))?2?3)",
    "a\\mk 3 4,mk\\k\\(x\\y\\z\\x+y+z+k) 1",
    "a\\mk 3 4 5,mk\\k\\(x\\y\\z\\x+y+z+k) 1",
    "a\\ap (mk 2) 5,mk\\k\\x\\y\\x*y+k,ap\\f\\x\\f x x",
    "a\\ap (e\\e{7}e) 1,ap\\f\\x\\f x",
    "a\\b{2}c{3}lisp(b\\b+c)",
    // Chains of records made into terms: each link, unshared, gives its
    // values to its term; a link held twice, or held elsewhere too, keeps
    // one term wherever it is read.
    "a\\ch 3 (y\\y),ch\\n\\f\\(n=0) f (ch (n-1) (y\\f (y+n)))",
    "a\\ch 3 I,ch\\n\\f\\(n=0) f (ch (n-1) (gn n n n n n n n n f)),gn\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\j",
    "a\\c{ch 2 I}t{type c}(same (c K) (c H))?1?2,ch\\n\\f\\(n=0) f (ch (n-1) (pair f f)),pair\\a\\b\\c\\c a b",
    "a\\l{ch 1 I}c{ch 1 l}t{type c}(same (c K) l)?1?2,ch\\n\\f\\(n=0) f (ch (n-1) (pair f n)),pair\\a\\b\\c\\c a b",
    // Two letters for one local (the argument of an inlined body was a
    // local), both handed to a dispatch's block.
    "a\\ff 7,ff\\b\\(ap dbl b) (twice (times 3) b),ap\\f\\x\\f x,twice\\f\\B f f,"
    "times\\x\\y\\x*y,dbl\\n\\n+n",
    // Over-application where the value can take the arguments unevaluated.
    "a\\x{side 1 5 H}x{y{side 1}y 5 H}0,side\\x\\V (tick 1)",
    "a\\pick 0 K,pick\\n\\n=0?(J (tick 1))?(K 7)",
    // Node identity of what the machine's contractions return: a constant's
    // value, and the bodies of H and Z.
    "a\\(inc=inc)?((H 1)=(H 2))?0,inc\\mk 1,mk\\x\\y\\x+y",
    "a\\(ff H=ff H)?((ff Z)=(ff Z))?0,ff\\c\\c 1",
    // Redefined prelude names the code relies on.
    "a\\twice 21,twice\\n\\n+n,[+]\\x\\y\\plus x (plus y 1)",
    "a\\ff 3,ff\\n\\n<2?n?ff(n-1)+1,[?]\\x\\x",
    "a\\(d{K}d=d)?1?2,[?]\\x\\x",
    "a\\ff 3,ff\\n\\n<2?n?ff(n-1)+1,K\\x\\y\\x",
    "a\\ff 3,ff\\n\\n<2?n?ff(n-1)+1,T\\y\\x\\x y",
    "a\\ff 3,ff\\n\\n<2?n?ff(n-1)+1,H\\a\\K",
    // What a contraction of the text gives back is read again: a lambda
    // stays a lambda whose binder hides a local of its letter and whose body
    // waits; a closed value is the program's own node.
    "a\\x{5}I (x\\x+1)",
    "a\\x{5}y{I (x\\z{tick 1}x)}x",
    "a\\x{5}(K?(y\\y+x)?(z\\tick z)) 2",
    "a\\x{5}(I I (x\\x*2)) 3 + (H 0 (x\\x) 4)",
    "a\\go 4,go\\x\\f{pr K}f x,pr\\V (x\\x+1) 0",
    "a\\go 4,go\\x\\(pr H) x,pr\\V 0 (y\\y*2)",
    "a\\V (same (I (plus 2)) (I (plus 2))) (same (pr K) (pr K)),pr\\V (plus 1) 0",
    "a\\V (same (K (V 1 2) 0) (V 1 2)) (diff (J (plus 1) 0 K K) (J (plus 1) 0 K K))",
    // Constants computed by their own code: one whose value is a lambda
    // (stored wrapped), one needed while it is computed (its cycle ends the
    // run), one that aborts, one read by another constant.
    "a\\inc 4,inc\\x\\x+1",
    "a\\ff 0,ff\\n\\n+cc,cc\\1+cc",
    "a\\cc+1,cc\\boom 2",
    "a\\cc+dd,cc\\dd*2,dd\\x{tick 7}3",
    // List tests nested in the list's place deeper than one spine unfolds.
    "a\\ff K,ff\\x\\L (L (L (L (L x 1 2) 3 4) 5 6) 7 8) 9 10",
    "a\\ff (J 1 K),ff\\x\\L (L (L (L (L (L x K x) x K) K x) x K) K x) 9 10",
};

TEST_F(CompileTest, EveryProgramRunsAsOnTheTermMachine) {
    for (const char* program : PROGRAMS) expect_as_on_term_machine(program);
}

// Arguments that only read, taken before an earlier argument that writes
// the value they read (a cork nested in a cork whose later arguments look
// at the array it writes): the same report, value and effects in the same
// order as the machine's, whether the reads were taken first or not.
TEST_F(CompileTest, ReadsTakenFirstAsOnTheTermMachine) {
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
        // A loop calling itself on the array it writes and the slot it
        // overwrites, read as it was; a byte string; effects in the write.
        "a\\ll (cray/1/2/3/4) 0 0,ll\\a\\i\\s\\i<rank a?ll (cork a i (i*10)) (i+1) (s*10+look a i)?(s*1000+look a 3)",
        "a\\ll (init [abcd]) 0 0,ll\\s\\i\\c\\i<rank s?ll (cork s i 65) (i+1) (c+look s i)?(c*1000+look s 3)",
        "a\\ll (cray/1/2/3) 0 0,ll\\a\\i\\s\\i<rank a?ll (cork a i (tick i)) (i+1) (tick (look a i))?s",
        // Read again after the loop's step: nothing is taken first.
        "a\\ll (cray/1/2/3) 0 0,ll\\a\\i\\s\\i<rank a?(ll (cork a i 7) (i+1) (s+look a i)+look a 0)?s",
        // A write through an address changes the text for every holder: a
        // read after it, as written, sees the change.
        "a\\t{init [key=value]}p{strchr t 61}look (cork (x{refl p 66}t) 0 (look t 3)) 0",
        "a\\t{init [key=value]}p{strchr t 61}lp t p 0 0,"
        "lp\\s\\p\\i\\c\\(i=2)?c?(lp (x{refl p (66+i)}s) p (i+1) (look s 3))",
        "a\\t{init [key=value]}p{strchr t 61}ff (x{refl p 66}t) (look t 3) 1 2 3 4 5 6 7,"
        "ff\\s\\c\\d\\e\\f\\g\\h\\i\\j\\x{tick (look s 3)}x{tick (rank s)}c+d+e+f+g+h+i+j",
    };
    for (const char* program : programs) expect_as_on_term_machine(program);
}

// Calls that wait under arithmetic, a comparison that chooses or a cork
// count levels for the term machine's frames there while they wait, and
// give them back as they return or an abort drops them: the same report,
// value and effects as the machine's, an abort deep under the operations
// and a second recursion after one that returned included.
TEST_F(CompileTest, CallsUnderOperationsAsOnTheTermMachine) {
    const char* const programs[] = {
        "a\\ff 50,ff\\n\\n<1?0?((ff (n-1))+n)",
        "a\\ff 50 1 2,ff\\n\\p\\q\\n<1?(tick p)?((ff (n-1) q p)+p+q)",
        "a\\ff 50,ff\\n\\n<1?1?(2*((ff (n-1))+tick n))%1000",
        "a\\ff 50,ff\\n\\n<1?0?(((ff (n-1))<n)?(tick n)?n)",
        "a\\x{ff 30}ff 40,ff\\n\\n<1?0?((ff (n-1))+n)",
        "a\\ff 30,ff\\n\\n<1?(boom 1)?((ff (n-1))+tick n)",
        "a\\(gg 3)+1,gg\\n\\(ff n)+n,ff\\n\\n<1?(boom 1)?((gg (n-1))*2)",
        "a\\look (bld (cray/0/0/0/0) 0) 3,bld\\v\\i\\(i=4)?v?(cork (bld v (i+1)) i (tick i))",
    };
    for (const char* program : programs) expect_as_on_term_machine(program);
}

// real of a number or a data text of the program is read once, yet makes a
// new real at each run, as the builtin does: two reals of NaN are told
// apart by their nodes, one real read twice is itself. A text whose
// reading sets errno leaves it set as the builtin does.
TEST_F(CompileTest, RealsOfConstantsAsOnTheTermMachine) {
    const char* const programs[] = {
        "a\\V ((real [nan])=(real [nan])) (V (r{real [nan]}r=r) (V ((nn 0)=(nn 0)) (V (m{nn 0}m=m) (same (nn 0) (nn 0))))),"
        "nn\\x\\real [nan]",
        "a\\ll 3 0,ll\\n\\c\\n=0?c?(ll (n-1) (((real [nan])=(real [nan]))?(c+100)?(c+1)))",
        "a\\V (lisp (real [1.5])) (V (lisp (real 4)) (V (lisp (real 002)) (V (lisp (real 99999999999999999999)) "
        "(V (real [x]) (V (real K) (J (real 4) (real [-0.0])))))))",
        "a\\x{real [1e999]}V errno (lisp (real [1e999]))",
        "a\\x{real [4.9e-324]}errno",
        "a\\ll 1000 (real 0),ll\\n\\s\\n=0?(lisp s)?(ll (n-1) (s+(real [0.1])*(real 2)))",
    };
    for (const char* program : programs) expect_as_on_term_machine(program);
}

// A constant met first is computed once by code of its own and stored as
// the machine stores it; every later read takes the stored value.
TEST_F(CompileTest, ConstantsAreComputedOnceByTheirCode) {
    eval_load("a\\ff 100 0,ff\\n\\s\\n<1?s?ff(n-1)(s+cc),cc\\x{tick 5}2*3");
    CompileCounts counts;
    NodeRef value = compile_evaluate_main(run_result(), integer_make_leaf(0), &counts);
    EXPECT_EQ(eval_print(value), "600");
    EXPECT_EQ(counts.handoffs, 0u);
    EXPECT_EQ(eval_tick_log(), std::vector<std::string>{"5"});
    DefsMap& defs = definitions_instance();
    EXPECT_EQ(eval_print(defs.find(string_from_cstr("cc"))->second), "6");
}

// The code a run makes is bounded by the program's text: loops that place
// a function's body inline for arguments left over compile the same blocks
// at two sizes, and run as compiled code.
TEST_F(CompileTest, CodeDoesNotGrowWithTheSteps) {
    struct Loop {
        const char* program;  // N: the steps
        const char* value;    // at 2000 steps
    };
    const Loop loops[] = {
        // A recursion applying a function held in a local, over-applied.
        {"a\\upto (p\\p<N) 0 7,upto\\c\\x\\(c x) (upto c (x+1)) I", "7"},
        // A while combinator over a V pair, its result taken apart by H.
        {"a\\while (p\\(p K)<N) (p\\V ((p K)+1) ((p H)+(p K))) (V 0 0) H,"
         "while\\t\\s\\v\\(t v) (while t s (s v)) v",
         "1999000"},
        // The same with an argument left over that is no atom: its body is
        // placed inline to a bound, and past it a block of its own, found
        // again at every level, runs the rest.
        {"a\\upto (p\\p<N) 0 (1+6),upto\\c\\x\\(c x) (upto c (x+1)) I", "7"},
        // Chains of partial applications built a level a step and applied
        // at the end: every level asks for the block of the level before.
        {"a\\(chain N I) 0,chain\\n\\f\\(n=0) f (chain (n-1) (B inc f)),inc\\x\\x+1", "2000"},
        {"a\\(chain N I) 0,chain\\n\\f\\(n=0) f (chain (n-1) (D I I f))", "0"},
        {"a\\(chain N I) 0,chain\\n\\f\\(n=0) f (chain (n-1) (S (K inc) f)),inc\\x\\x+1", "2000"},
        {"a\\(chain N I) 0,chain\\n\\f\\(n=0) f (chain (n-1) (comp f)),comp\\f\\x\\f x+1", "2000"},
    };
    for (const Loop& loop : loops) {
        u64 blocks[2] = {};
        std::string values[2];
        for (int i = 0; i < 2; ++i) {
            std::string program = loop.program;
            program.replace(program.find('N'), 1, i == 0 ? "200" : "2000");
            eval_load(program);
            CompileCounts counts;
            values[i] = eval_print(compile_evaluate_main(run_result(), integer_make_leaf(0), &counts));
            blocks[i] = counts.blocks;
        }
        EXPECT_EQ(blocks[0], blocks[1]) << loop.program;
        EXPECT_LT(blocks[1], 40u) << loop.program;
        EXPECT_EQ(values[1], loop.value) << loop.program;
    }
}

// Past the bound on code, nothing more is compiled and the machine takes
// the rest: the value stays, and the run says it reached the bound.
TEST_F(CompileTest, CodePastItsBoundGoesToTheMachine) {
    const char* const program = "a\\(fib 12)+(go 5 0),fib\\n\\n<2?n?fib(n-1)+fib(n-2),go\\n\\s\\n<1?s?go(n-1)(s+n)";
    struct Case {
        u64 limit;
        bool bounded;
    };
    for (Case c : {Case{1, true}, Case{0, false}}) {
        eval_load(program);
        CompileCounts counts;
        counts.code_limit = c.limit;
        EXPECT_EQ(eval_print(compile_evaluate_main(run_result(), integer_make_leaf(0), &counts)), "159");
        EXPECT_EQ(counts.bounded, c.bounded) << c.limit;
        EXPECT_EQ(counts.handoffs > 0, c.bounded) << c.limit;
    }
}

// A chain of closures, each applying the one it holds, over-applied: the
// body placed inline for the argument left over meets the same block again
// past the depth bound and runs it, in place of handing the machine a term
// of the whole chain (closures and terms both held, twice the memory).
TEST_F(CompileTest, ClosureChainsRunTheirBlockAgain) {
    struct Case {
        const char* program;
        const char* value;
    };
    const Case cases[] = {
        {"a\\ev 2000 (x\\x) I 1,ev\\n\\k\\(n=0) k (ev (n-1) (y\\k y))", "1"},
        {"a\\k{ev 2000 (x\\x)}k (plus 1) 1,ev\\n\\k\\(n=0) k (ev (n-1) (y\\k y))", "2"},
        {"a\\ev 2000 (x\\x) (z\\w\\z) 5 6,ev\\n\\k\\(n=0) k (ev (n-1) (y\\k y))", "5"},
    };
    for (const Case& c : cases) {
        eval_load(c.program);
        CompileCounts counts;
        NodeRef value = compile_evaluate_main(run_result(), integer_make_leaf(0), &counts);
        EXPECT_EQ(eval_print(value), c.value) << c.program;
        EXPECT_EQ(counts.handoffs, 0u) << c.program;
        EXPECT_LT(counts.blocks, 40u) << c.program;
    }
}

// A body nested deeper than one function's code follows, or with more
// statements than it has locals, is compiled as a chain of blocks, each
// cut where the nesting reaches the bound: nothing goes to the term
// machine, the value is the machine's and the blocks grow with the text.
TEST_F(CompileTest, DeepAndLongBodiesCompileInBlocks) {
    auto nested = [](int depth, const char* inner) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "(1+";
        return text + inner + std::string(size_t(depth), ')');
    };
    auto repeated = [](int count, const std::string& piece) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    struct Case {
        std::string program;
        const char* value;
        u64 max_blocks;
    };
    const Case cases[] = {
        {"a\\" + nested(2000, "a"), "2000", 20},
        {"a\\" + nested(20000, "a"), "20000", 200},
        {"a\\gg (ff 0) (ff 1),gg\\x\\y\\x+y,ff\\x\\" + nested(2000, "x"), "4001", 40},
        {"a\\" + repeated(3000, "x{1+2}") + "7", "7", 40},
        {"a\\s{0}" + repeated(1500, "s{s+1}") + "s", "1500", 30},
        {"a\\" + repeated(1500, "J (a+1) (") + "K" + std::string(1500, ')') + " 0 (h\\t\\h)", "1", 30},
    };
    for (const Case& c : cases) {
        eval_load(c.program);
        CompileCounts counts;
        NodeRef value = compile_evaluate_main(run_result(), integer_make_leaf(0), &counts);
        EXPECT_EQ(counts.handoffs, 0u) << c.program.substr(0, 30);
        EXPECT_LE(counts.blocks, c.max_blocks) << c.program.substr(0, 30);
        EXPECT_EQ(eval_print(value).substr(0, 20), c.value) << c.program.substr(0, 30);
    }
}

// Code that runs once (the main expression, a long global that names
// itself nowhere, and the blocks only such code calls) is let go as its
// frame ends: a main or a function of thousands of statements or choices
// holds its code a block at a time. Each runs as the machine runs it. A
// block let go that another function meets again (again's chain is
// main's, standing as deep in its body) compiles anew for it; so does a
// long global called again, after its first frame ended (twice, in a loop)
// or while it runs (through gg, or through a global it calls).
TEST_F(CompileTest, CodeThatRunsOnceIsLetGo) {
    auto repeated = [](int count, const std::string& piece) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    std::string chain = repeated(500, "x{tick k}") + "(k=0)?(again 1)?k";
    std::string cases;
    for (int i = 0; i < 600; ++i) cases += "(k=" + std::to_string(i % 300 + 1) + ")?" + std::to_string(i) + "?(";
    std::string statements = repeated(300, "x{tick u}");
    auto looped = [&](int times) {
        return "k\\loop " + std::to_string(times) + ",loop\\n\\(n=0)?0?(x{mk n}loop (n-1)),mk\\u\\" + statements + "u";
    };
    const std::string programs[] = {
        "k\\" + chain + ",again\\k\\x{0}" + chain,
        "k\\" + repeated(3000, "(k<0)?1?(") + "k+7" + std::string(3000, ')'),
        "k\\" + cases + "k" + std::string(600, ')'),
        "k\\" + repeated(400, "x{(k<0)?(tick 1)?(tick 2)}") + "k",
        "k\\x{mk 1}x{mk 2}mk 3,mk\\u\\" + statements + "u",
        looped(40),
        "k\\mk 5,mk\\u\\(u=0)?0?(v{gg (u-1)}x{tick v}" + statements + "u+v),gg\\u\\1+(mk u)",
        "k\\mk 6,mk\\u\\" + statements + "(u=0)?0?(1+(nk (u-1))),nk\\u\\" + statements + "(u=0)?0?(2+(mk (u-1)))",
    };
    for (const std::string& program : programs) {
        Outcome term = run_on(program, RunEngine::TERM_MACHINE);
        Outcome best = run_on(program, RunEngine::BEST);
        EXPECT_EQ(best.kind, term.kind) << program.substr(0, 40);
        EXPECT_EQ(best.value, term.value) << program.substr(0, 40);
        EXPECT_EQ(best.ticks, term.ticks) << program.substr(0, 40);
        run_compiled_as_machine(program);
    }
    // A function called many times keeps its code: it compiles at most
    // twice, however many calls.
    EXPECT_EQ(run_compiled_as_machine(looped(40)).blocks, run_compiled_as_machine(looped(3)).blocks);
}

// A name defined in the wrapped form is computed by its code at every use,
// and a number or text written as the head of an application is applied by
// what it is: neither goes to the term machine, and each gives the
// machine's value.
TEST_F(CompileTest, WrappedNamesAndDataHeadsRunCompiled) {
    const char* const programs[] = {
        "a\\go 1000 0,go\\n\\s\\n<1?s?go(n-1)(s+one),one()\\1",
        "a\\x{twice}x{twice}twice+twice,twice()\\x{plus 1 1}2",
        "a\\(5 K) 7 8",
        "a\\lisp([ab] (x\\y\\z\\z) 1 2)",
    };
    for (const char* program : programs) run_compiled_as_machine(program);
}

// What the language's rules put on the term machine is counted apart: a
// choice on a value that is no truth, an empty-list test of something else,
// a constant whose value needs itself and a closure that writes into a
// text it captured. Every handoff of these programs is one of them.
TEST_F(CompileTest, HandoffsByDesignAreCountedApart) {
    const char* const programs[] = {
        "a\\go 3 0,go\\n\\s\\(n=0)?s?(go (n-1) (s+((inc<1)?1?2))),inc\\x\\x+1",
        "a\\go 3 0,go\\n\\s\\(n=0)?s?(go (n-1) (s+(L 5 1 2)))",
        "a\\loopy,loopy\\loopy+1",
        "a\\v{[abcd]}f{i\\recl v i 66}x{f 1}x{f 2}0",
    };
    for (const char* program : programs) {
        eval_load(program);
        CompileCounts counts;
        compile_evaluate_main(run_result(), integer_make_leaf(0), &counts);
        EXPECT_GT(counts.handoffs, 0u) << program;
        EXPECT_EQ(counts.by_design, counts.handoffs) << program;
    }
}

// A data text applied to a value that is no data hands that value the
// text's list, and what follows (a number taken apart, a builtin or a
// function given more values than it takes, a lazy letter given all it
// takes, H given one) runs as code, at every application of a loop.
TEST_F(CompileTest, DataAppliedToOtherValuesRunsCompiled) {
    const char* const programs[] = {
        "a\\t{[kv]}lisp(t 5)",
        "a\\t{[kv]}lisp(t (init [hi]))",
        "a\\t{[kv]}lisp(t puts)",
        "a\\t{[kv]}lisp(t L)",
        "a\\t{[kv]}lisp(t (x\\y\\y))",
        "a\\t{[kv]}lisp(t (x\\y\\z\\z))",
        "a\\t{[kv]}lisp(t add),add\\x\\y\\z\\x",
        "a\\go [kv] 1000 0,go\\t\\n\\s\\(n=0)?s?(go t (n-1) (s+(rank (t 5))+(rank (t (init [hi])))))",
        "a\\lisp((J 3 K) 0 (h\\t\\g\\h+g) 10)",
        "a\\lisp((V 2 3 (x\\y\\z\\x+y) 9)+(V 2 3 cat 4)),cat\\x\\y\\x*y",
        "a\\lisp(X J 1 2 3 K)",
        "a\\lisp(S (K plus) I 4 5)",
    };
    for (const char* program : programs) run_compiled_as_machine(program);
}

// Recursions through a truth that a function of the program returns,
// applied at once to arms one of which recurses (the function placed
// inline, its own recursion inside it), run as code at every depth: what
// lies past the inline bound is a block of its own, not a term for the
// machine. Each gives the machine's value, hands nothing to the machine and
// compiles as many blocks at two depths.
TEST_F(CompileTest, RecursionsThroughTruthsRunCompiled) {
    const char* const programs[] = {
        // A truth applied to two arms: the list the truth walks grows with
        // the recursion.
        "a\\down 0 N K,down\\row\\n\\l\\(row=n) 1 ((ok l) (down (row+1) n (J row l)) 0),ok\\l\\L l?K?(ok (R l))",
        // n-queens, the safety test a truth applied at once; the pattern
        // h t{l K} under arguments left over.
        "a\\place 0 (4+N/300) K,place\\row\\n\\qs\\(row=n) 1 (try row n qs 0 0),"
        "try\\row\\n\\qs\\col\\acc\\(col=n) acc (try row n qs (col+1) (acc + ((safe col 1 qs) (place (row+1) n (J col qs)) 0))),"
        "safe\\c\\d\\qs\\L qs?K?(h t{qs K}((h=c)|(h=c+d)|(h=c-d)) H (safe c (d+1) t))",
        // A check through & and | over the digits of a text, as deep as the
        // text is long, its truth applied to two arms.
        "a\\sum 0 0,sum\\i\\s\\(i=N) s (sum (i+1) ((all (lisp (i*i)) 0) (s+1) s)),"
        "all\\s\\i\\(i=rank s)|((isdigit(look s i))&(all s (i+1)))",
        // A tree walked by a truth that recurses twice, through &.
        "a\\go 0 0,go\\i\\acc\\(i=N) acc (go (i+1) ((bal (tree (i%7))) (acc+1) acc)),"
        "tree\\n\\(n<1)?K?(J (tree (n-1)) (tree (n-1))),bal\\t\\L t?K?(h r{t K}((bal h) & (bal r)))",
    };
    for (const char* program : programs) {
        u64 blocks[2] = {};
        for (int i = 0; i < 2; ++i) {
            std::string text = program;
            text.replace(text.find('N'), 1, i == 0 ? "100" : "300");
            blocks[i] = run_compiled_as_machine(text).blocks;
        }
        EXPECT_EQ(blocks[0], blocks[1]) << program;
    }
}

// A function given more arguments than it binds, when its value could
// take them as they are, calls one block of its body applied to them,
// found by what it computes: a recursion inside it passing them on calls
// that block again. So a choice on a parameter applied to K beside two
// tail calls (whose arm for a truth in that parameter is such a call) and
// a truth function over an | chain chosen between a recursion that is no
// tail call and a constant run as compiled code in a few hundred
// instructions, however their calls nest (placed inline at every level,
// they ran out of letters or grew past the run's bound).
TEST_F(CompileTest, FunctionsGivenTermsLeftOverCompileOnce) {
    const char* const programs[] = {
        "a\\(rd (V K 0) 0 0)%256,rd\\p\\n\\acc\\(n=3000)?acc?((p K)?(rd p (n+1) (acc+1))?(rd p (n+1) acc))",
        "a\\rd 0 1 5,rd\\p\\n\\acc\\(p=0)?acc?((p K)?(rd p (n+1) acc)?(rd p (n+1) acc))",
        "a\\rd (V H 0) 0 0 0 0,"
        "rd\\p\\n\\acc\\z\\y\\(n=300)?(acc+z+y)?((p K)?(rd p (n+1) (acc+1) z y)?(rd p (n+1) acc (z+1) y))",
        "a\\rd (x\\x) 0 0,rd\\p\\n\\acc\\(n=300)?acc?((p H)?(rd p (n+1) (acc+1))?(1+(rd p (n+1) acc)))",
        "a\\rd (V (V K H) 0) 0 0,rd\\p\\n\\acc\\(n=300)?acc?((p K K)?(rd p (n+1) (acc+1))?(rd p (n+1) acc))",
        "a\\date (init [2024-02-29]),date\\s\\(alldig s 0)?(num s 0 4)?0,"
        "alldig\\s\\i\\(i<10)?(((i=4)|(i=7)|(isdigit(look s i)))?(alldig s (i+1))?H)?K,"
        "num\\s\\i\\j\\(i<j)?((num s i (j-1))*10+(look s (j-1))-48)?0",
        // The recursion under & inside an | chain: the class test's truth
        // chooses, as a comparison's does.
        "a\\(ok (lisp (10^60)) 0)?1?2,ok\\s\\i\\(i=rank s)|(((isdigit(look s i))&(ok s (i+1)))|(i>200))",
        // The same through !, read in place: its value is a truth when its
        // argument's is.
        "a\\use (lisp (10^30)),use\\s\\(ok s 0) (rank s) 0,"
        "ok\\s\\i\\(i=rank s)|(((!(isspace(look s i)))&(ok s (i+1)))|(i>40))",
        "a\\date (init [2024-02-29]),date\\s\\(alldig s 0)?(num s 0 4)?0,"
        "alldig\\s\\i\\(i=10)|((((i=4)|(i=7))&((look s i)=45))|((isdigit(look s i))&(alldig s (i+1))))|H,"
        "num\\s\\i\\j\\(i<j)?((num s i (j-1))*10+(look s (j-1))-48)?0",
    };
    for (const char* program : programs) run_compiled_as_machine(program, 400);
}

// A term that both arms of a choice compute compiles once: where it is
// their value in tail position the arms join at its code, elsewhere it is
// a block both call. So sixteen choices nested in what follows a choice's
// arms, or in an arm that an | chain reaches twice, in tail position or
// under an addition, compile in a few instructions each, not once for
// every path through them.
TEST_F(CompileTest, TermsBothArmsComputeCompileOnce) {
    auto nested = [](const char* form) {
        std::string t = "n";
        for (int k = 1; k <= 16; ++k) {
            std::string level = form;
            level.replace(level.find('K'), 1, std::to_string(k));
            level.replace(level.find('T'), 1, t);
            t = level;
        }
        return t;
    };
    const std::string bodies[] = {
        nested("(((n=K)?gg?hh) (T))"),
        nested("(((n=K)|(n=0))?(T)?7)"),
        "1+" + nested("(((n=K)|(n=0))?(T)?7)"),
    };
    for (const std::string& body : bodies)
        run_compiled_as_machine("a\\(ff 3)%256,ff\\n\\" + body + ",gg\\x\\x+1,hh\\x\\x*2", 400);
}

// A choice on a test of | and & jumps from each part of the test to one
// code for each arm: a month-and-day check of 8 or 16 groups, an | chain of
// & groups or an & chain of | groups, nested, inside an argument, inside
// an arm, held by a let or read through a truth function, runs as the
// machine runs it in code that grows with the groups as the text does
// (placed again for every path, it doubled with each group).
TEST_F(CompileTest, TestsOfOrAndAndPlaceEachArmOnce) {
    // $T the test over m and d, $U a second one; the steps go through
    // G months of 32 days.
    const char* const bodies[] = {
        "($T)?(cnt m (d+1) (acc+1))?(cnt m (d+1) acc)",
        "cnt m (d+1) (acc+(($T)?1?0))",
        "cnt m (d+1) (acc+(($T)?(($U)?1?2)?3))",
        "t{$T}t (cnt m (d+1) (acc+1)) (cnt m (d+1) acc)",
        "(ok m d) (cnt m (d+1) (acc+1)) (cnt m (d+1) acc)",
    };
    auto test = [](int groups, int form) {
        std::string t;
        for (int k = 1; k <= groups; ++k) {
            std::string m = std::to_string(k), l = std::to_string(29 + k % 4);
            const std::string group[] = {
                "((m=" + m + ")&(d<" + l + "))",
                "((m#" + m + ")|(d<" + l + "))",
                "(((m=" + m + ")|(m=" + std::to_string(k + 40) + "))&((d<" + l + ")|((d=" + l + ")&(m<3))))",
            };
            t += (k > 1 ? (form == 1 ? "&" : "|") : "") + group[form];
        }
        return t;
    };
    for (const char* body : bodies) {
        for (int form = 0; form < 3; ++form) {
            u64 code[2] = {};
            for (int i = 0; i < 2; ++i) {
                int groups = i == 0 ? 8 : 16;
                std::string b = body;
                if (size_t at = b.find("$T"); at != std::string::npos) b.replace(at, 2, test(groups, form));
                if (size_t at = b.find("$U"); at != std::string::npos) b.replace(at, 2, test(groups, (form + 1) % 3));
                std::string program = "a\\(cnt 1 1 0)%256,cnt\\m\\d\\acc\\(m=" + std::to_string(groups + 1) +
                                      ")?acc?((d=33)?(cnt (m+1) 1 acc)?(" + b + ")),ok\\m\\d\\" + test(groups, form);
                code[i] = run_compiled_as_machine(program, 60 * u64(groups) + 400).code;
            }
            // A long function that never names itself lets its code go
            // after its first call and compiles once more when called
            // again: ok, called at every step, may be compiled twice at 16
            // groups and once at 8, which doubles its share.
            u64 factor = std::string(body).find("ok m d") != std::string::npos ? 4 : 2;
            EXPECT_LT(code[1], factor * code[0]) << body << " " << form;
        }
    }
}

// The programs of bench/vorn, at smaller sizes, run wholly as compiled
// code: none of them hands a term to the term machine.
TEST_F(CompileTest, BenchmarksNeedNoHandoff) {
    struct Shrink {
        const char* from;
        const char* to;
    };
    const Shrink shrinks[] = {{"fib 25", "fib 12"}, {"1000000", "1000"}, {"16384", "256"}, {"5000", "50"}};
    for (const char* name : {"fib", "loop", "list", "list_idiom", "fact", "sort", "sort_idiom"}) {
        std::ifstream in(std::string(VORN_SOURCE_DIR) + "/bench/vorn/" + name + ".vorn");
        ASSERT_TRUE(in) << name;
        std::stringstream text;
        text << in.rdbuf();
        std::string program = text.str();
        for (const Shrink& s : shrinks)
            if (size_t at = program.find(s.from); at != std::string::npos)
                program.replace(at, std::string(s.from).size(), s.to);
        eval_load(program);
        ASSERT_TRUE(guard_run_may_compile()) << name;
        CompileCounts counts;
        NodeRef value = compile_evaluate_main(run_result(), integer_make_leaf(0), &counts);
        EXPECT_EQ(counts.handoffs, 0u) << name;
        std::string printed = eval_print(value);
        EXPECT_TRUE(!printed.empty() && printed.find_first_not_of("0123456789") == std::string::npos)
            << name << ": " << printed;
    }
}

}  // namespace
