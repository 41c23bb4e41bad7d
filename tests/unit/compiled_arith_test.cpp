// Compiled arithmetic and comparisons against the term machine, whose
// builtins answer every case: each operator on every pair of a table of
// operands (both zeros, NaNs, infinities, the largest and the smallest
// doubles, small, long and negative integers, a fraction, a text), with the
// operands where code reads them from: locals read for the last time,
// locals read again after, values computed on the stack, one local twice,
// a local and a number of the code, a value an array still holds, and a
// choice on the comparison. A real's result is compared bit for bit (its
// eight bytes), and an operand read again, or held by the array, must
// keep its value.
#include <iterator>
#include <string>

#include "compile.h"
#include "eval_fixture.h"
#include "integer.h"
#include "machine.h"
#include "run.h"

namespace {

EVAL_SUITE(CompiledArith);

const char* const OPERANDS[] = {
    "real [1.5]",    "real [-2.25]", "real [0]",      "real [-0.0]",  "real [nan]",
    "real [-nan]",   "real [inf]",   "real [-inf]",   "real [1.7976931348623157e308]",
    "real [4.9e-324]", "real [3]",   "3",             "0",            "05",
    "999999999999999999", "123456789012345678901", "002", "[ab]",
};

// The program for operator op with x first: for each second operand, the
// list of the forms' values, reals shown as their bytes. Every operand is
// written out at each place, so that each read meets a new leaf, one that
// code may write its result into where nothing else holds it. The choice
// (ff) is on comparisons alone.
std::string program(const std::string& op, const std::string& x, bool comparison) {
    std::string all = "K";
    for (size_t k = std::size(OPERANDS); k-- > 0;) {
        std::string xy = " (" + x + ") (" + OPERANDS[k] + ")";
        std::string forms = comparison ? "(J (ff" + xy + ") K)" : "K";
        for (char f = 'e'; f >= 'a'; --f) forms = "(J (f" + std::string(1, f) + xy + ") " + forms + ")";
        all = "(J " + forms + " " + all + ")";
    }
    return "a\\" + all + "," +
           "show\\v\\(type v=[real]) (init v) v,"
           "id\\v\\v,"
           "fa\\x\\y\\show(x" + op + "y),"
           "fb\\x\\y\\V (show(x" + op + "y)) (V (show x) (show y)),"
           "fc\\x\\y\\show((id x)" + op + "(id y)),"
           "fd\\x\\y\\V (show(x" + op + "x)) (V (show(x" + op + "3)) (show(x" + op + "0))),"
           "fe\\x\\y\\c{cray/x}r{look c 0}V (show(r" + op + "y)) (show(look c 0)),"
           "ff\\x\\y\\(x" + op + "y) 1 2";
}

TEST_F(CompiledArith, RealsAndIntegersAsTheBuiltinsAnswer) {
    const char* const OPS[] = {"+", "-", "*", "/", "%", "<", ">", "=", "#"};
    for (const char* op : OPS) {
        for (const char* x : OPERANDS) {
            std::string text = program(op, x, std::string("<>=#").find(op) != std::string::npos);
            eval_load(text);
            std::string machine = eval_print(machine_evaluate(node_make_app(eval_def(""), integer_make_leaf(0))));
            eval_load(text);
            CompileCounts counts;
            NodeRef value = compile_evaluate_main(run_result(), integer_make_leaf(0), &counts);
            EXPECT_EQ(eval_print(value), machine) << op << " " << x;
            EXPECT_EQ(counts.handoffs, 0u) << op << " " << x;
        }
    }
}

}  // namespace
