// Bridge conventions: argument positions, the class tests in order, the C
// values they convert to, and the result classes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "bridge.h"
#include "builtin_classes.h"
#include "capture.h"
#include "host_fixture.h"
#include "registry.h"

using namespace host_test;

namespace {

using BridgeArguments = HostTest;
using BridgeClasses = HostTest;
using BridgeConvert = HostTest;
using BridgeStrayAddress = HostTest;
using BridgePin = HostTest;
using BridgeResults = HostTest;
using BridgeTake = HostTest;

// The implementation registered under name.
BuiltinFn builtin_named(const std::string& name) {
    for (const BuiltinSpec& spec : BUILTIN_SPECS)
        if (name == spec.name) return spec.fn;
    ADD_FAILURE() << "no builtin " << name;
    return nullptr;
}

TEST_F(BridgeArguments, ReadsTheSpineRightToLeft) {
    NodeRef a = leaf("1"), b = leaf("2"), c = leaf("3");
    NodeRef app = apply("f", {a, b, c});
    NodeRef out[3]{nullptr, nullptr, nullptr};
    call_arguments(app, 3, out);
    EXPECT_EQ(out[0].node, a.node);
    EXPECT_EQ(out[1].node, b.node);
    EXPECT_EQ(out[2].node, c.node);
    NodeRef one[1]{nullptr};
    call_arguments(app, 1, one);  // a1 of arity 1 is the outermost argument
    EXPECT_EQ(one[0].node, c.node);
    NodeRef bare = leaf("rand");
    call_arguments(bare, 0, nullptr);  // arity 0 reads nothing of a leaf
}

TEST_F(BridgeArguments, BorrowsWhatTheCallHolds) {
    // The machine's argument list holds one reference and the applying pair
    // one; the bridge reads the argument where the call keeps it.
    NodeRef listed = leaf("[ab]");
    NodeRef app = node_make_app(leaf("f"), noderef_copy(listed));
    BridgeCall call;
    BuiltinCall args(std::move(app));
    ASSERT_TRUE(bridge_take(call, args, "T"));
    EXPECT_EQ(call.arg[0], listed.node);
    EXPECT_EQ(node_refcount(listed.node), 2u);
}

TEST_F(BridgeClasses, AcceptExactlyTheirTerms) {
    // Columns: integer, text, real, natural, number.
    struct Case {
        const char* what;
        NodeRef term;
        const char* passes;
    } cases[] = {
        {"hint", leaf("42"), "ITNU"},
        {"negative hint", leaf("05"), "ITU"},
        {"zero", leaf("0"), "ITNU"},
        {"K", leaf("K"), "INU"},
        {"list integer", list_int(leaf("K")), "ITNU"},
        {"numb", leaf("0017"), "U"},
        {"real", real(1.5), "R"},
        {"post", post("abc"), "T"},
        {"empty post", post(""), "T"},
        {"zits leaf", leaf("[ab]"), "T"},
        {"zits pair", zits_pair("[ab]", "[c]"), "T"},
        {"cray", cray(), ""},
        {"error", leaf("Z"), ""},
        {"truth", leaf("H"), ""},
        {"function", node_make_app(leaf("K"), leaf("5")), ""},
    };
    for (const Case& c : cases) {
        for (char cls : std::string("ITRNU")) {
            bool expected = std::strchr(c.passes, cls) != nullptr;
            EXPECT_EQ(bridge_test(cls, c.term), expected) << c.what << " as " << cls;
        }
    }
}

// A small integer compiled code holds unboxed passes the classes its digit
// leaf passes and converts to the same C value, and an integer result goes
// back unboxed to a caller that takes one.
TEST_F(BridgeClasses, UnboxedSmallIntegersAsTheirLeaves) {
    for (i64 v : {i64(42), i64(-5), i64(0), i64(999999999999999999)}) {
        for (char cls : std::string("ITRNU")) {
            NodeRef as_leaf = integer_make_leaf(v);
            BuiltinCall boxed(apply("f", {as_leaf}));
            BuiltinCall unboxed;
            unboxed.count = 1;
            unboxed.nodes[0] = nullptr;
            unboxed.smalls[0] = v;
            BridgeCall a, b;
            bool passes = bridge_take(a, boxed, std::string(1, cls).c_str());
            EXPECT_EQ(bridge_take(b, unboxed, std::string(1, cls).c_str()), passes) << v << " as " << cls;
            if (passes && cls != 'R') {
                EXPECT_EQ(a.word[0], b.word[0]) << v << " as " << cls;
            }
        }
    }
    i64 small = 0;
    BuiltinCall values;
    values.small_result = &small;
    EXPECT_EQ(bridge_signed(values, -7).node, nullptr);
    EXPECT_EQ(small, -7);
    EXPECT_EQ(text(bridge_unsigned(values, ~u64(0))), "18446744073709551615");  // too big to go unboxed
}

TEST_F(BridgeClasses, RefuseUnreadableListForms) {
    // ((J K) x) with junk below passes term_is_integer but has no value.
    NodeRef junk = list_int(node_make_app(leaf("Q"), leaf("Q")));
    ASSERT_TRUE(term_is_integer(noderef_copy(junk)));
    for (char cls : std::string("ITNU")) EXPECT_FALSE(bridge_test(cls, junk)) << cls;
}

TEST_F(BridgeConvert, IntegersWrapModulo2To64) {
    struct Case {
        NodeRef term;
        u64 word;
        int as_int;
    } cases[] = {
        {leaf("05"), u64(-5), -5},
        {leaf("K"), 0, 0},
        {leaf("18446744073709551615"), ~u64(0), -1},
        {leaf("18446744073709551619"), 3, 3},    // 2^64 + 3
        {leaf("4294967361"), 4294967361u, 65},  // 2^32 + 65
        {leaf("09223372036854775808"), u64(1) << 63, 0},
    };
    for (const Case& c : cases) {
        BridgeCall call;
        BuiltinCall args(apply("f", {c.term}));
        ASSERT_TRUE(bridge_take(call, args, "I"));
        EXPECT_EQ(call.word[0], c.word) << text(c.term);
        EXPECT_EQ(bridge_int(call, 0), c.as_int) << text(c.term);
    }
}

TEST_F(BridgeConvert, NumbersTakeTheAbsoluteValue) {
    BridgeCall call;
    BuiltinCall args(apply("f", {leaf("05"), leaf("K")}));
    ASSERT_TRUE(bridge_take(call, args, "UU"));
    EXPECT_EQ(call.word[0], 5u);
    EXPECT_EQ(call.word[1], 0u);
}

TEST_F(BridgeConvert, TextsPointIntoTheirOwnLeaves) {
    NodeRef p = post("abc"), empty = post(""), z = leaf("[ab]");
    char host[] = "host";
    BridgeCall call;
    BuiltinCall args(apply("f", {p, empty, z, addr(host)}));
    ASSERT_TRUE(bridge_take(call, args, "TTTT"));
    EXPECT_EQ(bridge_pointer<const char>(call, 0), payload(p));
    EXPECT_STREQ(bridge_pointer<const char>(call, 1), "");
    EXPECT_EQ(bridge_pointer<const char>(call, 1), payload(empty));
    EXPECT_EQ(bridge_pointer<const u8>(call, 2), leaf_bytes(z.node));
    EXPECT_STREQ(bridge_pointer<const char>(call, 2), "[ab]");
    EXPECT_EQ(bridge_pointer<char>(call, 3), host);
}

TEST_F(BridgeConvert, DataPairsAreFlattenedAndHeldForTheCall) {
    BridgeCall call;
    BuiltinCall args(apply("f", {zits_pair("[ab]", "[c]")}));
    ASSERT_TRUE(bridge_take(call, args, "T"));
    ASSERT_NE(call.kept[0], nullptr);
    EXPECT_STREQ(bridge_pointer<const char>(call, 0), "[ab[c]]");
    EXPECT_EQ(bridge_pointer<const u8>(call, 0), leaf_bytes(call.kept[0]));
}

TEST_F(BridgeConvert, RealsAndNaturals) {
    BridgeCall call;
    BuiltinCall args(apply("f", {real(-2.25), leaf("7")}));
    ASSERT_TRUE(bridge_take(call, args, "RN"));
    EXPECT_EQ(call.real[0], -2.25);
    EXPECT_EQ(call.word[1], 7u);
}

TEST_F(BridgeTake, StopsAtTheFirstFailure) {
    // A real path fails first: the data pair after it is neither tested nor
    // flattened, and nothing is converted.
    BridgeCall call;
    BuiltinCall args(apply("f", {real(1.0), zits_pair("[a]", "[b]")}));
    EXPECT_FALSE(bridge_take(call, args, "TT"));
    EXPECT_EQ(call.kept[1], nullptr);
    EXPECT_EQ(call.word[0], 0u);

    BridgeCall second;
    BuiltinCall args2(apply("f", {leaf("5"), cray()}));
    EXPECT_FALSE(bridge_take(second, args2, "II"));
    EXPECT_EQ(second.word[0], 0u);  // tested, not converted
}

TEST_F(BridgeTake, ReleasesEverythingOnEveryPath) {
    NodeRef a = leaf("[ab]");
    {
        BridgeCall call;
        BuiltinCall args(apply("f", {a}));
        EXPECT_TRUE(bridge_take(call, args, "T"));
    }
    EXPECT_EQ(node_refcount(a.node), 1u);
    {
        BridgeCall call;
        BuiltinCall args2(apply("f", {a}));
        EXPECT_FALSE(bridge_take(call, args2, "R"));
    }
    EXPECT_EQ(node_refcount(a.node), 1u);
}

TEST_F(BridgePin, KeepsTheFlatLeafAfterTheCall) {
    const char* flat;
    {
        BridgeCall call;
        BuiltinCall args(apply("f", {zits_pair("[xy]", "[z]")}));
        ASSERT_TRUE(bridge_take(call, args, "T"));
        flat = bridge_pointer<const char>(call, 0);
        bridge_pin_text(call, 0);
        EXPECT_EQ(call.kept[0], nullptr);
    }
    EXPECT_STREQ(flat, "[xy[z]]");  // still alive, held by the pin list
}

// Pins the flattened text of pair as a search result would; its address.
const char* pin_pair(const NodeRef& pair) {
    BridgeCall call;
    BuiltinCall args2(apply("f", {pair}));
    EXPECT_TRUE(bridge_take(call, args2, "T"));
    bridge_pin_text(call, 0);
    return bridge_pointer<const char>(call, 0);
}

TEST_F(BridgePin, OneCopyPerLivePair) {
    NodeRef pair = zits_pair("[xy]", "[z]");
    i64 before = bridge_pinned_count();
    const char* first = pin_pair(pair);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(pin_pair(pair), first);
    EXPECT_EQ(bridge_pinned_count(), before + 1);
    EXPECT_STREQ(first, "[xy[z]]");
}

TEST_F(BridgePin, DroppedPairsLeaveABoundedNumberOfCopies) {
    NodeRef held = zits_pair("[kept]", "[k]");
    const char* kept = pin_pair(held);
    for (int i = 0; i < 10000; ++i) pin_pair(zits_pair("[dropped]", "[d]"));
    EXPECT_LT(bridge_pinned_count(), 200);
    EXPECT_STREQ(kept, "[kept[k]]");  // its pair is still held
    EXPECT_EQ(pin_pair(held), kept);
}

// The lowest address the host maps: vm.mmap_min_addr, but never below the
// first page; 0, the small integers and the page below it name no memory,
// nor do the top of the user address space and everything above it (every
// negative integer), while a wild address between stays the program's own
// to pass. A range is one a program may own when it names no byte or lies
// between the two.
TEST_F(BridgeStrayAddress, IsTheHostsUserAddressSpace) {
    u64 host = 65536;
    std::ifstream("/proc/sys/vm/mmap_min_addr") >> host;
    u64 lowest = std::max<u64>(host, 4096);
    EXPECT_EQ(bridge_lowest_address(), lowest);
    const u64 top = BRIDGE_ADDRESS_TOP;
    struct Case {
        u64 word;
        bool address, stray;
    } cases[] = {
        {0, false, false},         {1, false, true},         {42, false, true},
        {lowest - 1, false, true}, {lowest, true, false},    {top - 1, true, false},
        {top, false, true},        {u64(1) << 63, false, true}, {~u64(0), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bridge_is_address(c.word), c.address) << c.word;
        EXPECT_EQ(bridge_is_stray(c.word), c.stray) << c.word;
    }
    struct Range {
        u64 word, count;
        bool owned;
    } ranges[] = {
        {0, 0, true},          {~u64(0), 0, true},          {lowest, 1, true},
        {top - 1, 1, true},    {lowest, top - lowest, true}, {lowest, top - lowest + 1, false},
        {top - 1, 2, false},   {lowest, ~u64(0), false},     {0, 1, false},
        {~u64(0), 1, false},   {top, 1, false},
    };
    for (const Range& r : ranges) EXPECT_EQ(bridge_is_range(r.word, r.count), r.owned) << r.word << " " << r.count;
}

// Each family's answer to an integer that names no memory in an address
// place (a small one, -1, the top of the user address space), every other
// argument sound: the failure result the null address gets, errno EFAULT
// where the builtin sets errno (0: left alone), and nothing read or written.
TEST_F(BridgeStrayAddress, GetsTheFailureResultAndTouchesNothing) {
    char buffer[64] = "1.2.3.4";
    char before[sizeof buffer];
    std::memcpy(before, buffer, sizeof buffer);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    NodeRef b = addr(buffer), s = addr(file), d = num(fileno(file)), zero = num(0);
    for (u64 word : {u64(42), ~u64(0), BRIDGE_ADDRESS_TOP}) {
        NodeRef stray = unum(word);
        struct Case {
            const char* name;
            std::vector<NodeRef> args;
            std::string answer;
            int error;
        } cases[] = {
            // strings
            {"strlen", {num(7)}, "Z", 0},
            {"strlen", {stray}, "Z", 0},
            {"strcmp", {post("a"), stray}, "Z", 0},
            {"strchr", {stray, num('a')}, "Z", 0},
            // memory blocks
            {"memcpy", {num(8), num(9), num(4)}, "Z", 0},
            {"memcpy", {b, stray, num(4)}, "Z", 0},
            {"memmove", {stray, b, num(4)}, "Z", 0},
            {"memset", {stray, zero, num(1)}, "Z", 0},
            {"memchr", {stray, zero, num(1)}, "Z", 0},
            {"memcmp", {b, stray, num(1)}, "Z", 0},
            {"bzero", {stray, num(1)}, "Z", 0},
            {"realloc", {stray, num(8)}, "0", EFAULT},
            {"free", {stray}, "I", 0},
            // streams
            {"puts", {stray}, "01", EFAULT},
            {"fgetc", {stray}, "01", EFAULT},
            {"fputs", {num(5), s}, "01", EFAULT},
            {"fputs", {b, stray}, "01", EFAULT},
            {"fputc", {num('a'), stray}, "01", EFAULT},
            {"fgets", {b, num(10), stray}, "0", EFAULT},
            {"fgets", {stray, num(10), s}, "0", EFAULT},
            {"fread", {stray, num(1), num(1), s}, "0", EFAULT},
            {"fwrite", {stray, num(1), num(1), s}, "0", EFAULT},
            {"fopen", {post("/"), stray}, "0", EFAULT},
            {"fdopen", {num(1), stray}, "0", EFAULT},
            {"fgetpos", {s, stray}, "01", EFAULT},
            {"fflush", {stray}, "01", EFAULT},
            {"fclose", {stray}, "01", EFAULT},
            {"setbuf", {s, stray}, "I", EFAULT},
            {"tmpnam", {stray}, "0", EFAULT},
            // descriptors, the file at its end
            {"read", {d, stray, num(16)}, "01", EFAULT},
            {"write", {d, stray, num(1)}, "01", EFAULT},
            // time
            {"time", {stray}, "01", EFAULT},
            {"ctime", {stray}, "0", EFAULT},
            {"gmtime", {stray}, "0", EFAULT},
            {"mktime", {stray}, "01", EFAULT},
            {"strftime", {b, num(64), post("%Y"), stray}, "0", EFAULT},
            // directories
            {"opendir", {stray}, "0", EFAULT},
            {"readdir", {stray}, "0", EFAULT},
            {"closedir", {stray}, "01", EFAULT},
            // parsing and building
            {"atoi", {stray}, "0", EFAULT},
            {"strtol", {post("12"), stray, num(10)}, "0", EFAULT},
            {"strcpy", {stray, post("a")}, "0", EFAULT},
            {"strcpy", {b, stray}, "0", EFAULT},
            {"strncpy", {stray, b, num(1)}, "0", EFAULT},
            {"strncat", {b, stray, num(1)}, "0", EFAULT},
            {"strtok", {stray, post(" ")}, "0", EFAULT},
            {"strtok_r", {b, post(" "), stray}, "0", EFAULT},
            {"strdup", {stray}, "0", EFAULT},
            // process
            {"system", {stray}, "01", EFAULT},
            {"getenv", {stray}, "0", EFAULT},
            // sockets, address texts and the resolver (which keeps errno)
            {"inet_pton", {num(2), stray, b}, "01", EFAULT},
            {"inet_pton", {num(2), b, stray}, "01", EFAULT},
            {"inet_ntop", {num(2), stray, b, num(16)}, "0", EFAULT},
            {"gethostname", {stray, num(16)}, "01", EFAULT},
            {"fd_set", {num(3), stray}, "I", EFAULT},
            {"accept", {num(3), zero, stray}, "01", EFAULT},
            {"recv", {num(3), stray, num(1), zero}, "01", EFAULT},
            {"send", {num(3), stray, num(1), zero}, "01", EFAULT},
            {"recvfrom", {num(3), b, num(1), zero, b, stray}, "01", EFAULT},
            {"sendto", {num(3), stray, num(1), zero, zero, zero}, "01", EFAULT},
            {"getaddrinfo", {stray, zero, zero, b}, text(num(EAI_FAIL)), 0},
            {"getaddrinfo", {zero, b, zero, stray}, text(num(EAI_FAIL)), 0},
            {"getnameinfo", {stray, num(16), b, num(16), zero, zero, zero}, text(num(EAI_FAIL)), 0},
            {"freeaddrinfo", {stray}, "I", 0},
            // byte images
            {"post", {stray, num(3)}, "Z", 0},
            {"copy", {post("abc"), stray}, "Z", 0},
        };
        for (const Case& c : cases) {
            errno = 0;
            EXPECT_EQ(answer(builtin_named(c.name), c.args), c.answer) << c.name << " " << word;
            EXPECT_EQ(errno, c.error) << c.name << " " << word;
        }
        errno = 0;
        EXPECT_EQ(real_leaf_value(call(builtin_named("frexp"), {real(3.0), stray})), 0.0);
        EXPECT_EQ(errno, EFAULT);
        EXPECT_EQ(real_leaf_value(call(builtin_named("strtod"), {post("2.5"), stray})), 0.0);
    }
    EXPECT_EQ(std::memcmp(buffer, before, sizeof buffer), 0);
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

// Calls every builtin of calls in one child, in order, writing each name
// before its call where the test reads it (the builtins' own descriptors 0
// to 2 lead nowhere); answers the name of the call that did not come back
// ("" when all did).
std::string bridge_faulting_call(const std::vector<std::pair<std::string, std::vector<NodeRef>>>& calls) {
    std::fflush(nullptr);
    ChildOutcome child = capture_child([&] {
        int names = dup(1);
        int null_fd = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) dup2(null_fd, fd);
        for (const auto& [name, args] : calls) {
            std::string line = name + "\n";
            if (write(names, line.data(), line.size()) != ssize_t(line.size())) _exit(2);
            call(builtin_named(name), args);
        }
    });
    if (child.signal == 0 && child.status == 0) return "";
    child.out.pop_back();  // the last name's newline
    return child.out.substr(child.out.rfind('\n') + 1);
}

// Every builtin that takes its arguments through the bridge, but the raw
// accessors (which read what they are told) and exit, given one integer
// that names no memory (small, at the top of the user address space or
// negative) for every argument that is not a real: it answers without a
// fault, as a count, a length or an address alike.
TEST_F(BridgeStrayAddress, NoBridgeBuiltinFaultsOnStrayIntegers) {
    std::vector<std::pair<std::string, std::string>> bridged;  // name, classes
    for (const BuiltinSpec& spec : BUILTIN_SPECS) {
        std::string classes, name = spec.name;
        if (name.rfind("ref", 0) == 0 || name == "exit") continue;
        if (builtin_classes_probe(spec.fn, spec.arity, &classes) && !classes.empty())
            bridged.emplace_back(name, classes);
    }
    EXPECT_GT(bridged.size(), 120u);
    for (u64 w : {u64(1), u64(42), bridge_lowest_address() - 1, BRIDGE_ADDRESS_TOP, u64(1) << 63, ~u64(0)}) {
        std::vector<std::pair<std::string, std::vector<NodeRef>>> calls;
        for (const auto& [name, classes] : bridged) {
            std::vector<NodeRef> args;
            for (char c : classes) args.push_back(c == BRIDGE_REAL ? real(1.0) : unum(w));
            calls.emplace_back(name, std::move(args));
        }
        EXPECT_EQ(bridge_faulting_call(calls), "") << "on " << w;
    }
}

TEST_F(BridgeResults, TextsOfEachClass) {
    BridgeCall call;  // the machine's: every result a leaf
    struct Case {
        NodeRef result;
        const char* text;
    } cases[] = {
        {bridge_signed(call, -1), "01"},
        {bridge_signed(call, int(0x80000000u)), "02147483648"},
        {bridge_signed(call, INT64_MIN), "09223372036854775808"},
        {bridge_unsigned(call, ~u64(0)), "18446744073709551615"},
        {bridge_address(call, nullptr), "0"},
        {bridge_unit(), "I"},
        {bridge_error(), "Z"},
        {bridge_truth(true), "K"},
        {bridge_truth(false), "H"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.result), c.text);
    EXPECT_EQ(real_leaf_value(bridge_real(0.5)), 0.5);
}

TEST_F(BridgeResults, EachCallMakesANewLeaf) {
    NodeRef a = bridge_error(), b = bridge_error();
    EXPECT_NE(a.node, b.node);
    EXPECT_EQ(node_refcount(a.node), 1u);
    NodeRef u = bridge_unit(), v = bridge_unit();
    EXPECT_NE(u.node, v.node);
}

}  // namespace
