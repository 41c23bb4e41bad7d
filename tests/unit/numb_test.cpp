// Binary fractions against exact fixed-point arithmetic on small values,
// the worked examples, and the trace line of every addition.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "numb.h"
#include "trace_folder.h"

namespace {

using i128 = __int128;

// The byte count is passed explicitly, so a string holding zero bytes, such as the X strings
// below, reaches the leaf whole.
NodeRef leaf(const std::string& s) { return noderef_wrap(leaf_new_from_bytes(s.data(), i64(s.size()))); }
NodeRef app(NodeRef a, NodeRef b) { return node_make_app(std::move(a), std::move(b)); }
// Builds the application ((J bit) rest), the cell shape that SignsAndOrder feeds to
// numb_is_nonnegative, term_is_numb and numb_try_to_bits.
NodeRef cell(const char* bit, NodeRef rest) { return app(app(leaf("J"), leaf(bit)), std::move(rest)); }
std::string text(const NodeRef& t) { return string_to_std(node_text(t)); }
RtString rs(const std::string& b) { return string_from_std(b); }

// With at most four random bytes, a magnitude stays below 2^56 once scaled by 2^40. A product of
// two such values, carrying 2F fraction bits, stays below 2^112, so everything fits in an i128.
const int F = 40;  // fixed-point fraction bits of the reference values

// A value v / 2^F read bit by bit from X, as the positions are defined.
i128 ref_decode(const std::string& x) {
    // Bit 0 of byte 0 is the sign, set when the value is not negative. An odd position p adds
    // 2^((p-1)/2), and an even position p adds 2^-(p/2). For example, "\x05" has bits 0 and 2,
    // giving +1/2.
    i128 m = 0;
    // Starts at 1 because position 0 is the sign, not a magnitude bit.
    for (size_t p = 1; p < 8 * x.size(); p++) {
        if (!((u8(x[p / 8]) >> (p % 8)) & 1)) continue;
        if (p % 2) m += i128(1) << ((p - 1) / 2 + F);
        else m += i128(1) << (F - p / 2);
    }
    // An empty string, or a clear sign bit, gives the negated magnitude; a zero magnitude is 0
    // either way.
    return (x.size() && (x[0] & 1)) ? m : -m;
}

// X of v / 2^f written bit by bit; zero is 0x01.
std::string ref_encode(i128 v, int f = F) {
    // Zero carries only the nonnegative sign bit, so it has exactly one encoding.
    if (v == 0) return "\x01";
    std::string x;
    // Grows x with zero bytes until byte p/8 exists, then sets bit p%8 there.
    auto set = [&](long p) {
        while (long(x.size()) * 8 <= p) x.push_back(0);
        x[p / 8] = char(u8(x[p / 8]) | (1 << (p % 8)));
    };
    // Negative values leave the sign bit clear and encode the magnitude below.
    if (v > 0) set(0);
    i128 m = v < 0 ? -v : v;
    // Each set bit j of the magnitude has exponent e = j - f and goes to position 2e+1 or -2e. For
    // example, v = 2^39 with f = 40 gives e = -1, position 2, and the byte 0x05.
    for (int j = 0; j < 127; j++) {
        if (!((m >> j) & 1)) continue;
        long e = j - f;
        set(e >= 0 ? 2 * e + 1 : -2 * e);
    }
    return x;
}

// Each of the 1 to 4 bytes is zero about one time in three, otherwise random, so the sign and the
// bit pattern are both random.
std::string random_x(std::mt19937_64& rng) {
    std::string x(1 + rng() % 4, '\0');
    for (auto& c : x) c = char(rng() % 3 == 0 ? 0 : rng());
    // The last byte is forced nonzero, so no random operand ends in a zero byte.
    if (x.back() == 0) x.back() = 1;
    return x;
}

// Text of the leaf for v / 2^f built through the reference encoding. For example, numb_text(2^39)
// is the text of 1/2, "002".
std::string numb_text(i128 v, int f = F) { return text(numb_bits_to_leaf(rs(ref_encode(v, f)))); }

std::string bits_of(const NumbBits& x) { return string_to_std(x); }

}  // namespace

TEST(Numb, BitsArithmeticMatchesFixedPoint) {
    std::mt19937_64 rng(12);
    for (int round = 0; round < 500; round++) {
        std::string a = random_x(rng), b = random_x(rng);
        i128 va = ref_decode(a), vb = ref_decode(b);
        EXPECT_EQ(bits_of(numb_bits_add(rs(a), rs(b))), ref_encode(va + vb));
        // Multiplying two values with F fraction bits gives one with 2F fraction bits, hence the
        // wider f.
        EXPECT_EQ(bits_of(numb_bits_multiply(rs(a), rs(b))), ref_encode(va * vb, 2 * F));
        EXPECT_EQ(numb_less(numb_bits_to_leaf(rs(a)), numb_bits_to_leaf(rs(b))), va < vb);
        i128 ma = va < 0 ? -va : va, mb = vb < 0 ? -vb : vb;
        if (mb != 0) {
            // The reference remainder is taken on magnitudes and is never negative. When the signs
            // differ it is reflected to mb - r. For example, -28 by 12 gives 28 % 12 = 4, then 12
            // - 4 = 8, as in Remainders.
            i128 r = ma % mb;
            if ((va < 0) != (vb < 0) && r != 0) r = mb - r;
            if (va == 0) r = 0;
            EXPECT_EQ(bits_of(numb_bits_remainder(rs(a), rs(b))), ref_encode(r));
        }
        // The mag_ functions take nonnegative operands, so pa and pb encode the magnitudes with
        // the sign bit set.
        std::string pa = ref_encode(ma), pb = ref_encode(mb);
        EXPECT_EQ(numb_bits_mag_less(rs(pa), rs(pb)), ma < mb);
        EXPECT_EQ(numb_bits_mag_greater_equal(rs(pa), rs(pb)), ma >= mb);
        EXPECT_EQ(bits_of(numb_bits_mag_add(rs(pa), rs(pb))), ref_encode(ma + mb));
        // Subtraction is checked only when it cannot go below zero; BrokenPreconditions shows 1 -
        // 2 dying.
        if (ma >= mb) {
            EXPECT_EQ(bits_of(numb_bits_mag_subtract(rs(pa), rs(pb))), ref_encode(ma - mb));
        }
        // k runs from -10 to 10. Scaling by 2^k must equal reading the same magnitude with F - k
        // fraction bits; k = 1 reads ma as ma / 2^39, twice ma / 2^40.
        int k = int(rng() % 21) - 10;
        EXPECT_EQ(bits_of(numb_bits_mag_scale(rs(pa), k)), ref_encode(ma, F - k));
        if (ma != 0) {
            // top is the highest set bit of ma, so the top exponent is top - F; for ma = 2^40 it
            // is 0. Zero has no top bit and is skipped.
            int top = 127;
            while (!((ma >> top) & 1)) top--;
            EXPECT_EQ(numb_bits_top_exponent(rs(pa)), top - F);
        }
    }
}

TEST(Numb, WorkedExamples) {
    struct Case {
        i128 a, b;
        const char *sum, *product;
    } cases[] = {
        {1, -1, "00", "000"},          // 1 + -1; 1 * -1 = -1
        {-1, -1, "00000", "001"},      // -2; 1
        {5, -7, "00000", 0},           // -2
        {0, -3, "0002", "00"},         // -3; 0
        {7, 7, 0, "001281"},           // 49 with three coefficients in a
        {-3, 5, 0, "00042"},           // -15
    };
    // A null sum or product pointer skips that check for the case.
    for (auto c : cases) {
        // Shifting by F turns the whole number c.a into its fixed-point value, so the operands
        // here are integers.
        NodeRef a = leaf(numb_text(c.a << F)), b = leaf(numb_text(c.b << F));
        if (c.sum) {
            EXPECT_EQ(text(numb_bits_to_leaf(numb_bits_add(numb_to_bits(a), numb_to_bits(b)))), c.sum);
        }
        if (c.product) {
            EXPECT_EQ(text(numb_multiply(a, b)), c.product);
        }
    }
    EXPECT_EQ(numb_text(i128(1) << (F - 1)), "002");
    EXPECT_EQ(text(numb_bits_to_leaf(numb_bits_add(rs("\x05"), rs("\x05")))), "001");  // 1/2 + 1/2
    EXPECT_EQ(text(numb_multiply(leaf("003"), leaf("003"))), "0012");               // 3/2 * 3/2
    EXPECT_EQ(text(numb_subtract(leaf("0017"), leaf("0021"))), "00000");            // 5 - 7
    // Negating zero gives back the same text, matching ref_encode's single encoding of zero.
    EXPECT_EQ(text(numb_bits_to_leaf(numb_bits_negate(numb_to_bits(leaf("00"))))), "00");
}

TEST(Numb, Remainders) {
    struct Case {
        i128 a, b;  // in quarters
        i128 r;
    } cases[] = {{28, 8, 4}, {-28, 12, 8}, {28, 12, 4}, {-10, 4, 2}, {-4, 4, 0}, {14, 3, 2}};
    for (auto c : cases) {
        // The cases are in quarters, so f = 2 encodes c.a / 4 exactly.
        NodeRef a = leaf(numb_text(c.a, 2)), b = leaf(numb_text(c.b, 2));
        EXPECT_EQ(text(numb_remainder(a, b)), numb_text(c.r, 2)) << int(c.a) << " " << int(c.b);
    }
    // On leaves a zero divisor answers "Z", while the bits form asserts, as BrokenPreconditions
    // shows for "\x01".
    EXPECT_EQ(text(numb_remainder(leaf("0017"), leaf("00"))), "Z");
    // 2^40 by 2^-10 and a long magnitude by a short fraction come at once.
    EXPECT_EQ(text(numb_remainder(leaf(numb_text(i128(1) << 50, 10)), leaf(numb_text(1, 10)))), "00");
    NumbValue big;  // 3 * 2^5000 + 1/2 by 3/2 leaves 1/2
    big.mant = big_from_u64(3);
    // The mantissa becomes 3 * 2^5001 + 1. With the exponent -1 that is 3 * 2^5000 + 1/2.
    big.mant = big_shl(big.mant, 5001);
    big_add_small(big.mant, 1);
    big.exp = -1;
    // 3 * 2^5000 is 2^5001 times 3/2, so only the 1/2 is left, whose text is "002".
    EXPECT_EQ(text(numb_remainder(numb_leaf_of_value(big), leaf("003"))), "002");
}

TEST(Numb, SignsAndOrder) {
    for (const char* t : {"00", "001", "002", "004"}) EXPECT_TRUE(numb_is_nonnegative(leaf(t))) << t;
    for (const char* t : {"000", "0000", "0001"}) EXPECT_FALSE(numb_is_nonnegative(leaf(t))) << t;
    EXPECT_TRUE(numb_is_nonnegative(cell("H", leaf("K"))));
    EXPECT_FALSE(numb_is_nonnegative(cell("H", cell("H", leaf("K")))));
    EXPECT_TRUE(numb_less(leaf("0016"), leaf("0064")));
    EXPECT_TRUE(numb_less(leaf("002"), leaf("004")));
    EXPECT_FALSE(numb_less(leaf("00"), leaf("000")));
    EXPECT_TRUE(numb_less(leaf("000"), leaf("00")));
    EXPECT_FALSE(numb_less(leaf("0017"), leaf("0017")));
    EXPECT_TRUE(term_is_numb(cell("Hx", leaf("5"))));
    EXPECT_FALSE(term_is_numb(leaf("0")));
    EXPECT_FALSE(term_is_numb(cell("K", leaf("00"))));
    NumbBits x;
    // A cell whose bit leaf is Q does not convert, and x is only read after a successful call.
    EXPECT_FALSE(numb_try_to_bits(cell("H", app(app(leaf("J"), leaf("Q")), leaf("K"))), &x));
    ASSERT_TRUE(numb_try_to_bits(cell("H", cell("K", leaf("K"))), &x));
    // "\x03" is the sign bit and position 1, which is +1 in ref_decode.
    EXPECT_EQ(bits_of(x), "\x03");
}

TEST(Numb, EveryAdditionWritesItsTraceLine) {
    // The folder collects the trace lines written while it is alive. The expected text holds one
    // identical line per addition: the subtraction counts as one, and the multiplication adds
    // none.
    TraceFolder trace;
    numb_bits_add(rs("\x03"), rs("\x02"));              // +1 + -1
    numb_subtract(leaf("0017"), leaf("0017"));          // b already negated
    numb_add(leaf("0017"), leaf("000"));                // +3/4 + -1
    numb_multiply(leaf("0017"), leaf("0017"));          // writes nothing
    EXPECT_EQ(trace.text(), "jjaa10\njjaa10\njjaa10\n");
}

namespace {

// A random X of about n bytes, not below zero, whose magnitude bits are
// those of mask (a byte string as long); none of them when mask is empty.
std::string random_magnitude(std::mt19937_64& rng, size_t n, const std::string& mask, bool inside) {
    // Bits are drawn only from mask when inside is true, and only from its complement otherwise.
    // Bytes past the mask are open in the second case. Half the bytes are further limited to 0xAA,
    // whose bits fall on odd positions, the whole-number powers.
    std::string x(n, '\0');
    for (size_t i = 0; i < n; i++) {
        u8 m = i < mask.size() ? u8(mask[i]) : 0;
        x[i] = char(rng() & (inside ? m : u8(~m)) & (rng() % 2 ? 0xAA : 0xFF));
    }
    // Setting the sign bit makes every result nonnegative.
    x[0] = char(x[0] | 1);
    return x;
}

// The leaf of +-2^e.
NodeRef power_of_two(i64 e, bool nonnegative) {
    std::string x;
    // The same position rule as ref_encode: e = -3 gives position 6, and e = 2 gives position 5.
    i64 p = e >= 0 ? 2 * e + 1 : -2 * e;
    x.assign(size_t(p / 8 + 1), '\0');
    x[size_t(p / 8)] = char(1 << (p % 8));
    x[0] = char(x[0] | (nonnegative ? 1 : 0));
    return numb_bits_to_leaf(rs(x));
}

}  // namespace

// Sums whose bits do not meet, and products by powers of two, are written
// from the operands' texts; every result is the bit path's, byte for byte.
TEST(Numb, TermArithmeticMatchesTheBitPath) {
    TraceFolder trace;
    std::mt19937_64 rng(47);
    // The reference result: both leaves go to bits, through op, and back to a leaf's text.
    auto by_bits = [](NumbBits (*op)(NumbBits, NumbBits), const NodeRef& a, const NodeRef& b) {
        return text(numb_bits_to_leaf(op(numb_to_bits(a), numb_to_bits(b))));
    };
    for (int round = 0; round < 300; round++) {
        // Operands run up to 120 bytes, far past what an i128 can check.
        size_t n = 1 + rng() % 120;
        std::string mask(n, '\0');
        for (auto& c : mask) c = char(rng());
        // Disjoint magnitudes (no carry), then any two, then signs.
        std::string xa = random_magnitude(rng, n, mask, true);
        // In two rounds of three, b avoids every bit of a's mask, so the sum has no carry. Every
        // third round b may use any bit.
        std::string xb = random_magnitude(rng, 1 + rng() % 120, round % 3 ? mask : "", false);
        // Every fourth round b is made negative by clearing its sign bit.
        if (round % 4 == 3) xb[0] = char(xb[0] & ~1);
        NodeRef a = numb_bits_to_leaf(rs(xa)), b = numb_bits_to_leaf(rs(xb));
        EXPECT_EQ(text(numb_add(a, b)), by_bits(numb_bits_add, a, b)) << text(a) << " + " << text(b);
        EXPECT_EQ(text(numb_add(b, a)), by_bits(numb_bits_add, b, a));
        // Products by 2^e on either side, e on both sides of the point.
        NodeRef p = power_of_two(i64(rng() % 31) - 15, round % 5 != 0);
        EXPECT_EQ(text(numb_multiply(a, p)), by_bits(numb_bits_multiply, a, p)) << text(a) << " * " << text(p);
        EXPECT_EQ(text(numb_multiply(p, b)), by_bits(numb_bits_multiply, p, b)) << text(p) << " * " << text(b);
        EXPECT_EQ(text(numb_multiply(a, b)), by_bits(numb_bits_multiply, a, b));
    }
    // Values kept beside their texts answer for the text only.
    NodeRef c = numb_bits_to_leaf(rs(std::string(40, '\x55')));
    std::string before = text(numb_add(c, c));
    // A count of one means the node is not shared, so the write below changes c alone.
    EXPECT_EQ(node_refcount(c.node), 1u);
    // The byte is toggled between '1' and '2', so it always changes the text.
    leaf_bytes(c.node)[10] = leaf_bytes(c.node)[10] == '1' ? '2' : '1';  // as a raw write would
    // The sum changes, so it is computed from the current text and not from anything kept beside
    // it.
    EXPECT_NE(text(numb_add(c, c)), before);
    EXPECT_EQ(text(numb_add(c, c)), by_bits(numb_bits_add, c, c));
}

TEST(NumbDeath, BrokenPreconditions) {
    // Each call breaks a precondition and must die with the numb assertion prefix. Here the string
    // is two zero bytes.
    EXPECT_DEATH(numb_bits_to_leaf(rs(std::string(2, '\0'))), "ASSERTION FAILED:numb:");
    // "\x02" has its sign bit clear, and the mag_ functions take only nonnegative operands.
    EXPECT_DEATH(numb_bits_mag_add(rs("\x02"), rs("\x03")), "ASSERTION FAILED:numb:");
    EXPECT_DEATH(numb_bits_mag_subtract(rs("\x03"), rs("\x09")), "ASSERTION FAILED:numb:");
    // Zero ("\x01") has no top bit, so it has no top exponent.
    EXPECT_DEATH(numb_bits_top_exponent(rs("\x01")), "ASSERTION FAILED:numb:");
    EXPECT_DEATH(numb_bits_remainder(rs("\x03"), rs("\x01")), "ASSERTION FAILED:numb:");
    // "5" is not a numb, just as term_is_numb rejects leaf("0").
    EXPECT_DEATH(numb_to_bits(leaf("5")), "ASSERTION FAILED:numb:");
}
