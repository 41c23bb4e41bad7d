// Integer arithmetic on limbs against the digit-at-a-time paths: sums and
// differences by decimal_add, products by schoolbook on digit strings,
// quotients and remainders by the division identity, and the order and
// equality of long leaves by their values, over tables of texts that sit on
// the edges of the limbs (nine digits) and of the short integers (18).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arith.h"
#include "bignum.h"
#include "decimal.h"
#include "integer.h"

namespace {

NodeRef leaf(const std::string& s) { return noderef_wrap(leaf_new_from_bytes(s.data(), i64(s.size()))); }
std::string text(const NodeRef& t) { return string_to_std(node_text(t)); }

bool negative(const std::string& t) { return t.size() > 1 && t[0] == '0'; }
std::string magnitude(const std::string& t) { return negative(t) ? t.substr(1) : t; }
std::string negated(const std::string& t) { return t == "0" ? t : negative(t) ? t.substr(1) : "0" + t; }
std::string with_sign(bool minus, const std::string& m) { return minus && m != "0" ? "0" + m : m; }

// a + b digit by digit.
std::string digit_sum(const std::string& a, const std::string& b) {
    return string_to_std(decimal_add(string_from_std(a), string_from_std(b)));
}

// |a| * |b| by schoolbook on digits.
std::string digit_product(const std::string& a, const std::string& b) {
    std::vector<int> r(a.size() + b.size(), 0);
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;) r[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (size_t k = r.size(); k-- > 1;) {
        r[k - 1] += r[k] / 10;
        r[k] %= 10;
    }
    std::string s;
    for (int d : r)
        if (!s.empty() || d != 0) s.push_back(char('0' + d));
    return s.empty() ? "0" : s;
}

std::string digit_times(const std::string& a, const std::string& b) {
    return with_sign(negative(a) != negative(b), digit_product(magnitude(a), magnitude(b)));
}

// -1, 0, 1 by value, read digit by digit: signs, lengths, then digits.
int digit_order(const std::string& a, const std::string& b) {
    if (negative(a) != negative(b)) return negative(a) ? -1 : 1;
    std::string x = magnitude(a), y = magnitude(b);
    int c = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
    return negative(a) ? -c : c;
}

// Texts on the edges: around one limb (10^9), two (10^18, also the last
// short integer), three (10^27), and a few longer ones.
std::vector<std::string> edge_texts() {
    std::vector<std::string> texts = {"0", "1", "2", "7", "999999999", "1000000000", "1000000001"};
    for (size_t n : {8, 9, 10, 17, 18, 19, 26, 27, 28, 36, 37, 64, 65}) {
        texts.push_back(std::string(n, '9'));
        texts.push_back("1" + std::string(n, '0'));
        texts.push_back("1" + std::string(n - 1, '0') + "1");
    }
    texts.push_back("123456789012345678901234567890");
    texts.push_back("1000000000999999999000000000");
    size_t count = texts.size();
    for (size_t i = 1; i < count; i++) texts.push_back("0" + texts[i]);
    return texts;
}

std::string random_text(std::mt19937_64& rng, size_t n) {
    std::string s(1, char('1' + rng() % 9));
    int shape = int(rng() % 3);  // runs of nines and zeros make long carries
    while (s.size() < n) s.push_back(shape == 0 ? '9' : shape == 1 ? '0' : char('0' + rng() % 10));
    return rng() % 2 ? s : "0" + s;
}

// The floor quotient and the remainder of a by b, checked by the identity
// a = b * q + r (never-negative r for the remainder builtin, below |b|).
void expect_division(const std::string& a, const std::string& b) {
    std::string q = text(integer_divide(leaf(a), leaf(b)));
    std::string r = text(integer_remainder(leaf(a), leaf(b)));
    std::string floor_r = digit_sum(a, negated(digit_times(b, q)));  // a - b * q, the sign of b or zero
    EXPECT_EQ(digit_order(negative(b) ? negated(floor_r) : floor_r, "0") >= 0, true) << a << " / " << b;
    EXPECT_EQ(digit_order(magnitude(floor_r), magnitude(b)), -1) << a << " / " << b;
    // The remainder builtin gives |a - b * floor(a / b)|.
    EXPECT_EQ(r, magnitude(floor_r)) << a << " % " << b;
}

}  // namespace

TEST(Limbs, EdgeTextsMatchTheDigitPaths) {
    std::vector<std::string> texts = edge_texts();
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            EXPECT_EQ(text(integer_add(leaf(a), leaf(b))), digit_sum(a, b)) << a << " + " << b;
            EXPECT_EQ(text(integer_subtract(leaf(a), leaf(b))), digit_sum(a, negated(b))) << a << " - " << b;
            EXPECT_EQ(text(integer_multiply(leaf(a), leaf(b))), digit_times(a, b)) << a << " * " << b;
            if (b != "0") expect_division(a, b);
            EXPECT_EQ(integer_less(leaf(a), leaf(b)), digit_order(a, b) < 0) << a << " < " << b;
            bool same = false;
            EXPECT_TRUE(integer_try_same(leaf(a), leaf(b), &same));
            EXPECT_EQ(same, a == b) << a << " = " << b;
        }
    }
}

TEST(Limbs, RandomLongTextsMatchTheDigitPaths) {
    std::mt19937_64 rng(59);
    size_t lengths[] = {1, 9, 18, 19, 27, 28, 40, 81, 100, 170, 400};
    for (int round = 0; round < 400; round++) {
        std::string a = random_text(rng, lengths[rng() % 11]);
        std::string b = random_text(rng, lengths[rng() % 11]);
        EXPECT_EQ(text(integer_add(leaf(a), leaf(b))), digit_sum(a, b)) << a << " + " << b;
        EXPECT_EQ(text(integer_subtract(leaf(a), leaf(b))), digit_sum(a, negated(b))) << a << " - " << b;
        EXPECT_EQ(text(integer_multiply(leaf(a), leaf(b))), digit_times(a, b)) << a << " * " << b;
        expect_division(a, b);
        EXPECT_EQ(integer_less(leaf(a), leaf(b)), digit_order(a, b) < 0) << a << " < " << b;
    }
}

// Long division reads each quotient limb from the top limbs: divisors whose
// top limb is 1 (the widest estimate), of two and three limbs, and windows
// that make the estimate one too large.
TEST(Limbs, DivisionEstimatesAgainstBinary) {
    struct Case {
        const char *a, *b;
    } cases[] = {
        {"1000000000000000000000000000", "999999999999999999"},
        {"999999999999999999999999999999999999", "1000000000000000001"},
        {"1000000000000000000000000000000000000", "1000000000000000000000000001"},
        {"999999999999999999999999999999999999999999999", "1000000000999999999999999999"},
        {"123456789123456789123456789", "1000000000000000000"},
        {"5000000000000000000000000000000000000", "2000000000000000000000000001"},
        {"1000000000000000000000000000000000000000000000000000000", "1000000000000000000000000000000000000000000000001"},
    };
    for (auto& c : cases) {
        for (const char* shift : {"", "000000000", "123456789"}) {
            std::string a = std::string(c.a) + shift;
            DecNat q, r;
            DecNat da = dec_from_digits(a.data(), a.size()), db = dec_from_digits(c.b, std::strlen(c.b));
            dec_divmod(da, db, &q, &r);
            BigNat bq, br;
            big_divmod(big_from_digits(a.data(), a.size()), big_from_digits(c.b, std::strlen(c.b)), &bq, &br);
            EXPECT_EQ(dec_to_digits(q), big_to_digits(bq)) << a << " / " << c.b;
            EXPECT_EQ(dec_to_digits(r), big_to_digits(br)) << a << " % " << c.b;
        }
    }
    std::mt19937_64 rng(61);
    for (int round = 0; round < 300; round++) {
        std::string a = magnitude(random_text(rng, 20 + rng() % 200));
        std::string b = magnitude(random_text(rng, 10 + rng() % 60));
        if (rng() % 3 == 0) {  // a top limb of 1
            b[0] = '1';
            std::fill(b.begin() + 1, b.begin() + std::min<size_t>(b.size(), 9), '0');
        }
        DecNat q, r;
        dec_divmod(dec_from_digits(a.data(), a.size()), dec_from_digits(b.data(), b.size()), &q, &r);
        BigNat bq, br;
        big_divmod(big_from_digits(a.data(), a.size()), big_from_digits(b.data(), b.size()), &bq, &br);
        EXPECT_EQ(dec_to_digits(q), big_to_digits(bq)) << a << " / " << b;
        EXPECT_EQ(dec_to_digits(r), big_to_digits(br)) << a << " % " << b;
    }
    // Remainders by a divisor of the limb base, read off the lowest limb,
    // and by its neighbours, which are not.
    for (const char* d : {"2", "5", "10", "1000", "4", "500000000", "3", "999999999", "11"}) {
        std::string a = magnitude(random_text(rng, 40));
        DecNat r;
        dec_divmod(dec_from_digits(a.data(), a.size()), dec_from_digits(d, std::strlen(d)), nullptr, &r);
        BigNat bq, br;
        big_divmod(big_from_digits(a.data(), a.size()), big_from_digits(d, std::strlen(d)), &bq, &br);
        EXPECT_EQ(dec_to_digits(r), big_to_digits(br)) << a << " % " << d;
    }
    // Euclid's remainders: quotient limbs of one (taken without products)
    // and of a few, down to nothing.
    for (int round = 0; round < 20; round++) {
        std::string a = magnitude(random_text(rng, 30 + rng() % 120));
        std::string b = magnitude(random_text(rng, 30 + rng() % 120));
        while (b != "0") {
            DecNat r;
            dec_divmod(dec_from_digits(a.data(), a.size()), dec_from_digits(b.data(), b.size()), nullptr, &r);
            BigNat bq, br;
            big_divmod(big_from_digits(a.data(), a.size()), big_from_digits(b.data(), b.size()), &bq, &br);
            ASSERT_EQ(dec_to_digits(r), big_to_digits(br)) << a << " % " << b;
            a = b;
            b = dec_to_digits(r);
        }
    }
}

namespace {

// n limbs of one shape: every limb 999999999 (columns and windows at their
// largest), alternately 999999999 and 0, or drawn; the top limb `top` when
// it is not 0.
DecNat shaped_limbs(std::mt19937_64& rng, size_t n, int shape, uint32_t top) {
    DecNat x;
    for (size_t i = 0; i < n; i++)
        x.limbs.push_back(shape == 0 ? DEC_BASE - 1 : shape == 1 ? (i % 2 ? 0 : DEC_BASE - 1) : uint32_t(rng() % DEC_BASE));
    if (top != 0) x.limbs.back() = top;
    if (x.limbs.back() == 0) x.limbs.back() = 1;
    return x;
}

std::string binary_product(const DecNat& a, const DecNat& b) { return big_to_digits(big_mul(big_from_dec(a), big_from_dec(b))); }

}  // namespace

// Products are summed in 64-bit columns and carried every eighteen rows
// (nine for a square, whose products of two limbs are doubled): factors of
// every limb 999999999 put the most into each column, at the lengths where
// the carries come (9, 18 and past them) and where Karatsuba takes over
// (48), against the binary limbs.
TEST(Limbs, ColumnProductsAndSquaresAgainstBinary) {
    std::mt19937_64 rng(73);
    size_t lengths[] = {1, 2, 8, 9, 10, 17, 18, 19, 20, 27, 36, 37, 47, 48, 49, 60, 100};
    for (size_t n : lengths) {
        for (int shape = 0; shape < 3; shape++) {
            DecNat a = shaped_limbs(rng, n, shape, 0);
            DecNat copy = a;
            std::string want = binary_product(a, a);
            EXPECT_EQ(dec_to_digits(dec_mul(a, a)), want) << "square of " << n << " limbs, shape " << shape;
            EXPECT_EQ(dec_to_digits(dec_mul(a, copy)), want) << n << " limbs, shape " << shape;
            for (size_t m : {size_t(1), size_t(3), size_t(18), size_t(19), n + 5}) {
                DecNat b = shaped_limbs(rng, m, int(rng() % 3), 0);
                EXPECT_EQ(dec_to_digits(dec_mul(a, b)), binary_product(a, b)) << n << " by " << m << " limbs";
            }
        }
    }
}

// Long division leaves its borrows for later and lets each quotient limb
// mend the one before: dividends made as b * q + r, so the answer is known,
// with quotients of one limb to many (the steps between settlings are
// six), quotient limbs of 0, 1 and 999999999 (where an estimate is most
// often one off), remainders of 0, 1 and b - 1, and divisors of two limbs
// and more whose top limb is 1 (the widest estimate), small, or
// 999999999; then the same against the binary limbs.
TEST(Limbs, LazyDivisionByConstruction) {
    std::mt19937_64 rng(79);
    size_t divisor_lengths[] = {2, 3, 4, 7, 18, 35, 60};
    size_t quotient_lengths[] = {1, 2, 3, 6, 7, 13, 40};
    uint32_t tops[] = {1, 9, 6864, DEC_BASE - 1, 0};
    for (size_t n : divisor_lengths) {
        for (uint32_t top : tops) {
            DecNat b = shaped_limbs(rng, n, int(rng() % 3), top);
            DecNat b_less = dec_sub(b, dec_from_u64(1));
            for (size_t m : quotient_lengths) {
                for (int shape = 0; shape < 4; shape++) {
                    DecNat q = shape == 3 ? dec_from_u64(1) : shaped_limbs(rng, m, shape, 0);
                    if (shape == 3) q.limbs.insert(q.limbs.begin(), m - 1, 0);  // 10^(9(m-1))
                    for (int rest = 0; rest < 4; rest++) {
                        DecNat r = rest == 0 ? DecNat{} : rest == 1 ? dec_from_u64(1) : rest == 2 ? b_less : shaped_limbs(rng, n - 1, 2, 0);
                        DecNat a = dec_add(dec_mul(b, q), r);
                        DecNat got_q, got_r, only_r;
                        dec_divmod(a, b, &got_q, &got_r);
                        dec_divmod(a, b, nullptr, &only_r);
                        std::string at = std::to_string(n) + " / " + std::to_string(m) + " limbs, top " + std::to_string(top);
                        ASSERT_EQ(got_q.limbs, q.limbs) << at;
                        ASSERT_EQ(got_r.limbs, r.limbs) << at;
                        ASSERT_EQ(only_r.limbs, r.limbs) << at;
                    }
                }
            }
        }
    }
    for (int round = 0; round < 200; round++) {
        DecNat b = shaped_limbs(rng, 2 + rng() % 40, int(rng() % 3), rng() % 2 ? tops[rng() % 5] : 0);
        DecNat a = shaped_limbs(rng, b.limbs.size() + rng() % 50, int(rng() % 3), 0);
        DecNat q, r;
        dec_divmod(a, b, &q, &r);
        BigNat bq, br;
        big_divmod(big_from_dec(a), big_from_dec(b), &bq, &br);
        ASSERT_EQ(dec_to_digits(q), big_to_digits(bq)) << dec_to_digits(a) << " / " << dec_to_digits(b);
        ASSERT_EQ(dec_to_digits(r), big_to_digits(br)) << dec_to_digits(a) << " % " << dec_to_digits(b);
    }
}

// The signs over long quotients: floor division rounds toward minus
// infinity only when the division leaves something, and the remainder
// builtin is never negative, checked by the division identity.
TEST(Limbs, SignedLongQuotients) {
    std::string b = "1000000000000000000000000000000000000007";  // five limbs, a top limb of 1
    std::string b_nines(45, '9');
    std::vector<std::string> dividends;
    for (const std::string& d : {b, b_nines}) {
        std::string exact = digit_times(d, "123456789123456789123456789123456789123456789999999999");
        dividends.push_back(exact);
        dividends.push_back(digit_sum(exact, "1"));
        dividends.push_back(digit_sum(exact, negated("1")));
        dividends.push_back(digit_sum(exact, digit_sum(d, negated("1"))));
    }
    for (const std::string& a : dividends)
        for (const std::string& d : {b, b_nines})
            for (bool minus_a : {false, true})
                for (bool minus_d : {false, true}) expect_division(with_sign(minus_a, a), with_sign(minus_d, d));
    EXPECT_EQ(text(integer_divide(leaf(with_sign(true, dividends[0])), leaf(b))),
              with_sign(true, "123456789123456789123456789123456789123456789999999999"));
    EXPECT_EQ(text(integer_divide(leaf(with_sign(true, dividends[1])), leaf(b))),
              with_sign(true, "123456789123456789123456789123456789123456790000000000"));
}

// Division by one limb goes through a reciprocal: the largest divisors and
// remainders, and every digit written back.
TEST(Limbs, SmallDivisorsAndDigitsWritten) {
    std::string nines(100, '9'), ones = "1" + std::string(99, '0');
    for (uint32_t d : {1u, 2u, 3u, 7u, 10u, 999999999u, 1000000000u, 65536u, 4294967u}) {
        for (const std::string& s : {nines, ones, std::string("999999999999999999")}) {
            DecNat x = dec_from_digits(s.data(), s.size());
            uint32_t r = dec_divmod_small(x, d);
            BigNat b = big_from_digits(s.data(), s.size());
            uint64_t br = big_divmod_small(b, d);
            EXPECT_EQ(dec_to_digits(x), big_to_digits(b)) << s << " / " << d;
            EXPECT_EQ(r, br) << s << " % " << d;
        }
    }
    // Limbs with zero digits in front, in odd and even counts.
    for (size_t limbs = 1; limbs <= 6; limbs++) {
        for (uint32_t w : {0u, 1u, 10000u, 99999999u, 100000000u, 999999999u, 12345678u}) {
            DecNat x;
            x.limbs.assign(limbs, w);
            x.limbs.back() = 1;
            std::string want = "1";
            std::string piece = std::to_string(w);
            for (size_t i = 1; i < limbs; i++) want += std::string(9 - piece.size(), '0') + piece;
            EXPECT_EQ(dec_to_digits(x), want) << limbs << " " << w;
            EXPECT_EQ(dec_digit_count(x), want.size());
        }
    }
}

// Order and equality of leaves whose bytes are not all digits, or whose
// lengths alone tell the order: the value decides, as the text of the value
// does.
TEST(Limbs, OrderAndEqualityOfOddLeaves) {
    std::string long_zero = "0" + std::string(70, '\x01');  // a minus mark before bytes worth 0
    std::string long_minus_one = "0" + std::string(69, '\x01') + "1";  // bytes worth 0, then 1: -1
    std::string colon = "1:" + std::string(70, '0');         // 1, then a byte worth 10: 2 * 10^71
    std::string two = "2" + std::string(71, '0');
    struct Case {
        std::string a, b;
        int order;
    } cases[] = {
        {long_zero, "0", 0},  {long_zero, "1", -1}, {long_zero, "01", 1}, {"01", long_minus_one, 0},
        {long_minus_one, "02", 1}, {long_minus_one, "0", -1},  {colon, two, 0},      {colon, "1" + std::string(71, '9'), 1},
        {two, std::string(71, '9'), 1}, {"0" + two, std::string(71, '9'), -1}, {"0" + two, "0" + std::string(71, '9'), -1},
    };
    for (auto& c : cases) {
        bool same = false;
        ASSERT_TRUE(integer_try_same(leaf(c.a), leaf(c.b), &same));
        EXPECT_EQ(same, c.order == 0) << c.a << " = " << c.b;
        EXPECT_EQ(integer_less(leaf(c.a), leaf(c.b)), c.order < 0) << c.a << " < " << c.b;
        EXPECT_EQ(integer_less(leaf(c.b), leaf(c.a)), c.order > 0) << c.b << " < " << c.a;
        EXPECT_EQ(integer_greater_equal(leaf(c.a), leaf(c.b)), c.order >= 0) << c.a << " >= " << c.b;
    }
    bool same = true;
    EXPECT_FALSE(integer_try_same(leaf("K"), leaf("0"), &same));
}

// A product of a long leaf with itself, and arguments converted from their
// texts and kept, answer as fresh leaves do.
TEST(Limbs, KeptArgumentsAnswerAsFreshLeaves) {
    std::string a = "1" + std::string(80, '2'), b = "9" + std::string(90, '8');
    NodeRef x = leaf(a);
    EXPECT_EQ(text(integer_multiply(x, x)), digit_times(a, a));
    NodeRef y = leaf(b);
    for (int round = 0; round < 3; round++) {
        EXPECT_EQ(text(integer_add(x, y)), digit_sum(a, b));
        EXPECT_EQ(text(integer_subtract(y, x)), digit_sum(b, negated(a)));
        EXPECT_EQ(text(integer_multiply(y, leaf("3"))), digit_times(b, "3"));
    }
}

// The digits a sum or difference writes in the pass that makes its limbs
// are those of its limbs: lengths told first from the top limbs, carries
// that run through limbs of nines, borrows through zeros, and differences
// whose top limb cancels (no length told: computed, then written).
TEST(Limbs, SumsWrittenInOnePass) {
    std::mt19937_64 rng(67);
    const uint32_t shapes[] = {0, 1, 999999999, 500000000, 99999999, 100000000};
    for (int round = 0; round < 2000; round++) {
        DecNat a, b;
        size_t na = 1 + rng() % 8, nb = 1 + rng() % 8;
        for (size_t i = 0; i < na; i++) a.limbs.push_back(rng() % 2 ? shapes[rng() % 6] : uint32_t(rng() % DEC_BASE));
        for (size_t i = 0; i < nb; i++) b.limbs.push_back(rng() % 2 ? shapes[rng() % 6] : uint32_t(rng() % DEC_BASE));
        if (rng() % 4 == 0) b.limbs.assign(a.limbs.begin(), a.limbs.end() - (a.limbs.size() > 1 ? 1 : 0));
        while (!a.limbs.empty() && a.limbs.back() == 0) a.limbs.pop_back();
        while (!b.limbs.empty() && b.limbs.back() == 0) b.limbs.pop_back();
        for (bool subtract : {false, true}) {
            DecNat x = a, y = b;
            if (subtract && dec_compare(x, y) < 0) std::swap(x, y);
            DecNat want = subtract ? dec_sub(x, y) : dec_add(x, y);
            size_t count = dec_sum_digit_count(x, y, subtract);
            if (count == 0) {  // only a difference whose top limb cancels
                EXPECT_TRUE(subtract);
                EXPECT_LT(want.limbs.size(), x.limbs.size());
                continue;
            }
            std::string out(count, '?');
            DecNat got = dec_sum_writing(x, y, subtract, out.data(), count);
            EXPECT_EQ(got.limbs, want.limbs);
            EXPECT_EQ(out, dec_to_digits(want)) << dec_to_digits(x) << (subtract ? " - " : " + ") << dec_to_digits(y);
        }
    }
}

// The same for products and quotients by one limb: the length read off the
// top limbs (a product's left open only where the carry into its top limb
// decides it), then the digits written as the limbs are made.
TEST(Limbs, ProductsAndQuotientsByOneLimbWrittenInOnePass) {
    std::mt19937_64 rng(71);
    const uint32_t shapes[] = {1, 2, 9, 10, 999999999, 500000000, 99999999, 100000000, 1000000000};
    int open = 0;
    for (int round = 0; round < 3000; round++) {
        DecNat a;
        size_t n = 1 + rng() % 7;
        for (size_t i = 0; i < n; i++) a.limbs.push_back(rng() % 2 ? shapes[rng() % 8] : uint32_t(rng() % DEC_BASE));
        if (a.limbs.back() == 0) a.limbs.back() = 1;
        uint32_t m = rng() % 2 ? shapes[rng() % 8] : uint32_t(1 + rng() % (DEC_BASE - 1));
        DecNat want = dec_mul(a, dec_from_u64(m));
        size_t count = dec_mul_limb_digit_count(a, m);
        if (count == 0) {
            open++;
        } else {
            std::string out(count, '?');
            EXPECT_EQ(dec_mul_limb_writing(a, m, out.data(), count).limbs, want.limbs);
            EXPECT_EQ(out, dec_to_digits(want)) << dec_to_digits(a) << " * " << m;
        }
        uint32_t d = rng() % 2 ? shapes[rng() % 9] : uint32_t(1 + rng() % DEC_BASE);
        if (dec_compare(a, dec_from_u64(d)) < 0) continue;
        DecNat quotient = a;
        uint32_t want_rem = dec_divmod_small(quotient, d), rem = 0;
        count = dec_div_limb_digit_count(a, d);
        std::string out(count, '?');
        EXPECT_EQ(dec_div_limb_writing(a, d, &rem, out.data(), count).limbs, quotient.limbs);
        EXPECT_EQ(rem, want_rem);
        EXPECT_EQ(out, dec_to_digits(quotient)) << dec_to_digits(a) << " / " << d;
    }
    // 999999999 999999999 * 10^8 + ...: carries that leave the top open.
    DecNat nines;
    nines.limbs = {999999999, 999999999};
    EXPECT_EQ(dec_mul_limb_digit_count(nines, 2), 19u);
    EXPECT_LT(open, 300);
}

// Results of 19 digits or more keep their limbs with their digits unwritten:
// comparisons read them by length and limbs, beside one another and beside
// written leaves, and leave the digits unwritten.
TEST(Limbs, UnwrittenResultsCompareWithoutWriting) {
    std::mt19937_64 rng(67);
    size_t lengths[] = {1, 18, 19, 20, 27, 40, 81};
    for (int round = 0; round < 300; round++) {
        std::string a = digit_sum(random_text(rng, lengths[rng() % 7]), "0");
        std::string b = rng() % 4 == 0 ? a : digit_sum(random_text(rng, lengths[rng() % 7]), "0");
        NodeRef x = integer_add(leaf(a), leaf("0")), y = integer_add(leaf(b), leaf("0"));
        int unwritten = leaf_unwritten_table.count;
        for (const NodeRef& other : {y, leaf(b)}) {
            EXPECT_EQ(integer_less(x, other), digit_order(a, b) < 0) << a << " < " << b;
            EXPECT_EQ(integer_greater_equal(other, x), digit_order(b, a) >= 0) << b << " >= " << a;
            bool same = false;
            EXPECT_TRUE(integer_try_same(x, other, &same));
            EXPECT_EQ(same, a == b) << a << " = " << b;
        }
        EXPECT_EQ(leaf_unwritten_table.count, unwritten);  // nothing written
        EXPECT_EQ(text(x), a);
        EXPECT_EQ(text(y), b);
    }
    leaf_unwritten_settle_all();
}
