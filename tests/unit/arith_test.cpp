// Integer arithmetic: the worked examples, small values against machine
// arithmetic, and large values against identities.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "arith.h"
#include "bignum.h"

namespace {

using i128 = __int128;

// A leaf of exactly the bytes of s, wrapped so it is released with the NodeRef.
NodeRef leaf(const std::string& s) { return noderef_wrap(leaf_new_from_bytes(s.data(), i64(s.size()))); }
NodeRef app(NodeRef a, NodeRef b) { return node_make_app(std::move(a), std::move(b)); }
// A list cell: J applied to a bit leaf, then to the rest.
NodeRef cell(const char* bit, NodeRef rest) { return app(app(leaf("J"), leaf(bit)), std::move(rest)); }
std::string text(const NodeRef& t) { return string_to_std(node_text(t)); }

// Writes v in decimal with a leading 0 for a negative value, the form the integer builtins read
// and print: minus 5 is 05, zero is just 0.
std::string itext(i128 v) {
    if (v == 0) return "0";
    bool neg = v < 0;
    // Negated as unsigned, so the most negative value is not an overflow.
    unsigned __int128 m = neg ? -(unsigned __int128)v : v;
    std::string s;
    while (m) {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    }
    return neg ? "0" + s : s;
}

// C++ division truncates toward zero; when a remainder is left and the signs differ the quotient
// steps down once: minus 7 over 2 truncates to minus 3 and becomes minus 4.
i128 floor_div(i128 a, i128 b) {
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

}  // namespace

TEST(Arith, WorkedExamples) {
    struct Case {
        NodeRef (*op)(NodeRef, NodeRef);
        const char *a, *b, *result;
    } cases[] = {
        {integer_add, "5", "05", "0"},       {integer_add, "05", "03", "08"},      {integer_add, "999", "1", "1000"},
        {integer_subtract, "3", "5", "02"},  {integer_subtract, "05", "05", "0"},  {integer_subtract, "0", "7", "07"},
        {integer_multiply, "0", "05", "0"},  {integer_multiply, "05", "5", "025"}, {integer_multiply, "05", "02", "10"},
        {integer_multiply, "99", "99", "9801"}, {integer_multiply, "2", "5", "10"}, {integer_multiply, "02", "5", "010"},
        {integer_divide, "7", "2", "3"},     {integer_divide, "07", "2", "04"},    {integer_divide, "7", "02", "04"},
        {integer_divide, "07", "02", "3"},   {integer_divide, "6", "03", "02"},    {integer_divide, "5", "0", "Z"},
        {integer_divide, "0", "05", "0"},
        {integer_remainder, "7", "3", "1"},  {integer_remainder, "07", "3", "2"},  {integer_remainder, "7", "03", "2"},
        {integer_remainder, "07", "03", "1"}, {integer_remainder, "6", "03", "0"}, {integer_remainder, "0", "03", "0"},
        {integer_remainder, "5", "0", "Z"},
        {integer_power, "2", "10", "1024"},  {integer_power, "02", "3", "08"},     {integer_power, "02", "2", "4"},
        {integer_power, "0", "0", "1"},      {integer_power, "0", "5", "0"},       {integer_power, "2", "01", "0"},
        {integer_power, "01", "01", "0"},    {integer_power, "01", "7", "01"},     {integer_power, "1", "99999999999999999999999", "1"},
    };
    for (auto& c : cases) EXPECT_EQ(text(c.op(leaf(c.a), leaf(c.b))), c.result) << c.a << " " << c.b;
    EXPECT_EQ(text(integer_add(cell("K", leaf("5")), leaf("1"))), "12");
    // A list cell as divisor or as remainder divisor is refused with Z.
    EXPECT_EQ(text(integer_divide(leaf("5"), cell("K", leaf("K")))), "Z");
    EXPECT_EQ(text(integer_remainder(leaf("05"), cell("K", leaf("K")))), "Z");
    // The flag picks the rounding: true rounds 7/2 down to 3, false up to 4; zero over 2 is 0
    // either way, and dividing by zero gives K, not Z.
    EXPECT_EQ(text(natural_divide(true, leaf("7"), leaf("2"))), "3");
    EXPECT_EQ(text(natural_divide(false, leaf("7"), leaf("2"))), "4");
    EXPECT_EQ(text(natural_divide(false, leaf("0"), leaf("2"))), "0");
    EXPECT_EQ(text(natural_divide(true, leaf("7"), leaf("0"))), "K");
}

// A product is returned already tagged: its arity code, no redex below, its aux value of 4, and
// the caller's reference as its only one.
TEST(Arith, ProductLeafComesTagged) {
    NodeRef p = integer_multiply(leaf("12"), leaf("012"));
    EXPECT_EQ(text(p), "0144");
    EXPECT_EQ(node_arity_code(p.node), unsigned(1 + ARITY_BIAS));
    EXPECT_FALSE(node_has_redex_below(p.node));
    EXPECT_EQ(node_aux(p.node), 4u);
    EXPECT_EQ(node_refcount(p.node), 1u);
    // A zero factor gives a plain leaf "0", its tag not yet computed.
    for (const char* other : {"0", "05"}) {
        NodeRef z = integer_multiply(leaf("0"), leaf(other));
        EXPECT_EQ(text(z), "0");
        EXPECT_EQ(node_tag(z.node), 0u);
    }
    EXPECT_EQ(node_tag(integer_multiply(leaf("05"), leaf("0")).node), 0u);
}

// Each operand is a random 64-bit value shifted right by a random amount, spreading sizes from one
// digit to full width; 128-bit references keep every product exact.
TEST(Arith, SmallValuesMatchMachineArithmetic) {
    std::mt19937_64 rng(31);
    for (int round = 0; round < 2000; round++) {
        i128 a = i128(i64(rng()) >> (rng() % 64)), b = i128(i64(rng()) >> (rng() % 64));
        NodeRef la = leaf(itext(a)), lb = leaf(itext(b));
        EXPECT_EQ(text(integer_add(la, lb)), itext(a + b));
        EXPECT_EQ(text(integer_subtract(la, lb)), itext(a - b));
        EXPECT_EQ(text(integer_multiply(la, lb)), itext(a * b));
        if (b != 0) {
            i128 q = floor_div(a, b);
            i128 r = a - b * q;
            EXPECT_EQ(text(integer_divide(la, lb)), itext(q)) << itext(a) << " / " << itext(b);
            // The remainder is compared with the size of a minus b times the rounded-down
            // quotient, so it carries no sign.
            EXPECT_EQ(text(integer_remainder(la, lb)), itext(r < 0 ? -r : r)) << itext(a) << " % " << itext(b);
        }
        // Base in minus 10 to 10 and exponent below 30: 10^29 still fits in 128 bits.
        i128 base = i128(i64(rng() % 21) - 10), p = 1;
        int e = int(rng() % 30);
        for (int i = 0; i < e; i++) p *= base;
        EXPECT_EQ(text(integer_power(leaf(itext(base)), leaf(itext(e)))), itext(p));
    }
}

// Operands of up to 3000 and 1500 digits, checked by identities rather than against machine
// arithmetic.
TEST(Arith, LargeValuesKeepIdentities) {
    std::mt19937_64 rng(17);
    auto number = [&](size_t digits) {
        // The first digit is 1 to 9 so no other 0 is in front; half the texts then get the 0 that
        // makes them negative.
        std::string s(1, char('1' + rng() % 9));
        while (s.size() < digits) s.push_back(char('0' + rng() % 10));
        return rng() % 2 ? s : "0" + s;
    };
    for (int round = 0; round < 20; round++) {
        NodeRef a = leaf(number(rng() % 3000 + 1)), b = leaf(number(rng() % 1500 + 1));
        NodeRef q = integer_divide(a, b), r = integer_remainder(a, b);
        // a = b q + s with s = a - b q of b's sign or zero, and |s| = r.
        NodeRef s = integer_subtract(a, integer_multiply(b, q));
        EXPECT_EQ(text(integer_abs(s)), text(r));
        EXPECT_TRUE(integer_less(integer_abs(s), integer_abs(b)));
        EXPECT_TRUE(integer_is_zero(s) || integer_is_nonnegative(s) == integer_is_nonnegative(b));
        EXPECT_EQ(text(integer_subtract(integer_add(a, b), b)), text(a));
    }
    // 2^1000 has 302 digits; its first and last ten are checked.
    std::string two_1000 = text(integer_power(leaf("2"), leaf("1000")));
    EXPECT_EQ(two_1000.size(), 302u);
    EXPECT_EQ(two_1000.substr(0, 10), "1071508607");
    EXPECT_EQ(two_1000.substr(292), "5668069376");
}

namespace {

// a + b (a - b when subtract) of two signed digit texts, on the binary
// engine: the reference for the sums written from the digits.
std::string binary_sum(const std::string& a, const std::string& b, bool subtract) {
    // Nonnegative when the text is one character, 0 included, or does not start with 0.
    auto sign_of = [](const std::string& s) { return s.size() == 1 || s[0] != '0'; };
    auto mag_of = [](const std::string& s) {
        size_t at = s.size() > 1 && s[0] == '0' ? 1 : 0;
        return big_from_digits(s.data() + at, s.size() - at);
    };
    // Subtraction flips b's sign, so a minus b is worked as a plus minus b.
    bool sa = sign_of(a), sb = sign_of(b) != subtract;
    BigNat ma = mag_of(a), mb = mag_of(b), m;
    bool nonnegative = sa;
    if (sa == sb) {
        m = big_add(ma, mb);
    } else if (big_compare(ma, mb) >= 0) {
        // Signs differ: the smaller size comes off the larger one, and the result takes the sign
        // of the larger one.
        m = big_sub(ma, mb);
    } else {
        m = big_sub(mb, ma);
        nonnegative = sb;
    }
    std::string digits = big_to_digits(m);
    // Zero never gets the leading 0 of a negative text.
    return nonnegative || digits == "0" ? digits : "0" + digits;
}

// A random signed text of n digits shaped to carry and borrow far: runs of
// nines and zeros, and now and then a copy of other's digits.
std::string carry_text(std::mt19937_64& rng, size_t n, const std::string& other) {
    std::string s(1, char('1' + rng() % 9));
    // Shape 0 fills with nines and shape 1 with zeros, so carries and borrows run across the whole
    // text; the other two shapes are random digits.
    int shape = int(rng() % 4);
    while (s.size() < n) s.push_back(shape == 0 ? '9' : shape == 1 ? '0' : char('0' + rng() % 10));
    // One time in five the text takes the size of other, so sums and differences meet equal sizes
    // and cancel to zero.
    if (rng() % 5 == 0 && !other.empty()) s = other[0] == '0' && other.size() > 1 ? other.substr(1) : other;
    return rng() % 2 ? s : "0" + s;
}

}  // namespace

TEST(Arith, SumsOfLongLeavesMatchTheBinaryEngine) {
    std::mt19937_64 rng(41);
    // Lengths on both sides of 8, 16, 64 and 72 digits, so digit runs end just before, on and
    // after those sizes.
    size_t lengths[] = {1, 7, 8, 9, 16, 63, 64, 65, 71, 72, 73, 200, 1001};
    for (int round = 0; round < 300; round++) {
        std::string a = carry_text(rng, lengths[rng() % 13], "");
        std::string b = carry_text(rng, lengths[rng() % 13], a);
        EXPECT_EQ(text(integer_add(leaf(a), leaf(b))), binary_sum(a, b, false)) << a << " + " << b;
        EXPECT_EQ(text(integer_subtract(leaf(a), leaf(b))), binary_sum(a, b, true)) << a << " - " << b;
    }
    // Texts with bytes other than digits, or "0" and K, take the limb path.
    std::string nines(80, '9'), odd = nines;
    odd[40] = ':';
    // The reference reads the odd text's value through adding 0, then adds 1 on the binary engine.
    EXPECT_EQ(text(integer_add(leaf(odd), leaf("1"))), binary_sum(text(integer_add(leaf(odd), leaf("0"))), "1", false));
    EXPECT_EQ(text(integer_add(leaf(nines), leaf("K"))), nines);
    EXPECT_EQ(text(integer_subtract(leaf(nines), leaf(nines))), "0");
    EXPECT_EQ(text(integer_subtract(leaf("0"), leaf(nines))), "0" + nines);
}

// The values kept beside recent results answer for a text, never for an
// address: a leaf written in place, or a new leaf where a dead one lay, is
// read anew; and keeping them takes no reference.
TEST(Arith, RecentValuesFollowTheText) {
    std::string big(100, '3');
    NodeRef a = leaf(big);
    NodeRef doubled = integer_multiply(a, leaf("2"));
    // Both counts are still one after the multiply, so keeping a recent value took no reference.
    EXPECT_EQ(node_refcount(a.node), 1u);
    EXPECT_EQ(node_refcount(doubled.node), 1u);
    leaf_bytes(a.node)[99] = '4';  // as a raw write into the leaf would
    // The changed last digit must be read anew: 3...34 doubled is 6...68, not the kept 6...66.
    EXPECT_EQ(text(integer_multiply(a, leaf("2"))), std::string(99, '6') + "8");
    std::mt19937_64 rng(43);
    for (int round = 0; round < 50; round++) {
        std::string s(1, char('1' + rng() % 9));
        while (s.size() < 90) s.push_back(char('0' + rng() % 10));
        NodeRef x = integer_multiply(leaf(s), leaf("3"));  // its value kept
        std::string other = text(x);
        x = NodeRef(nullptr);  // a new leaf of its size may take its block
        other[other.size() - 1 - rng() % 80] ^= 1;  // another digit
        NodeRef y = leaf(other);
        // Multiplying by 1 and adding 0 must give back the changed text, not x's kept value.
        EXPECT_EQ(text(integer_multiply(y, leaf("1"))), other);
        EXPECT_EQ(text(integer_add(y, leaf("0"))), other);
    }
}

// Only sizes are asserted; the four timings are recorded and printed, with no bound on them.
TEST(Arith, LargeWorkIsFast) {
    auto ms_since = [](std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    auto t0 = std::chrono::steady_clock::now();
    NodeRef f = leaf("1");
    for (int i = 2; i <= 2000; i++) f = integer_multiply(f, integer_make_leaf(i));
    double factorial_ms = ms_since(t0);
    // 2000 factorial has 5736 digits, and 2^100000 has 30103.
    EXPECT_EQ(text(f).size(), 5736u);
    t0 = std::chrono::steady_clock::now();
    NodeRef p = integer_power(leaf("2"), leaf("100000"));
    double power_ms = ms_since(t0);
    EXPECT_EQ(text(p).size(), 30103u);
    std::string big(100000, '7');
    t0 = std::chrono::steady_clock::now();
    i64 v = integer_to_i64(leaf(big));
    double to_i64_ms = ms_since(t0);
    // 100000 sevens fit neither type; both readings must agree on the same 64 bits.
    EXPECT_EQ(u64(v), integer_to_u64(leaf(big)));
    t0 = std::chrono::steady_clock::now();
    // A round trip of the same text through number bits must print it back unchanged.
    RtString printed = number_bits_to_text(number_bits_from_text(string_from_std(big)));
    double print_ms = ms_since(t0);
    EXPECT_EQ(string_to_std(printed), big);
    RecordProperty("factorial_2000_ms", std::to_string(factorial_ms));
    RecordProperty("power_2_100000_ms", std::to_string(power_ms));
    RecordProperty("to_i64_1e5_digits_ms", std::to_string(to_i64_ms));
    RecordProperty("print_1e5_digits_ms", std::to_string(print_ms));
    std::printf("factorial(2000) %.1f ms, 2^100000 %.1f ms, to_i64(1e5 digits) %.2f ms, print 1e5 digits %.1f ms\n",
                factorial_ms, power_ms, to_i64_ms, print_ms);
}

// Each broken precondition must end the process with an assertion message naming integer or arith:
// 00 is no integer text, natural_divide takes no negative 05, and Q is no cell bit.
TEST(ArithDeath, BrokenPreconditions) {
    EXPECT_DEATH(integer_add(leaf("00"), leaf("1")), "ASSERTION FAILED:integer:");
    EXPECT_DEATH(natural_divide(true, leaf("05"), leaf("1")), "ASSERTION FAILED:integer:");
    EXPECT_DEATH(integer_add(cell("K", app(app(leaf("J"), leaf("Q")), leaf("K"))), leaf("1")),
                 "ASSERTION FAILED:arith:");
}
