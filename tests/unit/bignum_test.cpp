// The limb engine against slow reference forms: schoolbook products, digit
// by digit Horner, and the division identity.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bignum.h"

namespace {

// Builds a random number of up to `limbs` 64-bit words, least significant word first, and trims
// zero words from the top. The trim keeps the form in which the tests' `.limbs` comparisons are
// exact, so a request for zero words gives an empty vector, which is zero.
BigNat random_big(std::mt19937_64& rng, size_t limbs) {
    BigNat x;
    x.limbs.resize(limbs);
    for (auto& w : x.limbs) w = rng();
    // Vary the shapes that trip long division: all-ones and sparse limbs.
    if (limbs && rng() % 4 == 0) x.limbs.back() = ~uint64_t(0);
    // The zeroed word is set only when there are more than two words, so it sits below the top one
    // (for 3 words, index 1) and the trim does not remove it.
    if (limbs > 2 && rng() % 4 == 0) x.limbs[limbs / 2] = 0;
    while (!x.limbs.empty() && x.limbs.back() == 0) x.limbs.pop_back();
    return x;
}

// Digit by digit Horner under the digit rule, the slowest faithful form.
BigNat horner_value(const std::string& s) {
    // Reads each byte as unsigned and computes x = 10x + max(c - '0', 0), so bytes below '0' count
    // as zero and bytes above '9' carry past nine. For example, "1:" gives 1·10 + 10 = 20.
    BigNat x;
    for (unsigned char c : s) {
        big_mul_small(x, 10);
        big_add_small(x, c > '0' ? c - '0' : 0);
    }
    return x;
}

// Sums a·b[i]·2^(64i) over the words of b, using only the single-word multiply, the shift and the
// add. Each full product is therefore checked against one formed word by word. An empty b leaves r
// at zero.
BigNat schoolbook(const BigNat& a, const BigNat& b) {
    BigNat r;
    for (size_t i = 0; i < b.limbs.size(); i++) {
        BigNat t = a;
        big_mul_small(t, b.limbs[i]);
        r = big_add(r, big_shl(t, 64 * int64_t(i)));
    }
    return r;
}

}  // namespace

TEST(Bignum, ProductsMatchSchoolbook) {
    std::mt19937_64 rng(7);
    // Pairs of word counts for a and b, both balanced and lopsided, including 257×256 and a
    // 600-word number times a single word.
    size_t sizes[][2] = {{1, 1}, {3, 70}, {40, 40}, {41, 39}, {97, 130}, {300, 45}, {257, 256}, {600, 1}};
    for (auto& s : sizes) {
        BigNat a = random_big(rng, s[0]), b = random_big(rng, s[1]);
        // Equal vectors mean equal values only because both sides keep no high zero word. The
        // streamed sizes name the failing pair.
        EXPECT_EQ(big_mul(a, b).limbs, schoolbook(a, b).limbs) << s[0] << "x" << s[1];
    }
    BigNat ones;
    // This is 2^12800 − 1, so every column of the product carries.
    ones.limbs.assign(200, ~uint64_t(0));
    EXPECT_EQ(big_mul(ones, ones).limbs, schoolbook(ones, ones).limbs);
}

// Checks a = q·b + r with 0 ≤ r < b for random operands, 20 rounds per size pair.
TEST(Bignum, DivisionIdentity) {
    std::mt19937_64 rng(11);
    // The pair {3, 5} makes a shorter than b, so the identity must hold with q = 0 and r = a.
    size_t sizes[][2] = {{1, 1}, {2, 1}, {5, 2}, {10, 3}, {60, 30}, {80, 79}, {120, 7}, {3, 5}};
    for (int round = 0; round < 20; round++) {
        for (auto& s : sizes) {
            BigNat a = random_big(rng, s[0]), b = random_big(rng, s[1]);
            // A random number can come out zero after trimming, and division by it is skipped.
            if (big_is_zero(b)) continue;
            BigNat q, r;
            big_divmod(a, b, &q, &r);
            EXPECT_LT(big_compare(r, b), 0);
            EXPECT_EQ(big_add(big_mul(q, b), r).limbs, a.limbs);
        }
    }
    // The top quotient digit estimate that needs the add-back step.
    BigNat a, b;
    // This is a = 2^191 and b = 2^127 + 1, so q = 2^64 − 1 and r = 2^127 − 2^64 + 1. The quotient
    // 2^64 would overshoot a by 2^127 − 2^64 + 1... rather, 2^64·b exceeds a by 2^64, which is why
    // the largest quotient word fails and must be corrected.
    a.limbs = {0, 0, 0x8000000000000000ull};
    b.limbs = {1, 0x8000000000000000ull};
    BigNat q, r;
    big_divmod(a, b, &q, &r);
    EXPECT_EQ(big_add(big_mul(q, b), r).limbs, a.limbs);
    EXPECT_LT(big_compare(r, b), 0);
}

TEST(Bignum, DecimalRoundTrips) {
    std::mt19937_64 rng(3);
    // The lengths cover 18, 19 and 20 digits around the 64-bit word (10^19 < 2^64 < 10^20) and
    // long texts. The nonzero first digit makes the printed form equal to the input.
    for (size_t n : {1, 18, 19, 20, 38, 761, 1500, 3001, 20000}) {
        std::string s(1, char('1' + rng() % 9));
        while (s.size() < n) s.push_back(char('0' + rng() % 10));
        BigNat x = big_from_digits(s.data(), s.size());
        EXPECT_EQ(big_to_digits(x), s) << n;
        // The Horner reference costs time quadratic in the length, so it is limited to texts of
        // 3001 digits or fewer.
        if (n <= 3001) {
            EXPECT_EQ(x.limbs, horner_value(s).limbs) << n;
        }
    }
    // Numbers with long runs of zero digits cross the split points.
    std::string p = "1" + std::string(5000, '0') + "7" + std::string(800, '0');
    // This value is 10^5801 + 7·10^800, a 5802-digit text.
    EXPECT_EQ(big_to_digits(big_from_digits(p.data(), p.size())), p);
    // Zero prints as "0", not as an empty text.
    EXPECT_EQ(big_to_digits(big_from_u64(0)), "0");
    // 2^64 is the smallest value that needs two words.
    EXPECT_EQ(big_to_digits(big_shl(big_from_u64(1), 64)), "18446744073709551616");
}

TEST(Bignum, DigitRuleCarriesPastNine) {
    struct Case {
        std::string text;
        uint64_t value;
    } cases[] = {{"1:", 20}, {std::string("\x01", 1), 0}, {"x", 72}, {std::string("5\0" "3", 3), 503}, {"", 0}};
    // Every expected value fits in the low word.
    for (auto& c : cases) EXPECT_EQ(big_low_u64(big_from_digits(c.text.data(), c.text.size())), c.value) << c.text;
    std::mt19937_64 rng(5);
    std::string s;
    // Covers all 256 byte values against the Horner reference.
    for (int i = 0; i < 2000; i++) s.push_back(char(rng() % 256));
    EXPECT_EQ(big_from_digits(s.data(), s.size()).limbs, horner_value(s).limbs);
}

TEST(Bignum, Shifts) {
    BigNat two_to_200 = big_shl(big_from_u64(1), 200);
    // 2^200 has bit length 201 and 200 trailing zero bits, and shifting it right by 199 leaves 2.
    EXPECT_EQ(big_bit_length(two_to_200), 201);
    EXPECT_EQ(big_low_zero_bits(two_to_200), 200);
    EXPECT_EQ(big_shr(two_to_200, 199).limbs, big_from_u64(2).limbs);
    EXPECT_TRUE(big_is_zero(big_shr(two_to_200, 201)));
    // big_low_bits keeps x mod 2^k: 0xFF mod 16 = 0xF, and 2^200 mod 2^200 is zero, which has no
    // words.
    EXPECT_EQ(big_low_bits(big_from_u64(0xFF), 4).limbs, big_from_u64(0xF).limbs);
    EXPECT_EQ(big_low_bits(two_to_200, 200).limbs.size(), 0u);
}

TEST(Bignum, DecimalFaceMatchesBinary) {
    std::mt19937_64 rng(19);
    auto digits = [&](size_t n) {
        std::string s(1, char('1' + rng() % 9));
        while (s.size() < n) s.push_back(char('0' + (rng() % 5 ? rng() % 10 : 9)));
        return s;
    };
    // The pair {20, 200} makes the dividend shorter than the divisor.
    size_t sizes[][2] = {{1, 1}, {9, 9}, {10, 3}, {40, 19}, {200, 100}, {450, 449}, {1000, 30}, {3000, 1400}, {20, 200}};
    for (int round = 0; round < 10; round++) {
        for (auto& sz : sizes) {
            std::string sa = digits(sz[0]), sb = digits(sz[1]);
            DecNat a = dec_from_digits(sa.data(), sa.size()), b = dec_from_digits(sb.data(), sb.size());
            BigNat ba = big_from_digits(sa.data(), sa.size()), bb = big_from_digits(sb.data(), sb.size());
            EXPECT_EQ(dec_to_digits(a), sa);
            EXPECT_EQ(dec_to_digits(dec_mul(a, b)), big_to_digits(big_mul(ba, bb)));
            EXPECT_EQ(dec_to_digits(dec_add(a, b)), big_to_digits(big_add(ba, bb)));
            DecNat q, r;
            BigNat bq, br;
            dec_divmod(a, b, &q, &r);
            big_divmod(ba, bb, &bq, &br);
            EXPECT_EQ(dec_to_digits(q), big_to_digits(bq)) << sa << " / " << sb;
            EXPECT_EQ(dec_to_digits(r), big_to_digits(br)) << sa << " % " << sb;
            // Both faces must return the same comparison value, not only the same sign.
            EXPECT_EQ(dec_compare(a, b), big_compare(ba, bb));
        }
    }
    // The add-back step of the decimal long division.
    std::string a = "1000000000000000000000000000", b = "999999999999999999";
    // 10^27 / (10^18 − 1) gives q = 10^9 and r = 10^27 − 10^9·(10^18 − 1) = 10^9.
    DecNat q, r;
    dec_divmod(dec_from_digits(a.data(), a.size()), dec_from_digits(b.data(), b.size()), &q, &r);
    EXPECT_EQ(dec_to_digits(q), "1000000000");
    EXPECT_EQ(dec_to_digits(r), "1000000000");
    // ':' and ';' carry past nine under the digit rule, and both faces must agree on the resulting
    // value.
    std::string odd = std::string("9:") + std::string(30, ';');
    EXPECT_EQ(dec_to_digits(dec_from_digits(odd.data(), odd.size())),
              big_to_digits(big_from_digits(odd.data(), odd.size())));
    EXPECT_EQ(dec_to_digits(dec_pow(dec_from_u64(3), dec_from_u64(40))), "12157665459056928801");
    // 0^0 gives 1.
    EXPECT_EQ(dec_to_digits(dec_pow(dec_from_u64(0), dec_from_u64(0))), "1");
    EXPECT_EQ(dec_to_digits(dec_pow(dec_from_u64(1), dec_from_u64(uint64_t(1) << 62))), "1");
    // 2^(2^40) needs 2^40 bits, which is 128 GiB, and the test expects std::bad_alloc.
    EXPECT_THROW(dec_pow(dec_from_u64(2), dec_from_u64(uint64_t(1) << 40)), std::bad_alloc);
}

// The decimal face reads eight digits a step where all eight are digits:
// any other byte, at any place in a word, falls back to the digit rule.
TEST(Bignum, DecimalFaceReadsEveryByteByTheDigitRule) {
    std::mt19937_64 rng(23);
    const char odd_bytes[] = {'/', ':', '\0', '\x7f', '\xff', '@', '\x06'};
    // The lengths 1 to 40 put the odd byte at every offset within and across eight-digit steps.
    // Round 0 keeps an all-digit text.
    for (size_t n = 1; n <= 40; n++) {
        for (int round = 0; round < 12; round++) {
            std::string s;
            for (size_t i = 0; i < n; i++) s.push_back(char('0' + rng() % 10));
            // The odd bytes include the neighbours '/' and ':' on either side of the digits, a
            // NUL, 0x7f and 0xff, the last of which counts as 255 − 48 = 207.
            if (round > 0) s[rng() % n] = odd_bytes[rng() % sizeof odd_bytes];
            DecNat d = dec_from_digits(s.data(), s.size());
            EXPECT_EQ(dec_to_digits(d), big_to_digits(horner_value(s))) << n << " " << round;
            // The digit count must equal the length of the printed text.
            EXPECT_EQ(dec_digit_count(d), dec_to_digits(d).size());
        }
    }
    // The values sit on the edges of the eight- and nine-digit powers of ten, and include 0 and
    // 2^64 − 1.
    for (uint64_t v : {0ull, 7ull, 99999999ull, 100000000ull, 999999999ull, 1000000000ull, 18446744073709551615ull}) {
        std::string want = std::to_string(v);
        EXPECT_EQ(dec_to_digits(dec_from_u64(v)), want);
        EXPECT_EQ(dec_to_digits(dec_from_digits(want.data(), want.size())), want);
    }
}
