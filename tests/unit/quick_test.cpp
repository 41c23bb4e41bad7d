// Builtins' quick ways against the builtins themselves: every argument
// tuple of a table goes through both, on values made anew for each, and
// where the quick way answers, its answer (printed, and the very node where
// it hands one back from the arguments) and what it did to the arguments
// are the builtin's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "call.h"
#include "cray.h"
#include "host_fixture.h"
#include "print.h"
#include "real.h"
#include "registry.h"
#include "zits.h"

using namespace host_test;

namespace {

using QuickWays = HostTest;

// One argument: a small integer, or a node made anew for each run.
struct Arg {
    i64 small = 0;
    std::function<NodeRef()> make;
};

Arg small(i64 v) { return Arg{v, nullptr}; }
Arg node(std::function<NodeRef()> make) { return Arg{0, std::move(make)}; }

NodeRef array_of(std::vector<NodeRef> elements) {
    NodeRef a = cray();
    for (NodeRef& e : elements) a = cray_push_back(std::move(a), std::move(e));
    return a;
}

std::string printed(const Node* n) {
    std::string out;
    term_print_append(n, out);
    return out;
}

// What one run did: the answer printed, and the first argument printed
// after it through the extra holder that a shared run keeps ("" when the
// run keeps none).
struct Seen {
    bool answered = false;
    std::string answer;
    std::string after;
    bool taken = false;  // the quick way took the first argument over
    bool same = false;   // and answered with that very node
};

// The arguments made anew, each held once by the vector.
std::vector<NodeRef> made(const std::vector<Arg>& args) {
    std::vector<NodeRef> nodes;
    for (const Arg& a : args) nodes.push_back(a.make ? a.make() : NodeRef(nullptr));
    return nodes;
}

std::string printed_args(const std::vector<NodeRef>& nodes) {
    std::string out;
    for (const NodeRef& n : nodes) out += (n.node != nullptr ? printed(n.node) : std::string("_")) + " ";
    return out;
}

// The quick way on arguments its caller holds once each (and a holder more
// of the first when shared, or the caller's own reference kept for a later
// read when kept). Declining, it must leave them as they were.
Seen run_quick(const BuiltinEntry& entry, const std::vector<Arg>& args, bool shared, bool kept = false) {
    std::vector<NodeRef> nodes = made(args);
    NodeRef holder = shared ? noderef_copy(nodes[0]) : NodeRef(nullptr);
    std::string before = printed_args(nodes);
    BuiltinQuick q{};
    for (size_t k = 0; k < args.size(); ++k) {
        q.nodes[k] = nodes[k].node;
        q.smalls[k] = args[k].small;
    }
    q.kept[0] = kept;
    q.box = [](void*, i64 n) {
        NodeRef leaf = integer_make_leaf(n);
        Node* raw = leaf.node;
        leaf.node = nullptr;
        return raw;
    };
    Seen seen;
    seen.answered = entry.quick(q);
    if (!seen.answered) {
        EXPECT_EQ(printed_args(nodes), before) << entry.name << ": declined after changing its arguments";
        return seen;
    }
    NodeRef answer(q.node);  // its own reference
    seen.taken = nodes[0].node != nullptr && q.nodes[0] == nullptr;
    seen.same = seen.taken && q.node == nodes[0].node;
    for (size_t k = 0; k < args.size(); ++k)
        if (nodes[k].node != nullptr && q.nodes[k] == nullptr) nodes[k].node = nullptr;  // taken over
    seen.answer = q.node != nullptr ? printed(q.node) : std::to_string(q.small);
    if (holder.node != nullptr) seen.after = printed(holder.node);
    if (kept) seen.after = printed(nodes[0].node);
    return seen;
}

// The builtin called on values as compiled code calls it: the caller's one
// reference to each argument goes into the call.
Seen run_builtin(const BuiltinEntry& entry, const std::vector<Arg>& args, bool shared) {
    std::vector<NodeRef> nodes = made(args);
    NodeRef holder = shared ? noderef_copy(nodes[0]) : NodeRef(nullptr);
    BuiltinCall call;
    call.count = int(args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        call.nodes[k] = nodes[k].node;
        nodes[k].node = nullptr;
        call.smalls[k] = args[k].small;
    }
    i64 small_result = 0;
    call.small_result = &small_result;
    NodeRef r = entry.fn(std::move(call));
    Seen seen;
    seen.answered = true;
    seen.answer = r.node != nullptr ? printed(r.node) : std::to_string(small_result);
    if (holder.node != nullptr) seen.after = printed(holder.node);
    return seen;
}

TEST_F(QuickWays, AnswerAsTheBuiltinsDo) {
    auto abc = [] { return array_of({num(7), leaf("K"), post("xy")}); };
    auto holed = [] {
        NodeRef a = array_of({num(1), num(2)});
        cray_set(noderef_copy(a), 1, leaf("U"));  // an empty slot
        return a;
    };
    auto bytes = [] { return post("hello"); };
    auto text = [] { return zits_from_string(string_from_cstr("a[b]c")); };
    auto word = [] { return noderef_from_cstr("[word]"); };
    auto digits = [] { return num(3); };
    auto big = [] { return noderef_from_cstr("123456789012345678901234567890"); };
    auto negative = [] { return noderef_from_cstr("0999999999999999999"); };  // -10^19 + 1
    auto fraction = [] { return noderef_from_cstr("001"); };
    static const char buffer[] = "\x01\x02\x03\x04\x05\x06\x07\x08\xff\xff\xff\xff\xff\xff\xff\xff";
    i64 at = i64(reinterpret_cast<uintptr_t>(buffer));
    auto address = [at] { return noderef_from_cstr(std::to_string(at + 8).c_str()); };  // as malloc answers
    auto two = [] { return real_make_leaf(2.0); };
    auto minus_one = [] { return real_make_leaf(-1.0); };
    auto minus_zero = [] { return real_make_leaf(-0.0); };
    auto infinity = [] { return real_make_leaf(-HUGE_VAL); };
    auto nan = [] { return real_make_leaf(std::nan("")); };
    struct Case {
        const char* name;
        std::vector<Arg> args;
    };
    const Case cases[] = {
        {"look", {node(abc), small(0)}},       {"look", {node(abc), small(2)}},
        {"look", {node(abc), small(-1)}},      {"look", {node(abc), small(-3)}},
        {"look", {node(abc), small(-4)}},      {"look", {node(abc), small(3)}},
        {"look", {node(abc), node(digits)}},   {"look", {node(holed), small(1)}},
        {"look", {node(bytes), small(4)}},     {"look", {node(bytes), small(5)}},
        {"look", {node(text), small(1)}},      {"look", {node(text), small(-1)}},
        {"look", {node(word), small(0)}},      {"look", {node(digits), small(0)}},
        {"look", {small(5), small(0)}},        {"look", {node(abc), node(bytes)}},
        {"rank", {node(abc)}},                 {"rank", {node(holed)}},
        {"rank", {node(bytes)}},               {"rank", {node(text)}},
        {"rank", {node(word)}},                {"rank", {node(digits)}},
        {"rank", {small(12)}},                 {"cork", {node(abc), small(1), small(9)}},
        {"cork", {node(abc), small(-1), node(word)}}, {"cork", {node(abc), small(3), small(9)}},
        {"cork", {node(holed), small(1), small(4)}},  {"cork", {node(abc), node(digits), small(9)}},
        {"cork", {node(bytes), small(0), small(74)}}, {"cork", {node(bytes), small(-1), small(321)}},
        {"cork", {node(bytes), small(5), small(74)}}, {"cork", {node(bytes), small(0), node(word)}},
        {"cork", {node(text), small(0), small(122)}}, {"cork", {node(text), small(1), small(122)}},
        {"cork", {node(text), small(0), small(91)}},  {"cork", {node(word), small(2), small(65)}},
        {"cork", {node(digits), small(0), node([] { return leaf("K"); })}},
        {"refh", {small(at)}},                 {"refh", {small(-at)}},
        {"refi", {small(at + 1)}},             {"refj", {small(at + 4)}},
        {"refk", {small(at)}},                 {"refk", {small(at + 8)}},
        {"refh", {node(address)}},              {"isdigit", {small(48)}},
        {"isdigit", {small(47)}},              {"isspace", {small(32 + (i64(1) << 32))}},
        {"isupper", {small(-191)}},            {"isalpha", {node(word)}},
        {"plus", {node(bytes), small(-42)}},   {"plus", {node(bytes), node(text)}},
        {"plus", {node(bytes), node(bytes)}},  {"plus", {node(text), small(7)}},
        {"plus", {node(text), node(word)}},    {"plus", {node(text), node(bytes)}},
        {"plus", {node(word), node(digits)}},  {"plus", {node(abc), node(abc)}},
        {"plus", {small(1), small(2)}},        {"over", {node(abc), small(5)}},
        {"over", {node(holed), small(-5)}},    {"over", {node(abc), node(word)}},
        {"over", {node(bytes), small(2)}},     {"over", {node(digits), small(2)}},
        {"plus", {node(big), small(-7)}},      {"dash", {small(5), node(negative)}},
        {"mult", {node(big), node(negative)}}, {"over", {node(big), small(-7)}},
        {"over", {node(negative), small(0)}},  {"cent", {node(big), node(negative)}},
        {"cent", {node(negative), small(7)}},  {"cent", {node(big), node(fraction)}},
        {"plus", {node(digits), node(digits)}}, {"same", {node(big), small(0)}},
        {"same", {small(-1), node(negative)}}, {"same", {node(digits), small(3)}},
        {"diff", {node(big), small(12)}},      {"diff", {node(fraction), small(0)}},
        {"plus", {node(digits), small(4)}},    {"dash", {small(-5), node(digits)}},
        {"mult", {small(999999999999999999), small(999999999999999999)}},
        {"mult", {small(999999999), small(-999999999)}},
        {"plus", {small(999999999999999999), small(1)}},
        {"over", {small(-7), small(2)}},       {"over", {small(7), small(0)}},
        {"cent", {small(-7), small(2)}},       {"cent", {small(7), small(-2)}},
        {"cent", {small(7), small(0)}},        {"over", {node(digits), small(-2)}},
        {"sqrt", {node(two)}},                 {"sqrt", {node(minus_one)}},
        {"sqrt", {node(infinity)}},            {"sqrt", {small(4)}},
        {"sqrt", {node(digits)}},              {"sqrt", {node(word)}},
        {"fabs", {node(minus_zero)}},          {"fabs", {node(nan)}},
        {"floor", {node(minus_one)}},          {"exp", {node(infinity)}},
    };
    for (const Case& c : cases) {
        const BuiltinEntry& entry = builtin_registry().find(string_from_cstr(c.name))->second;
        ASSERT_NE(entry.quick, nullptr) << c.name;
        for (bool shared : {false, true}) {
            if (shared && !c.args[0].make) continue;
            std::string label = std::string(c.name) + " case " + std::to_string(&c - cases) + (shared ? " shared" : "");
            Seen quick = run_quick(entry, c.args, shared);
            if (!quick.answered) continue;
            Seen own = run_builtin(entry, c.args, shared);
            EXPECT_EQ(quick.answer, own.answer) << label;
            EXPECT_EQ(quick.after, own.after) << label;
        }
        // The caller reading the first argument again: as if another held it.
        if (c.args[0].make) {
            Seen quick = run_quick(entry, c.args, false, true);
            if (quick.answered) {
                Seen own = run_builtin(entry, c.args, true);
                EXPECT_EQ(quick.answer, own.answer) << c.name << " case " << (&c - cases) << " kept";
                EXPECT_EQ(quick.after, own.after) << c.name << " case " << (&c - cases) << " kept";
            }
        }
    }
    // An array's slot is handed back as the node it holds, on both ways.
    NodeRef a = abc();
    BuiltinQuick q{};
    q.nodes[0] = a.node;
    q.smalls[1] = 2;
    const BuiltinEntry& look = builtin_registry().find(string_from_cstr("look"))->second;
    ASSERT_TRUE(look.quick(q));
    NodeRef element(q.node);
    EXPECT_EQ(element.node, leaf_vector_slot(a.node, 2));
}

// An array used as a stack (pushed with over, popped with dash) and a text
// grown a piece at a time with plus: the quick ways answer only on a value
// the caller alone holds, with the builtin's answer, taking the value over
// (a pop answers with the very node); on a value another holds, or one the
// caller reads again, and wherever the builtin refuses or copies, they
// decline and the builtin runs.
TEST_F(QuickWays, StacksAndTextsChangeInPlaceOnlyWhenAlone) {
    auto stack = [] { return array_of({num(1), post("ab"), noderef_from_cstr("[c]")}); };
    auto empty = [] { return cray(); };
    auto bytes = [] { return post("hello"); };
    auto text = [] { return zits_from_string(string_from_cstr("a[b]c")); };
    auto word = [] { return noderef_from_cstr("[word]"); };
    auto digits = [] { return num(3); };
    auto big = [] { return noderef_from_cstr("123456789012345678901234567890"); };
    auto fraction = [] { return noderef_from_cstr("002"); };
    auto ratio = [] { return real(1.5); };
    auto listed = [] { return list_int(leaf("K")); };          // 0 as a list of bits
    auto unreadable = [] { return list_int(node_app2(leaf("J"), num(5), leaf("K"))); };  // a bit that is none
    auto truth = [] { return leaf("K"); };
    auto error = [] { return leaf("Z"); };
    auto pair = [] { return node_app2(leaf("V"), num(1), num(2)); };
    auto cell = [] { return node_app2(leaf("J"), num(1), leaf("K")); };
    // What the quick way does when the caller alone holds the first
    // argument: declines; answers (with that node or the one its text moved
    // to); answers with that very node; answers with another.
    enum Way { DECLINES, ANSWERS, IN_PLACE, MOVED };
    struct Case {
        const char* name;
        std::vector<Arg> args;
        Way way;
    };
    const Case cases[] = {
        // pushed: a small integer and a node of each data kind
        {"over", {node(stack), small(4)}, ANSWERS},        {"over", {node(empty), small(-4)}, ANSWERS},
        {"over", {node(stack), node(digits)}, ANSWERS},    {"over", {node(stack), node(big)}, ANSWERS},
        {"over", {node(stack), node(fraction)}, ANSWERS},  {"over", {node(stack), node(ratio)}, ANSWERS},
        {"over", {node(stack), node(bytes)}, ANSWERS},     {"over", {node(stack), node(word)}, ANSWERS},
        {"over", {node(stack), node(text)}, ANSWERS},      {"over", {node(stack), node(stack)}, ANSWERS},
        {"over", {node(stack), node(listed)}, ANSWERS},
        // not appended: void and a number that does not read (the builtin's Z)
        {"over", {node(stack), node(truth)}, DECLINES},    {"over", {node(stack), node(error)}, DECLINES},
        {"over", {node(stack), node(pair)}, DECLINES},     {"over", {node(stack), node(cell)}, DECLINES},
        {"over", {node(stack), node(unreadable)}, DECLINES},
        {"over", {node(bytes), small(2)}, DECLINES},       {"over", {node(word), node(digits)}, DECLINES},
        // popped: the last slots in place, the first into a new array
        {"dash", {node(stack), small(1)}, IN_PLACE},       {"dash", {node(stack), small(3)}, IN_PLACE},
        {"dash", {node(stack), node(digits)}, IN_PLACE},   {"dash", {node(stack), small(0)}, MOVED},
        {"dash", {node(stack), small(-1)}, MOVED},         {"dash", {node(stack), small(-3)}, MOVED},
        {"dash", {node(stack), small(4)}, DECLINES},       {"dash", {node(stack), small(-4)}, DECLINES},
        {"dash", {node(empty), small(1)}, DECLINES},       {"dash", {node(stack), node(big)}, DECLINES},
        {"dash", {node(stack), node(word)}, DECLINES},
        // a text's end dropped in place (Z where a data text's kept bytes
        // would not balance); its front, a copy
        {"dash", {node(bytes), small(-2)}, IN_PLACE},      {"dash", {node(bytes), small(-5)}, IN_PLACE},
        {"dash", {node(text), small(-1)}, IN_PLACE},       {"dash", {node(text), small(-2)}, MOVED},
        {"dash", {node(bytes), small(2)}, DECLINES},       {"dash", {node(bytes), small(-6)}, DECLINES},
        {"dash", {node(text), small(-6)}, DECLINES},       {"dash", {node(word), small(1)}, DECLINES},
        // a text grown by pieces and numbers
        {"plus", {node(bytes), small(-42)}, ANSWERS},      {"plus", {node(bytes), node(word)}, ANSWERS},
        {"plus", {node(bytes), node(bytes)}, ANSWERS},     {"plus", {node(text), small(7)}, ANSWERS},
        {"plus", {node(text), node(digits)}, DECLINES},    {"plus", {node(word), node(word)}, ANSWERS},
        {"plus", {node(text), node(bytes)}, DECLINES},     {"plus", {node(bytes), node(ratio)}, DECLINES},
        {"plus", {node(stack), node(stack)}, DECLINES},    {"plus", {node(bytes), node(truth)}, DECLINES},
    };
    for (const Case& c : cases) {
        const BuiltinEntry& entry = builtin_registry().find(string_from_cstr(c.name))->second;
        std::string label = std::string(c.name) + " case " + std::to_string(&c - cases);
        Seen alone = run_quick(entry, c.args, false);
        EXPECT_EQ(alone.answered, c.way != DECLINES) << label;
        if (alone.answered) {
            EXPECT_EQ(alone.answer, run_builtin(entry, c.args, false).answer) << label;
            EXPECT_TRUE(alone.taken) << label << ": answered without taking the value over";
            if (c.way != ANSWERS) {
                EXPECT_EQ(alone.same, c.way == IN_PLACE) << label;
            }
        }
        EXPECT_FALSE(run_quick(entry, c.args, true).answered) << label << " shared";
        EXPECT_FALSE(run_quick(entry, c.args, false, true).answered) << label << " kept";
    }
}

// The byte streams' quick ways read and write what the builtins do: two
// files of the same bytes, one read by each way to its end, and one byte
// written by each way to a file of its own.
TEST_F(QuickWays, StreamsAsTheBuiltinsDo) {
    auto entry = [](const char* name) { return builtin_registry().find(string_from_cstr(name))->second; };
    auto stream_of = [](const char* bytes) {
        FILE* f = std::tmpfile();
        std::fputs(bytes, f);
        std::rewind(f);
        return f;
    };
    for (const char* name : {"fgetc", "getc"}) {
        FILE* quick = stream_of("ab\xff");
        FILE* own = stream_of("ab\xff");
        for (int i = 0; i < 5; ++i) {
            BuiltinQuick q{};
            q.smalls[0] = i64(reinterpret_cast<uintptr_t>(quick));
            ASSERT_TRUE(entry(name).quick(q)) << name;
            EXPECT_EQ(std::to_string(q.small), run_builtin(entry(name), {small(i64(reinterpret_cast<uintptr_t>(own)))}, false).answer)
                << name << " " << i;
        }
        std::fclose(quick);
        std::fclose(own);
    }
    for (const char* name : {"fputc", "putc"}) {
        FILE* quick = std::tmpfile();
        FILE* own = std::tmpfile();
        BuiltinQuick q{};
        q.smalls[0] = 65 + (i64(1) << 32);  // its C int: 65
        q.smalls[1] = i64(reinterpret_cast<uintptr_t>(quick));
        ASSERT_TRUE(entry(name).quick(q)) << name;
        std::string answer = run_builtin(entry(name), {small(65 + (i64(1) << 32)), small(i64(reinterpret_cast<uintptr_t>(own)))}, false).answer;
        EXPECT_EQ(std::to_string(q.small), answer) << name;
        EXPECT_EQ(std::ftell(quick), std::ftell(own)) << name;
        std::fclose(quick);
        std::fclose(own);
    }
    BuiltinQuick stray{};
    stray.smalls[0] = 12;  // no stream: the builtin answers, with its errno
    EXPECT_FALSE(entry("fgetc").quick(stray));
}

}  // namespace
