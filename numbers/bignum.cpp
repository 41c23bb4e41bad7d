// Natural numbers in 64-bit and in base 10^9 limbs: Karatsuba products,
// Knuth long division, and divide-and-conquer conversion between the two
// (halves joined by one product with a power of the other base).
#include "bignum.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "s.h"

using u128 = unsigned __int128;

namespace {

const size_t KARATSUBA_MIN = 40;       // limbs below which schoolbook wins
const size_t DECIMAL_BASE_DIGITS = 760;  // digits read by plain Horner
const uint64_t TEN19 = 10000000000000000000ull;
const int64_t TEN19_DIGITS = 19;
// Bits of a power's result beyond which it could never be stored: fail at
// once rather than square for hours first.
const int64_t POWER_MAX_BITS = int64_t(1) << 37;

void big_trim(BigNat& x) {
    while (!x.limbs.empty() && x.limbs.back() == 0) x.limbs.pop_back();
}

// r[0..n) += x[0..xn), xn <= n; returns the carry out of r[n-1].
uint64_t limbs_add_into(uint64_t* r, size_t n, const uint64_t* x, size_t xn) {
    uint64_t carry = 0;
    size_t i = 0;
    for (; i < xn; i++) {
        u128 s = u128(r[i]) + x[i] + carry;
        r[i] = uint64_t(s);
        carry = uint64_t(s >> 64);
    }
    for (; carry && i < n; i++) {
        r[i] += 1;
        carry = r[i] == 0;
    }
    return carry;
}

// r[0..n) -= x[0..xn), xn <= n; returns the borrow out of r[n-1].
uint64_t limbs_sub_from(uint64_t* r, size_t n, const uint64_t* x, size_t xn) {
    uint64_t borrow = 0;
    size_t i = 0;
    for (; i < xn; i++) {
        uint64_t a = r[i], b = x[i];
        uint64_t d = a - b - borrow;
        borrow = (a < b) || (a == b && borrow) ? 1 : 0;
        r[i] = d;
    }
    for (; borrow && i < n; i++) {
        borrow = r[i] == 0;
        r[i] -= 1;
    }
    return borrow;
}

// r[0..n+m) = a[0..n) * b[0..m), schoolbook.
void limbs_mul_school(const uint64_t* a, size_t n, const uint64_t* b, size_t m, uint64_t* r) {
    std::fill(r, r + n + m, 0);
    for (size_t i = 0; i < n; i++) {
        uint64_t carry = 0, ai = a[i];
        if (ai == 0) continue;
        for (size_t j = 0; j < m; j++) {
            u128 t = u128(ai) * b[j] + r[i + j] + carry;
            r[i + j] = uint64_t(t);
            carry = uint64_t(t >> 64);
        }
        r[i + m] = carry;
    }
}

// r[0..n+m) = a[0..n) * b[0..m); r must not overlap a or b.
void limbs_mul(const uint64_t* a, size_t n, const uint64_t* b, size_t m, uint64_t* r) {
    if (n < m) {
        std::swap(a, b);
        std::swap(n, m);
    }
    if (m < KARATSUBA_MIN) {
        limbs_mul_school(a, n, b, m, r);
        return;
    }
    size_t h = (n + 1) / 2;
    if (m <= h) {
        // Unbalanced: multiply b by slices of a as long as b and add them up.
        std::fill(r, r + n + m, 0);
        std::vector<uint64_t> t(2 * m);
        for (size_t i = 0; i < n; i += m) {
            size_t len = std::min(m, n - i);
            limbs_mul(a + i, len, b, m, t.data());
            limbs_add_into(r + i, n + m - i, t.data(), len + m);
        }
        return;
    }
    // a = a1*B^h + a0, b = b1*B^h + b0; the middle term from one product.
    size_t an1 = n - h, bn1 = m - h;
    limbs_mul(a, h, b, h, r);
    limbs_mul(a + h, an1, b + h, bn1, r + 2 * h);
    std::vector<uint64_t> sa(h + 1, 0), sb(h + 1, 0);
    std::copy(a, a + h, sa.begin());
    sa[h] = limbs_add_into(sa.data(), h, a + h, an1);
    std::copy(b, b + h, sb.begin());
    sb[h] = limbs_add_into(sb.data(), h, b + h, bn1);
    std::vector<uint64_t> mid(2 * h + 2);
    limbs_mul(sa.data(), h + 1, sb.data(), h + 1, mid.data());
    limbs_sub_from(mid.data(), mid.size(), r, 2 * h);
    limbs_sub_from(mid.data(), mid.size(), r + 2 * h, an1 + bn1);
    size_t midn = mid.size();
    while (midn > 0 && mid[midn - 1] == 0) midn--;
    limbs_add_into(r + h, n + m - h, mid.data(), std::min(midn, n + m - h));
}

// The powers 10^(19 * 2^i) for i = 0 .. count - 1, grown on demand.
struct DecimalPowers {
    std::vector<BigNat> p;
    const BigNat& at(size_t i) {
        if (p.empty()) p.push_back(big_from_u64(TEN19));
        while (p.size() <= i) p.push_back(big_mul(p.back(), p.back()));
        return p[i];
    }
};

int64_t decimal_power_digits(size_t i) { return TEN19_DIGITS << i; }

// Value of a chunk of at most 19 digit bytes under the digit rule.
u128 digits_chunk(const char* p, size_t n, bool* overflow) {
    u128 v = 0;
    bool big = false;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)p[i];
        unsigned d = c > '0' ? unsigned(c - '0') : 0;
        if (d > 9) big = true;
        v = v * 10 + d;
    }
    *overflow = big;
    return v;
}

const uint64_t POW10_SMALL[20] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull,
                                  1000000000000000000ull,
                                  10000000000000000000ull};

// Horner over chunks of 19 digits.
BigNat digits_value_base(const char* p, size_t n) {
    BigNat x;
    size_t first = n % TEN19_DIGITS;
    if (first == 0) first = std::min<size_t>(n, TEN19_DIGITS);
    for (size_t at = 0; at < n;) {
        size_t len = at == 0 ? first : TEN19_DIGITS;
        bool overflow;
        u128 v = digits_chunk(p + at, len, &overflow);
        big_mul_small(x, POW10_SMALL[len]);
        big_add_small(x, uint64_t(v));
        uint64_t hi = uint64_t(v >> 64);
        if (hi) {
            BigNat h;
            h.limbs = {0, hi};
            x = big_add(x, h);
        }
        at += len;
    }
    return x;
}

BigNat digits_value_rec(const char* p, size_t n, DecimalPowers& pw) {
    if (n <= DECIMAL_BASE_DIGITS) return digits_value_base(p, n);
    size_t i = 0;
    while (size_t(decimal_power_digits(i + 1)) < n) i++;
    size_t low = size_t(decimal_power_digits(i));
    BigNat hi = digits_value_rec(p, n - low, pw);
    BigNat lo = digits_value_rec(p + n - low, low, pw);
    return big_add(big_mul(hi, pw.at(i)), lo);
}

}  // namespace

BigNat big_from_u64(uint64_t v) {
    BigNat x;
    if (v) x.limbs.push_back(v);
    return x;
}

bool big_is_zero(const BigNat& x) { return x.limbs.empty(); }

int64_t big_bit_length(const BigNat& x) {
    if (x.limbs.empty()) return 0;
    return int64_t(x.limbs.size()) * 64 - __builtin_clzll(x.limbs.back());
}

bool big_bit(const BigNat& x, int64_t i) {
    size_t w = size_t(i / 64);
    if (w >= x.limbs.size()) return false;
    return (x.limbs[w] >> (i % 64)) & 1;
}

void big_set_bit(BigNat& x, int64_t i) {
    size_t w = size_t(i / 64);
    if (w >= x.limbs.size()) x.limbs.resize(w + 1, 0);
    x.limbs[w] |= uint64_t(1) << (i % 64);
}

int64_t big_low_zero_bits(const BigNat& x) {
    for (size_t w = 0; w < x.limbs.size(); w++)
        if (x.limbs[w]) return int64_t(w) * 64 + __builtin_ctzll(x.limbs[w]);
    return 0;
}

uint64_t big_low_u64(const BigNat& x) { return x.limbs.empty() ? 0 : x.limbs[0]; }

int big_compare(const BigNat& a, const BigNat& b) {
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (size_t i = a.limbs.size(); i-- > 0;)
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

BigNat big_add(const BigNat& a, const BigNat& b) {
    const BigNat& l = a.limbs.size() >= b.limbs.size() ? a : b;
    const BigNat& s = a.limbs.size() >= b.limbs.size() ? b : a;
    BigNat r;
    r.limbs.reserve(l.limbs.size() + 1);
    r.limbs = l.limbs;
    r.limbs.push_back(0);
    limbs_add_into(r.limbs.data(), r.limbs.size(), s.limbs.data(), s.limbs.size());
    big_trim(r);
    return r;
}

BigNat big_sub(const BigNat& a, const BigNat& b) {
    VORN_ASSERT(big_compare(a, b) >= 0);
    BigNat r = a;
    limbs_sub_from(r.limbs.data(), r.limbs.size(), b.limbs.data(), b.limbs.size());
    big_trim(r);
    return r;
}

void big_add_small(BigNat& x, uint64_t d) {
    if (d == 0) return;
    x.limbs.push_back(0);
    limbs_add_into(x.limbs.data(), x.limbs.size(), &d, 1);
    big_trim(x);
}

void big_mul_small(BigNat& x, uint64_t m) {
    uint64_t carry = 0;
    for (uint64_t& w : x.limbs) {
        u128 t = u128(w) * m + carry;
        w = uint64_t(t);
        carry = uint64_t(t >> 64);
    }
    if (carry) x.limbs.push_back(carry);
    big_trim(x);
}

BigNat big_mul(const BigNat& a, const BigNat& b) {
    BigNat r;
    if (a.limbs.empty() || b.limbs.empty()) return r;
    r.limbs.resize(a.limbs.size() + b.limbs.size());
    limbs_mul(a.limbs.data(), a.limbs.size(), b.limbs.data(), b.limbs.size(), r.limbs.data());
    big_trim(r);
    return r;
}

uint64_t big_divmod_small(BigNat& x, uint64_t d) {
    VORN_ASSERT(d != 0);
    u128 r = 0;
    for (size_t i = x.limbs.size(); i-- > 0;) {
        u128 cur = (r << 64) | x.limbs[i];
        x.limbs[i] = uint64_t(cur / d);
        r = cur % d;
    }
    big_trim(x);
    return uint64_t(r);
}

void big_divmod(const BigNat& a, const BigNat& b, BigNat* q, BigNat* r) {
    VORN_ASSERT(!b.limbs.empty());
    if (big_compare(a, b) < 0) {
        if (r) *r = a;
        if (q) q->limbs.clear();
        return;
    }
    if (b.limbs.size() == 1) {
        BigNat x = a;
        uint64_t rem = big_divmod_small(x, b.limbs[0]);
        if (r) *r = big_from_u64(rem);
        if (q) *q = std::move(x);
        return;
    }
    // Knuth's algorithm D on a normalised divisor.
    size_t n = b.limbs.size(), m = a.limbs.size() - n;
    int s = __builtin_clzll(b.limbs.back());
    BigNat bn = big_shl(b, s);
    BigNat an = big_shl(a, s);
    an.limbs.resize(a.limbs.size() + 1, 0);
    const uint64_t* v = bn.limbs.data();
    uint64_t* u = an.limbs.data();
    std::vector<uint64_t> quot(m + 1, 0);
    for (size_t j = m + 1; j-- > 0;) {
        u128 num = (u128(u[j + n]) << 64) | u[j + n - 1];
        u128 qhat = num / v[n - 1];
        u128 rhat = num % v[n - 1];
        while (qhat >> 64 || qhat * v[n - 2] > ((rhat << 64) | u[j + n - 2])) {
            qhat--;
            rhat += v[n - 1];
            if (rhat >> 64) break;
        }
        uint64_t borrow = 0, carry = 0;
        for (size_t i = 0; i < n; i++) {
            u128 p = qhat * v[i] + carry;
            carry = uint64_t(p >> 64);
            uint64_t pl = uint64_t(p);
            uint64_t t = u[i + j] - pl - borrow;
            borrow = (u[i + j] < pl) || (u[i + j] == pl && borrow) ? 1 : 0;
            u[i + j] = t;
        }
        uint64_t top = u[j + n];
        u[j + n] = top - carry - borrow;
        if (top < carry || (top == carry && borrow)) {
            qhat--;
            uint64_t c = 0;
            for (size_t i = 0; i < n; i++) {
                u128 t = u128(u[i + j]) + v[i] + c;
                u[i + j] = uint64_t(t);
                c = uint64_t(t >> 64);
            }
            u[j + n] += c;
        }
        quot[j] = uint64_t(qhat);
    }
    if (q) {
        q->limbs = std::move(quot);
        big_trim(*q);
    }
    if (r) {
        an.limbs.resize(n);
        big_trim(an);
        *r = big_shr(an, s);
    }
}

BigNat big_shl(const BigNat& x, int64_t k) {
    VORN_ASSERT(k >= 0);
    BigNat r;
    if (x.limbs.empty()) return r;
    size_t w = size_t(k / 64);
    int s = int(k % 64);
    r.limbs.assign(w + x.limbs.size() + 1, 0);
    for (size_t i = 0; i < x.limbs.size(); i++) {
        r.limbs[i + w] |= x.limbs[i] << s;
        if (s) r.limbs[i + w + 1] = x.limbs[i] >> (64 - s);
    }
    big_trim(r);
    return r;
}

BigNat big_shr(const BigNat& x, int64_t k) {
    VORN_ASSERT(k >= 0);
    BigNat r;
    size_t w = size_t(k / 64);
    if (w >= x.limbs.size()) return r;
    int s = int(k % 64);
    r.limbs.assign(x.limbs.size() - w, 0);
    for (size_t i = 0; i < r.limbs.size(); i++) {
        uint64_t lo = x.limbs[i + w] >> s;
        uint64_t hi = (s && i + w + 1 < x.limbs.size()) ? x.limbs[i + w + 1] << (64 - s) : 0;
        r.limbs[i] = lo | hi;
    }
    big_trim(r);
    return r;
}

BigNat big_low_bits(const BigNat& x, int64_t k) {
    VORN_ASSERT(k >= 0);
    BigNat r = x;
    size_t w = size_t(k / 64);
    if (w >= r.limbs.size()) return r;
    r.limbs.resize(w + 1);
    int s = int(k % 64);
    r.limbs[w] &= s ? (~uint64_t(0) >> (64 - s)) : 0;
    big_trim(r);
    return r;
}

BigNat big_from_bytes(const unsigned char* p, size_t n) {
    BigNat x;
    x.limbs.assign((n + 7) / 8, 0);
    for (size_t i = 0; i < n; i++) x.limbs[i / 8] |= uint64_t(p[i]) << (8 * (i % 8));
    big_trim(x);
    return x;
}

std::string big_to_bytes(const BigNat& x) {
    std::string s;
    s.resize(x.limbs.size() * 8);
    for (size_t i = 0; i < s.size(); i++) s[i] = char(x.limbs[i / 8] >> (8 * (i % 8)));
    while (!s.empty() && s.back() == 0) s.pop_back();
    return s;
}

BigNat big_from_digits(const char* p, size_t n) {
    DecimalPowers pw;
    return digits_value_rec(p, n, pw);
}

std::string big_to_digits(const BigNat& x) { return dec_to_digits(dec_from_big(x)); }

// ---------------------------------------------------------------------------
// The decimal face
// ---------------------------------------------------------------------------

namespace {

// Factors of fewer limbs than this are multiplied by schoolbook: its
// columns run on the vector unit, and Karatsuba's halves, sums and scratch
// cost more below it.
const size_t DEC_KARATSUBA_MIN = 120;

void dec_trim(DecNat& x) {
    while (!x.limbs.empty() && x.limbs.back() == 0) x.limbs.pop_back();
}

// r[0..n) = l[0..n) + s[0..m), m <= n, reading each limb once; returns the
// carry out of r[n-1]. r may be l.
uint32_t dec_add_spans(const uint32_t* l, size_t n, const uint32_t* s, size_t m, uint32_t* r) {
    uint32_t carry = 0;
    size_t i = 0;
    for (; i < m; i++) {
        uint32_t t = l[i] + s[i] + carry;  // below 2 * 10^9 + 1 < 2^32
        carry = t >= DEC_BASE;
        r[i] = carry ? t - DEC_BASE : t;
    }
    for (; carry && i < n; i++) {
        uint32_t t = l[i] + 1;
        carry = t == DEC_BASE;
        r[i] = carry ? 0 : t;
    }
    if (i < n && r != l) std::memcpy(r + i, l + i, (n - i) * sizeof(uint32_t));
    return carry;
}

// r[0..n) = a[0..n) - b[0..m), m <= n; returns the borrow out of r[n-1]. r
// may be a.
uint32_t dec_sub_spans(const uint32_t* a, size_t n, const uint32_t* b, size_t m, uint32_t* r) {
    uint32_t borrow = 0;
    size_t i = 0;
    for (; i < m; i++) {
        uint32_t t = a[i] - b[i] - borrow;  // wraps when below zero
        borrow = a[i] < b[i] + borrow;
        r[i] = borrow ? t + DEC_BASE : t;
    }
    for (; borrow && i < n; i++) {
        borrow = a[i] == 0;
        r[i] = borrow ? DEC_BASE - 1 : a[i] - 1;
    }
    if (i < n && r != a) std::memcpy(r + i, a + i, (n - i) * sizeof(uint32_t));
    return borrow;
}

// r[0..n) += x[0..xn) and -= x[0..xn); the carry or borrow out.
uint32_t dec_add_into(uint32_t* r, size_t n, const uint32_t* x, size_t xn) { return dec_add_spans(r, n, x, xn, r); }
uint32_t dec_sub_from(uint32_t* r, size_t n, const uint32_t* x, size_t xn) { return dec_sub_spans(r, n, x, xn, r); }

// Scratch limbs for one operation: on the stack while they are few, from
// the heap past that. Zeroed.
template <typename Limb>
struct DecScratch {
    static constexpr size_t INLINE = 160;
    Limb inline_limbs[INLINE];
    std::vector<Limb> heap;
    Limb* data;
    explicit DecScratch(size_t n) {
        if (n <= INLINE) {
            std::fill(inline_limbs, inline_limbs + n, Limb(0));
            data = inline_limbs;
        } else {
            heap.assign(n, Limb(0));
            data = heap.data();
        }
    }
    DecScratch(const DecScratch&) = delete;
    DecScratch& operator=(const DecScratch&) = delete;
};

// Products are summed in 64-bit columns and carried into base 10^9 only
// once every DEC_LAZY_ROWS rows: each is below 10^18, so that many of them
// over a carried limb stay below 2^64, and a row is a multiply and an add
// a limb, which the compiler runs on vectors. A square's rows add each
// product of two different limbs once, doubled, so half as many rows fit.
const size_t DEC_LAZY_ROWS = 18;
const size_t DEC_LAZY_SQUARE_ROWS = 9;

// Takes each column's carry from it alone, so that none waits for another,
// and adds it to the column above, c[len] the last: a column ends below
// 10^9 plus the carry of the one beneath (under 2 * 10^10).
void dec_split_columns(uint64_t* c, size_t len) {
    uint64_t below = 0;
    for (size_t k = 0; k < len; k++) {
        uint64_t high = c[k] / DEC_BASE;
        c[k] = c[k] - high * DEC_BASE + below;
        below = high;
    }
    c[len] += below;
}

// r[0..len) = the columns c[0..len) carried into limbs below 10^9. The
// last carry is zero: the columns hold a product that fits in len limbs.
void dec_carry_columns(const uint64_t* c, size_t len, uint32_t* r) {
    uint64_t carry = 0;
    for (size_t k = 0; k < len; k++) {
        uint64_t t = c[k] + carry;  // below 2^64: see DEC_LAZY_ROWS
        carry = t / DEC_BASE;
        r[k] = uint32_t(t - carry * DEC_BASE);
    }
}

// r[0..n+m) = a[0..n) * b[0..m), one row of columns for each limb of b.
void dec_mul_school(const uint32_t* a, size_t n, const uint32_t* b, size_t m, uint32_t* r) {
    if (n < m) {  // the longer factor makes the inner loop
        std::swap(a, b);
        std::swap(n, m);
    }
    DecScratch<uint64_t> columns(n + m + 1);
    uint64_t* c = columns.data;
    for (size_t i = 0; i < m; i++) {
        uint64_t bi = b[i];
        uint64_t* row = c + i;
        for (size_t j = 0; j < n; j++) row[j] += bi * a[j];
        if ((i + 1) % DEC_LAZY_ROWS == 0 && i + 1 < m) dec_split_columns(c, i + 1 + n);
    }
    dec_carry_columns(c, n + m, r);
}

// r[0..2n) = a[0..n)^2: each product a[i] * a[j], i < j, once and doubled,
// then the squares a[i]^2.
void dec_square_school(const uint32_t* a, size_t n, uint32_t* r) {
    DecScratch<uint64_t> columns(2 * n + 1);
    uint64_t* c = columns.data;
    for (size_t i = 0; i < n; i++) {
        uint64_t ai = a[i];
        uint32_t twice = 2 * a[i];  // below 2^31: a product of two 32-bit limbs
        c[2 * i] += ai * ai;
        uint64_t* row = c + 2 * i + 1;
        const uint32_t* rest = a + i + 1;
        for (size_t j = 0; j < n - i - 1; j++) row[j] += uint64_t(twice) * rest[j];
        if ((i + 1) % DEC_LAZY_SQUARE_ROWS == 0 && i + 1 < n) dec_split_columns(c, i + n + 1);
    }
    dec_carry_columns(c, 2 * n, r);
}

// r[0..n+m) = a * b, the Karatsuba split of limbs_mul in base 10^9.
void dec_mul_limbs(const uint32_t* a, size_t n, const uint32_t* b, size_t m, uint32_t* r) {
    if (n < m) {
        std::swap(a, b);
        std::swap(n, m);
    }
    if (m < DEC_KARATSUBA_MIN) {
        if (a == b && n == m)
            dec_square_school(a, n, r);
        else
            dec_mul_school(a, n, b, m, r);
        return;
    }
    size_t h = (n + 1) / 2;
    if (m <= h) {
        std::fill(r, r + n + m, 0);
        std::vector<uint32_t> t(2 * m);
        for (size_t i = 0; i < n; i += m) {
            size_t len = std::min(m, n - i);
            dec_mul_limbs(a + i, len, b, m, t.data());
            dec_add_into(r + i, n + m - i, t.data(), len + m);
        }
        return;
    }
    size_t an1 = n - h, bn1 = m - h;
    dec_mul_limbs(a, h, b, h, r);
    dec_mul_limbs(a + h, an1, b + h, bn1, r + 2 * h);
    std::vector<uint32_t> sa(h + 1, 0), sb(h + 1, 0);
    std::copy(a, a + h, sa.begin());
    sa[h] = dec_add_into(sa.data(), h, a + h, an1);
    std::copy(b, b + h, sb.begin());
    sb[h] = dec_add_into(sb.data(), h, b + h, bn1);
    std::vector<uint32_t> mid(2 * h + 2);
    dec_mul_limbs(sa.data(), h + 1, sb.data(), h + 1, mid.data());
    dec_sub_from(mid.data(), mid.size(), r, 2 * h);
    dec_sub_from(mid.data(), mid.size(), r + 2 * h, an1 + bn1);
    size_t midn = mid.size();
    while (midn > 0 && mid[midn - 1] == 0) midn--;
    dec_add_into(r + h, n + m - h, mid.data(), std::min(midn, n + m - h));
}

// x * m in place, m <= 2^32.
void dec_mul_small_in(DecNat& x, uint64_t m) {
    uint64_t carry = 0;
    for (uint32_t& w : x.limbs) {
        uint64_t t = uint64_t(w) * m + carry;
        w = uint32_t(t % DEC_BASE);
        carry = t / DEC_BASE;
    }
    while (carry) {
        x.limbs.push_back(uint32_t(carry % DEC_BASE));
        carry /= DEC_BASE;
    }
    dec_trim(x);
}

// x + v in place, any v.
void dec_add_u64(DecNat& x, uint64_t v) {
    for (size_t i = 0; v; i++) {
        if (i == x.limbs.size()) x.limbs.push_back(0);
        uint64_t t = x.limbs[i] + v;
        x.limbs[i] = uint32_t(t % DEC_BASE);
        v = t / DEC_BASE;
    }
}

}  // namespace

DecNat dec_from_u64(uint64_t v) {
    DecNat x;
    while (v) {
        x.limbs.push_back(uint32_t(v % DEC_BASE));
        v /= DEC_BASE;
    }
    return x;
}

bool dec_is_zero(const DecNat& x) { return x.limbs.empty(); }

bool dec_is_odd(const DecNat& x) { return !x.limbs.empty() && (x.limbs[0] & 1); }

int dec_compare(DecSpan a, DecSpan b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (size_t i = a.size; i-- > 0;)
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

DecNat dec_add(DecSpan a, DecSpan b) {
    if (a.size < b.size) std::swap(a, b);
    DecNat r;
    r.limbs.resize(a.size + 1);
    r.limbs[a.size] = dec_add_spans(a.limbs, a.size, b.limbs, b.size, r.limbs.data());
    dec_trim(r);
    return r;
}

DecNat dec_sub(DecSpan a, DecSpan b) {
    VORN_ASSERT(dec_compare(a, b) >= 0);
    DecNat r;
    r.limbs.resize(a.size);
    dec_sub_spans(a.limbs, a.size, b.limbs, b.size, r.limbs.data());
    dec_trim(r);
    return r;
}

void dec_add_small(DecNat& x, uint32_t d) {
    if (d == 0) return;
    x.limbs.push_back(0);
    dec_add_into(x.limbs.data(), x.limbs.size(), &d, 1);
    dec_trim(x);
}

namespace {

// A product by one limb m < 10^9, a limb at a time from the lowest. Each
// limb's product splits into its low and high limb on its own, so only a
// carry of 0 or 1 runs from limb to limb.
struct LimbProduct {
    uint32_t m;
    uint32_t high = 0, carry = 0;
    // The next limb of the product, for the next limb x of the factor.
    uint32_t step(uint32_t x) {
        uint64_t t = uint64_t(x) * m;
        uint32_t q = uint32_t(t / DEC_BASE);
        uint32_t s = uint32_t(t - uint64_t(q) * DEC_BASE) + high + carry;  // below 2 * 10^9 + 1
        carry = s >= DEC_BASE;
        high = q;
        return carry ? s - DEC_BASE : s;
    }
    // The limb above the last.
    uint32_t last() const { return high + carry; }
};

// r[0..n] = a[0..n) * m, m < 10^9.
void dec_mul_limb(const uint32_t* a, size_t n, uint32_t m, uint32_t* r) {
    LimbProduct product{m};
    for (size_t i = 0; i < n; i++) r[i] = product.step(a[i]);
    r[n] = product.last();
}

}  // namespace

DecNat dec_mul(DecSpan a, DecSpan b) {
    DecNat r;
    dec_mul_into(a, b, &r);
    return r;
}

void dec_mul_into(DecSpan a, DecSpan b, DecNat* r) {
    r->limbs.clear();
    if (a.size == 0 || b.size == 0) return;
    if (a.size == 1 || b.size == 1) {
        DecSpan big = a.size == 1 ? b : a;
        r->limbs.resize(big.size + 1);
        dec_mul_limb(big.limbs, big.size, (a.size == 1 ? a : b).limbs[0], r->limbs.data());
    } else {
        r->limbs.resize(a.size + b.size);
        dec_mul_limbs(a.limbs, a.size, b.limbs, b.size, r->limbs.data());
    }
    dec_trim(*r);
}

namespace {

// Division of numbers below 2^63 by one divisor d through its reciprocal:
// floor(n * m / 2^64) with m = floor((2^64 - 1) / d) is the quotient or one
// less, which one comparison mends.
struct DecReciprocal {
    uint64_t d;
    uint64_t m;
};

DecReciprocal dec_reciprocal(uint32_t d) { return DecReciprocal{d, ~uint64_t(0) / d}; }

// n / d, with n % d left at *rem.
uint64_t dec_reciprocal_divide(const DecReciprocal& r, uint64_t n, uint64_t* rem) {
    uint64_t q = uint64_t((u128(n) * r.m) >> 64);
    uint64_t left = n - q * r.d;
    if (left >= r.d) {
        q++;
        left -= r.d;
    }
    *rem = left;
    return q;
}

// q[0..n) = a[0..n) div d; returns a mod d. q may be a.
uint32_t dec_divide_limbs_small(const uint32_t* a, size_t n, uint32_t d, uint32_t* q) {
    DecReciprocal recip = dec_reciprocal(d);
    uint64_t r = 0;
    for (size_t i = n; i-- > 0;) q[i] = uint32_t(dec_reciprocal_divide(recip, r * DEC_BASE + a[i], &r));
    return uint32_t(r);
}

}  // namespace

uint32_t dec_divmod_small(DecNat& x, uint32_t d) {
    VORN_ASSERT(d != 0);
    uint32_t r = dec_divide_limbs_small(x.limbs.data(), x.limbs.size(), d, x.limbs.data());
    dec_trim(x);
    return r;
}

namespace {

// The value of u[0..k] as a double.
double dec_top_real(const uint32_t* u, size_t k) {
    double v = 0;
    for (size_t i = k + 1; i-- > 0;) v = v * double(DEC_BASE) + double(u[i]);
    return v;
}

// floor(t / 10^9) for a signed t, which becomes t mod 10^9.
inline int64_t dec_floor_carry(int64_t* t) {
    int64_t c = *t / int64_t(DEC_BASE);
    *t -= c * int64_t(DEC_BASE);
    if (*t < 0) {
        *t += DEC_BASE;
        c--;
    }
    return c;
}

// Brings each signed limb of w[0..n) near 0..10^9-1 at once, each carry
// taken from its own limb alone so that none waits for another: a limb
// ends below 10^9 plus the carry of the one beneath it (under 10^10 for
// limbs below 2^63), which is settled enough for the steps that follow.
// Returns the last carry, which belongs to w[n].
int64_t dec_reduce(int64_t* w, size_t n) {
    int64_t below = 0;
    for (size_t i = 0; i < n; i++) {
        int64_t t = w[i];
        int64_t c = dec_floor_carry(&t);
        w[i] = t + below;
        below = c;
    }
    return below;
}

// Settles the signed limbs w[0..n) into 0..10^9-1, the last carry added to
// w[n]: two reductions leave each limb within 11 of that range, and then a
// carry of -1, 0 or 1 runs up by comparisons alone.
void dec_settle(int64_t* w, size_t n) {
    w[n] += dec_reduce(w, n);
    w[n] += dec_reduce(w, n);
    int64_t carry = 0;
    for (size_t i = 0; i < n; i++) {
        int64_t t = w[i] + carry;
        carry = t < 0 ? -1 : t >= int64_t(DEC_BASE) ? 1 : 0;
        w[i] = t - carry * int64_t(DEC_BASE);
    }
    w[n] += carry;
}

// The value of a window's top limbs, top and below it x[k-1], ..., x[0]
// (k <= 3, top under 10^10 in size, the others under 2^63), exactly, then
// as a double.
double dec_window_top(int64_t top, const int64_t* x, size_t k) {
    using i128 = __int128;
    i128 t = top;
    for (size_t i = k; i-- > 0;) t = t * int64_t(DEC_BASE) + x[i];
    // In two signed halves (the low one without its last 11 bits, far below
    // what the estimate needs): the library's conversion of a 128-bit
    // integer is a call, and an unsigned one a branch, on every quotient
    // limb's way.
    return double(int64_t(t >> 64)) * 18446744073709551616.0 + double(int64_t(uint64_t(t) >> 11)) * 2048.0;
}

// w[0..n) += v[0..n) * q for q >= 0, or -= v * -q for q < 0, |q| < 2^32:
// a multiply of two 32-bit limbs and an add a limb, no carry, two limbs at
// a time where the vector unit has the unsigned 32-bit multiply (the
// compiler, left alone, multiplies by a 64-bit -q). The top limbs go
// first: the next quotient limb is read off them while the lower ones are
// still being done. The sums wrap as unsigned ones, which is the signed
// sum.
void dec_add_multiple(int64_t* w, const uint32_t* v, size_t n, int64_t q) {
    auto* x = reinterpret_cast<uint64_t*>(w);
    bool add = q >= 0;
    auto m = uint32_t(add ? q : -q);
    size_t i = n;
#if defined(__SSE2__)
    __m128i factor = _mm_set1_epi32(int(m));
    for (; i >= 2; i -= 2) {
        __m128i limbs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i - 2));
        __m128i product = _mm_mul_epu32(_mm_unpacklo_epi32(limbs, _mm_setzero_si128()), factor);
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i - 2));
        sum = add ? _mm_add_epi64(sum, product) : _mm_sub_epi64(sum, product);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i - 2), sum);
    }
#endif
    for (; i-- > 0;) x[i] = add ? x[i] + uint64_t(m) * v[i] : x[i] - uint64_t(m) * v[i];
}

// Whether the settled w[0..n] is at least v[0..n).
bool dec_window_at_least(const int64_t* w, const uint32_t* v, size_t n) {
    if (w[n] != 0) return w[n] > 0;
    for (size_t i = n; i-- > 0;)
        if (w[i] != int64_t(v[i])) return w[i] > int64_t(v[i]);
    return true;
}

// The steps of long division between two settlings of the window: each
// adds to a limb at most one multiple of a divisor limb by a quotient limb
// (below 10^18 + 10^15), so that many of them over a settled limb stay
// below 2^63.
const size_t DEC_LAZY_STEPS = 6;

// Quotients shorter than this, and divisors shorter than the other, are
// found limb by limb, each step settled: with so few steps, or so few
// limbs a step, settling the window at the end costs more than the steps
// save.
const size_t DEC_LAZY_QUOTIENT_MIN = 2;
const size_t DEC_LAZY_DIVISOR_MIN = 5;

// u[0..n] -= q * v[0..n), where the window u[0..n] is at least (q - 1) * v:
// for an estimate one too large, one add-back mends it; for one too small
// the window is left holding v or more, in all its n + 1 limbs, for the
// caller to take once more. Returns the quotient limb.
uint32_t dec_subtract_multiple(uint32_t* u, const uint32_t* v, size_t n, uint64_t q) {
    uint64_t carry = 0;
    uint32_t borrow = 0;
    auto take = [&](size_t i, uint32_t low) {
        uint32_t t = u[i] - low - borrow;
        borrow = u[i] < low + borrow;
        u[i] = borrow ? t + DEC_BASE : t;
    };
    if (q == 1) {  // the quotient Euclid's algorithm meets most: no products
        for (size_t i = 0; i < n; i++) take(i, v[i]);
    } else {
        // Each limb of q * v split into its high and low limbs on its own,
        // the divisions independent of one another; the window's limb less
        // the low limb and the high one of the limb below is above
        // -2 * 10^9 (a high limb is at most 10^9 - 2), so a borrow of 0, 1
        // or 2 runs up by comparisons.
        int64_t owed = 0;
        uint64_t high = 0;
        for (size_t i = 0; i < n; i++) {
            uint64_t t = q * v[i];
            uint64_t h = t / DEC_BASE;
            int64_t d = int64_t(u[i]) - int64_t(t - h * DEC_BASE) - int64_t(high) - owed;
            high = h;
            owed = int64_t(d < 0) + int64_t(d < -int64_t(DEC_BASE));
            u[i] = uint32_t(d + owed * int64_t(DEC_BASE));
        }
        carry = high;
        borrow = uint32_t(owed);
    }
    int64_t top = int64_t(u[n]) - int64_t(carry) - borrow;
    if (top < 0) {
        q--;
        top += dec_add_into(u, n, v, n);
    }
    VORN_ASSERT(top >= 0 && top < int64_t(DEC_BASE));
    u[n] = uint32_t(top);
    return uint32_t(q);
}

// Whether the window u[0..n] holds v[0..n) or more.
bool dec_window_holds(const uint32_t* u, const uint32_t* v, size_t n) {
    if (u[n] != 0) return true;
    for (size_t i = n; i-- > 0;)
        if (u[i] != v[i]) return u[i] > v[i];
    return true;
}

// Schoolbook division of a by b (b of two limbs or more, a >= b) limb by
// limb, each step's window settled at once. Each quotient limb is the top
// k + 1 limbs of the window over the top k of the divisor (k = 3, or 2 for
// a divisor of two limbs, which is then exact) in floating point, nothing
// scaled first: the limbs left out and the rounding move it by less than a
// millionth, so it is right or one off, and a subtraction more or an
// add-back mends it.
void dec_divide_exact(DecSpan a, DecSpan b, DecNat* q, DecNat* r) {
    size_t n = b.size, m = a.size - n, k = std::min<size_t>(n, 3);
    const uint32_t* v = b.limbs;
    double top_v_inverse = 1 / dec_top_real(v + n - k, k - 1);
    std::vector<uint32_t> own;
    std::vector<uint32_t>& u = r ? r->limbs : own;  // the remainder's room, when it has some
    u.reserve(a.size + 1);
    u.assign(a.limbs, a.limbs + a.size);
    u.push_back(0);
    if (q) q->limbs.assign(m + 1, 0);
    for (size_t j = m + 1; j-- > 0;) {
        uint32_t* w = u.data() + j;  // the window w[0..n]
        double estimate = dec_top_real(w + n - k, k) * top_v_inverse;
        uint64_t qhat = estimate >= double(DEC_BASE - 1) ? DEC_BASE - 1 : uint64_t(estimate);
        uint32_t digit = qhat == 0 ? 0 : dec_subtract_multiple(w, v, n, qhat);
        if (dec_window_holds(w, v, n)) digit += dec_subtract_multiple(w, v, n, 1);
        VORN_ASSERT(w[n] == 0);
        if (q) q->limbs[j] = digit;
    }
    if (q) dec_trim(*q);
    if (r) {
        u.resize(n);
        dec_trim(*r);
    }
}

// The same with the borrows left for later, for quotients of
// DEC_LAZY_QUOTIENT_MIN limbs or more.
void dec_divide_lazy(DecSpan a, DecSpan b, DecNat* q, DecNat* r) {
    // Schoolbook division on signed 64-bit limbs whose borrows are left for
    // later: each quotient limb's multiple of the divisor is taken from the
    // window with a multiply and a subtract a limb, and the window is
    // brought near 0..10^9-1 once every DEC_LAZY_STEPS steps. A quotient
    // limb is read off the top limbs of the window over the top k of the
    // divisor (k = 3, or 2 for a divisor of two limbs) in floating point:
    // it may be one too large or too small (it is cut toward zero, and the
    // lower limbs and the rounding of the top ones move it by less than a
    // millionth), and then the next limb
    // comes out negative or above 10^9 and makes up for it. The quotient's
    // limbs are settled at the end like the remainder's.
    //
    // The window's top limb is kept out of memory, in `top`: each step's
    // top limb joins the next one's there, and a vector that reads the limb
    // below it never waits on a store it straddles.
    size_t n = b.size, m = a.size - n, k = std::min<size_t>(n, 3);
    const uint32_t* v = b.limbs;
    double top_v_inverse = 1 / dec_top_real(v + n - k, k - 1);
    DecScratch<int64_t> window(a.size + 1), quotient(m + 2);
    int64_t* w = window.data;
    int64_t* qs = quotient.data;
    for (size_t i = 0; i < a.size; i++) w[i] = a.limbs[i];
    int64_t top = 0;
    for (size_t j = m + 1, steps = 0; j-- > 0;) {
        int64_t* x = w + j;  // the window x[0..n), its top limb in `top`
        // Cut toward zero, which is one instruction, not the floor: an
        // estimate a little below zero gives 0, one off as any may be, and
        // the limbs stay of one sign, so the sign's branch below is rarely
        // mispredicted.
        auto digit = int64_t(dec_window_top(top, x + n - k, k) * top_v_inverse);
        VORN_ASSERT(digit < 2 * int64_t(DEC_BASE) && digit > -2 * int64_t(DEC_BASE));
        qs[j] = digit;
        dec_add_multiple(x, v, n, -digit);
        if (++steps % DEC_LAZY_STEPS == 0) top += dec_reduce(x, n);
        // The next window's top limb; the two terms nearly cancel, and
        // wrap as unsigned ones if they must.
        if (j > 0) top = int64_t(uint64_t(top) * DEC_BASE + uint64_t(x[n - 1]));
    }
    w[n] = top;
    // The remainder settled and brought into 0..b-1, the last quotient limb
    // mended with it.
    dec_settle(w, n);
    while (w[n] < 0) {
        dec_add_multiple(w, v, n, 1);
        dec_settle(w, n);
        qs[0]--;
    }
    while (dec_window_at_least(w, v, n)) {
        dec_add_multiple(w, v, n, -1);
        dec_settle(w, n);
        qs[0]++;
    }
    if (q) {
        dec_settle(qs, m + 1);
        VORN_ASSERT(qs[m + 1] == 0);
        q->limbs.resize(m + 1);
        for (size_t i = 0; i <= m; i++) q->limbs[i] = uint32_t(qs[i]);
        dec_trim(*q);
    }
    if (r) {
        r->limbs.resize(n);
        for (size_t i = 0; i < n; i++) r->limbs[i] = uint32_t(w[i]);
        dec_trim(*r);
    }
}

}  // namespace

void dec_divmod(DecSpan a, DecSpan b, DecNat* q, DecNat* r) {
    VORN_ASSERT(b.size != 0);
    if (dec_compare(a, b) < 0) {
        if (r) r->limbs.assign(a.limbs, a.limbs + a.size);
        if (q) q->limbs.clear();
        return;
    }
    if (b.size == 1 && !q && DEC_BASE % b.limbs[0] == 0) {  // 10, 2, 1000, ...: the lowest limb decides
        *r = dec_from_u64(a.limbs[0] % b.limbs[0]);
        return;
    }
    if (b.size == 1 && !q) {  // a remainder alone: no quotient limb kept
        DecReciprocal recip = dec_reciprocal(b.limbs[0]);
        uint64_t rem = 0;
        for (size_t i = a.size; i-- > 0;) dec_reciprocal_divide(recip, rem * DEC_BASE + a.limbs[i], &rem);
        *r = dec_from_u64(rem);
        return;
    }
    if (b.size == 1) {
        DecNat x;
        x.limbs.resize(a.size);
        uint32_t rem = dec_divide_limbs_small(a.limbs, a.size, b.limbs[0], x.limbs.data());
        dec_trim(x);
        if (r) *r = dec_from_u64(rem);
        if (q) *q = std::move(x);
        return;
    }
    if (a.size - b.size < DEC_LAZY_QUOTIENT_MIN || b.size < DEC_LAZY_DIVISOR_MIN)
        dec_divide_exact(a, b, q, r);
    else
        dec_divide_lazy(a, b, q, r);
}

DecNat dec_pow(const DecNat& a, const DecNat& e) {
    if (dec_is_zero(e)) return dec_from_u64(1);
    if (dec_compare(a, dec_from_u64(1)) <= 0) return a;
    // a >= 2: the result has at least e binary digits, beyond any memory
    // once e passes 2^37.
    if (e.limbs.size() > 2 || (e.limbs.size() == 2 && e.limbs[1] >= 138)) throw std::bad_alloc();
    uint64_t ev = e.limbs[0] + (e.limbs.size() == 2 ? uint64_t(e.limbs[1]) * DEC_BASE : 0);
    uint64_t digits = 9 * a.limbs.size();
    if (u128(digits) * ev > u128(POWER_MAX_BITS) / 3) throw std::bad_alloc();
    DecNat r = dec_from_u64(1);
    for (int i = 64 - __builtin_clzll(ev); i-- > 0;) {
        r = dec_mul(r, r);
        if ((ev >> i) & 1) r = dec_mul(r, a);
    }
    return r;
}

namespace {

// Eight ASCII digits at a time in one 64-bit word, the first byte the most
// significant digit (a little-endian load puts it lowest).
constexpr bool SWAR_DIGITS = std::endian::native == std::endian::little;

// The value of the eight bytes at p when each is '0'..'9'; false otherwise.
bool swar_read8(const char* p, uint32_t* out) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if (!dec_word_is_digits(v)) return false;
    v -= DEC_WORD_ZEROS;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;          // pairs of digits
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;        // fours
    *out = uint32_t((v * 10000 + (v >> 32)) & 0xFFFFFFFFull);  // eight
    return true;
}

// The limb of the nine digits p[0..9) when all are digits; false otherwise.
bool digits_read9(const char* p, uint32_t* out) {
    uint32_t low;
    unsigned char c = (unsigned char)p[0];
    if (!SWAR_DIGITS || c < '0' || c > '9' || !swar_read8(p + 1, &low)) return false;
    *out = uint32_t(c - '0') * 100000000u + low;
    return true;
}

// The eight digits of x < 10^8, zeros in front, as the bytes of one word in
// memory order (the first digit lowest): the halves of four digits go to
// two 32-bit lanes, each splits into pairs in 16-bit lanes by one product
// with 1/100, and each pair into digits in bytes by one with 1/10.
uint64_t digits_word8(uint32_t x) {
    uint32_t high = x / 10000;
    uint64_t v = high | (uint64_t(x - high * 10000) << 32);
    uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007Full;  // v / 100, each lane
    v = hundreds | ((v - hundreds * 100) << 16);
    uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Full;  // v / 10, each lane
    v = tens | ((v - tens * 10) << 8);
    return v + DEC_WORD_ZEROS;
}

// The nine digits of w < 10^9, zeros in front, written at p.
void digits_write9(uint32_t w, char* p) {
    uint32_t top = w / 100000000u;
    p[0] = char('0' + top);
    if constexpr (SWAR_DIGITS) {
        uint64_t word = digits_word8(w - top * 100000000u);
        std::memcpy(p + 1, &word, 8);
        return;
    }
    uint32_t x = w - top * 100000000u;
    for (int i = 8; i > 0; i--, x /= 10) p[i] = char('0' + x % 10);
}

// The 18 digits of two limbs, high first, zeros in front, at p.
#if defined(__SSE2__)
// Each limb's first digit, then its other eight as two halves of four;
// the four halves go to the four 32-bit lanes of one register, where each
// splits into pairs (16-bit lanes) and each pair into digits (bytes), all
// lanes at once.
void digits_write18(uint32_t high, uint32_t low, char* p) {
    uint32_t top_h = high / 100000000u, top_l = low / 100000000u;
    uint32_t xh = high - top_h * 100000000u, xl = low - top_l * 100000000u;
    uint32_t hh = xh / 10000, hl = xl / 10000;
    __m128i v = _mm_set_epi32(int(xl - hl * 10000), int(hl), int(xh - hh * 10000), int(hh));
    __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(5243)), 3);  // v / 100
    __m128i rest = _mm_sub_epi16(v, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
    v = _mm_or_si128(hundreds, _mm_slli_epi32(rest, 16));  // pairs in 16-bit lanes
    __m128i tens = _mm_srli_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(103)), 10);  // v / 10
    __m128i ones = _mm_sub_epi16(v, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    v = _mm_or_si128(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi8('0'));
    alignas(16) char digits[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(digits), v);
    p[0] = char('0' + top_h);
    std::memcpy(p + 1, digits, 8);
    p[9] = char('0' + top_l);
    std::memcpy(p + 10, digits + 8, 8);
}
#else
void digits_write18(uint32_t high, uint32_t low, char* p) {
    digits_write9(high, p);
    digits_write9(low, p + 9);
}
#endif

// The value of p[start..end) under the digit rule, at most nine bytes: up
// to 207 * 111111111 when bytes past '9' carry on.
uint64_t digits_chunk_value(const char* p, size_t start, size_t end) {
    uint32_t fast;
    if (end - start == 9 && digits_read9(p + start, &fast)) return fast;
    uint64_t chunk = 0;
    for (size_t i = start; i < end; i++) {
        unsigned char c = (unsigned char)p[i];
        chunk = chunk * 10 + (c > '0' ? c - '0' : 0);
    }
    return chunk;
}

// The powers of ten a limb spans.
constexpr uint32_t POWERS[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, DEC_BASE};

// The number of decimal digits of w (1 for 0).
size_t limb_digit_count(uint32_t w) {
    unsigned bits = 32 - unsigned(__builtin_clz(w | 1));
    unsigned guess = (bits * 1233) >> 12;  // log10(2^bits), or one more than log10(w)
    return guess + 1 - (w < POWERS[guess] ? 1 : 0);
}

}  // namespace

DecNat dec_from_digits(const char* p, size_t n) {
    DecNat x;
    x.limbs.reserve(n / 9 + 2);
    uint64_t carry = 0;
    for (size_t end = n; end > 0 || carry;) {
        size_t start = end >= 9 ? end - 9 : 0;
        uint64_t chunk = digits_chunk_value(p, start, end) + carry;
        x.limbs.push_back(uint32_t(chunk % DEC_BASE));
        carry = chunk / DEC_BASE;
        end = start;
    }
    dec_trim(x);
    return x;
}

size_t dec_digit_count(DecSpan x) {
    if (x.size == 0) return 1;
    return limb_digit_count(x.limbs[x.size - 1]) + 9 * (x.size - 1);
}

void dec_leading_digits(DecSpan x, char* out) {
    uint32_t top = x.limbs[x.size - 1];
    if (top < 10) {
        out[0] = char('0' + top);
        out[1] = char('0' + x.limbs[x.size - 2] / 100000000u);
        return;
    }
    uint32_t two = top / POWERS[limb_digit_count(top) - 2];
    out[0] = char('0' + two / 10);
    out[1] = char('0' + two % 10);
}

void dec_write_digits(DecSpan x, char* out) {
    if (x.size == 0) {
        out[0] = '0';
        return;
    }
    size_t top = limb_digit_count(x.limbs[x.size - 1]);
    char buf[9];
    digits_write9(x.limbs[x.size - 1], buf);
    std::memcpy(out, buf + 9 - top, top);
    out += top;
    size_t i = x.size - 1;  // the limbs x.limbs[0..i) are left, highest first
    for (; i >= 2; i -= 2, out += 18) digits_write18(x.limbs[i - 1], x.limbs[i - 2], out);
    if (i == 1) digits_write9(x.limbs[0], out);
}

namespace {

// Limb i of the sum's or difference's operands: a's, and b's or 0 past it.
struct SumLimbs {
    DecSpan a, b;
    bool subtract;
    // a_i + b_i, or a_i - b_i, before any carry or borrow.
    int64_t raw(size_t i) const {
        int64_t y = i < b.size ? b.limbs[i] : 0;
        return subtract ? int64_t(a.limbs[i]) - y : int64_t(a.limbs[i]) + y;
    }
    // The carry or borrow into limb k: the first limb below that does not
    // pass one on (a sum of 10^9 - 1, a difference of 0) decides.
    int64_t into(size_t k) const {
        int64_t pass = subtract ? 0 : DEC_BASE - 1;
        for (size_t j = k; j-- > 0;) {
            int64_t t = raw(j);
            if (t != pass) return subtract ? t < 0 : t > pass;
        }
        return 0;
    }
};

// Limb i of a sum (Subtract false) or difference, from the running carry
// or borrow, with b's limb y (0 past b).
template <bool Subtract>
inline uint32_t sum_limb(uint32_t x, uint32_t y, uint32_t* carry) {
    if constexpr (Subtract) {
        uint32_t t = x - y - *carry;  // wraps when below zero
        *carry = x < y + *carry;
        return *carry ? t + DEC_BASE : t;
    } else {
        uint32_t t = x + y + *carry;  // below 2 * 10^9 + 1 < 2^32
        *carry = t >= DEC_BASE;
        return *carry ? t - DEC_BASE : t;
    }
}

// The limbs of the sum or difference of s into r[0..n), and the digits of
// r[0..full) at end - 9 * (i + 1), two limbs a step; returns the last carry.
template <bool Subtract>
uint32_t sum_write(const SumLimbs& s, uint32_t* r, size_t full, char* end) {
    const uint32_t *a = s.a.limbs, *b = s.b.limbs;
    size_t n = s.a.size, m = s.b.size;
    uint32_t carry = 0;
    auto limb = [&](size_t i) { return r[i] = sum_limb<Subtract>(a[i], i < m ? b[i] : 0, &carry); };
    size_t i = 0;
    for (; i + 1 < full && i + 1 < m; i += 2) {
        uint32_t low = r[i] = sum_limb<Subtract>(a[i], b[i], &carry);
        uint32_t high = r[i + 1] = sum_limb<Subtract>(a[i + 1], b[i + 1], &carry);
        digits_write18(high, low, end - 9 * (i + 2));
    }
    for (; i + 1 < full; i += 2) {
        uint32_t low = limb(i);
        digits_write18(limb(i + 1), low, end - 9 * (i + 2));
    }
    if (i < full) {
        digits_write9(limb(i), end - 9 * (i + 1));
        i++;
    }
    for (; i < n; i++) limb(i);
    return carry;
}

SumLimbs sum_limbs(DecSpan a, DecSpan b, bool subtract) {
    if (!subtract && a.size < b.size) std::swap(a, b);
    return SumLimbs{a, b, subtract};
}

}  // namespace

size_t dec_sum_digit_count(DecSpan a, DecSpan b, bool subtract) {
    SumLimbs s = sum_limbs(a, b, subtract);
    size_t n = s.a.size;
    if (n == 0) return 1;
    int64_t top = s.subtract ? s.raw(n - 1) - s.into(n - 1) : s.raw(n - 1) + s.into(n - 1);
    if (top >= DEC_BASE) return 1 + 9 * n;  // a new top limb of 1
    if (top <= 0) return 0;                 // the top cancels
    return limb_digit_count(uint32_t(top)) + 9 * (n - 1);
}

DecNat dec_sum_writing(DecSpan a, DecSpan b, bool subtract, char* out, size_t digits) {
    SumLimbs s = sum_limbs(a, b, subtract);
    size_t n = s.a.size;
    DecNat r;
    if (n == 0) {
        out[0] = '0';
        return r;
    }
    r.limbs.resize(n + 1);
    size_t full = (digits - 1) / 9;  // limbs below the top one, all nine digits
    uint32_t* limbs = r.limbs.data();
    limbs[n] = s.subtract ? sum_write<true>(s, limbs, full, out + digits) : sum_write<false>(s, limbs, full, out + digits);
    VORN_ASSERT(!s.subtract || limbs[n] == 0);  // a difference ends with no borrow
    dec_trim(r);
    VORN_ASSERT(r.limbs.size() == full + 1);
    size_t top = digits - 9 * full;
    char buf[9];
    digits_write9(r.limbs.back(), buf);
    VORN_ASSERT(top == limb_digit_count(r.limbs.back()));
    std::memcpy(out, buf + 9 - top, top);
    return r;
}

namespace {

// The number of decimal digits of v (1 for 0).
size_t u64_digit_count(uint64_t v) {
    return v >= DEC_BASE ? 9 + limb_digit_count(uint32_t(v / DEC_BASE)) : limb_digit_count(uint32_t(v));
}

// The count digits of v < 10^18 at out, count at least its own.
void digits_write_top(uint64_t v, size_t count, char* out) {
    if (count > 9) {
        digits_write_top(v / DEC_BASE, count - 9, out);
        digits_write9(uint32_t(v % DEC_BASE), out + count - 9);
        return;
    }
    char buf[9];
    digits_write9(uint32_t(v), buf);
    std::memcpy(out, buf + 9 - count, count);
}

}  // namespace

size_t dec_mul_limb_digit_count(DecSpan a, uint32_t m) {
    size_t n = a.size;
    // The carry into the top limb is below m, and so lies between these two.
    uint64_t below = n > 1 ? uint64_t(a.limbs[n - 2]) * m : 0;
    uint64_t top = uint64_t(a.limbs[n - 1]) * m;
    size_t count = u64_digit_count(top + below / DEC_BASE);
    if (n > 1 && u64_digit_count(top + (below + m - 1) / DEC_BASE) != count) return 0;
    return count + 9 * (n - 1);
}

DecNat dec_mul_limb_writing(DecSpan a, uint32_t m, char* out, size_t digits) {
    size_t n = a.size;
    DecNat r;
    r.limbs.resize(n + 1);
    uint32_t* limbs = r.limbs.data();
    LimbProduct product{m};
    // As dec_mul_limb, the digits of each limb below the top written as it
    // is made.
    auto limb = [&](size_t i) { return limbs[i] = product.step(a.limbs[i]); };
    char* end = out + digits;
    size_t i = 0;
    for (; i + 2 < n; i += 2) {
        uint32_t low = limb(i);
        digits_write18(limb(i + 1), low, end - 9 * (i + 2));
    }
    if (i + 1 < n) digits_write9(limb(i), end - 9 * (i + 1));
    limb(n - 1);
    limbs[n] = product.last();
    uint64_t top = uint64_t(limbs[n]) * DEC_BASE + limbs[n - 1];
    size_t count = digits - 9 * (n - 1);
    VORN_ASSERT(u64_digit_count(top) == count);
    digits_write_top(top, count, out);
    dec_trim(r);
    return r;
}

size_t dec_div_limb_digit_count(DecSpan a, uint32_t d) {
    size_t n = a.size;
    if (a.limbs[n - 1] >= d) return limb_digit_count(a.limbs[n - 1] / d) + 9 * (n - 1);
    uint64_t top = (uint64_t(a.limbs[n - 1]) * DEC_BASE + a.limbs[n - 2]) / d;  // a >= d: two limbs
    return limb_digit_count(uint32_t(top)) + 9 * (n - 2);
}

DecNat dec_div_limb_writing(DecSpan a, uint32_t d, uint32_t* rem, char* out, size_t digits) {
    size_t n = a.size;
    DecNat q;
    q.limbs.resize(n);
    uint32_t* limbs = q.limbs.data();
    DecReciprocal recip = dec_reciprocal(d);
    uint64_t r = 0;
    // As dec_divide_limbs_small, from the top limb down, the digits of each
    // limb below the top one written as it is made.
    auto limb = [&](size_t i) { return limbs[i] = uint32_t(dec_reciprocal_divide(recip, r * DEC_BASE + a.limbs[i], &r)); };
    size_t top = (digits - 1) / 9;  // the index of the top limb: n - 1 or n - 2
    if (top + 2 == n) limb(n - 1);    // a zero limb above it
    size_t count = digits - 9 * top;
    VORN_ASSERT(limb_digit_count(limb(top)) == count && limbs[top] != 0);
    digits_write_top(limbs[top], count, out);
    char* p = out + count;
    size_t i = top;
    for (; i >= 2; i -= 2, p += 18) {
        uint32_t high = limb(i - 1);
        digits_write18(high, limb(i - 2), p);
    }
    if (i == 1) digits_write9(limb(0), p);
    dec_trim(q);
    *rem = uint32_t(r);
    return q;
}

std::string dec_to_digits(const DecNat& x) {
    std::string s(dec_digit_count(x), '0');
    dec_write_digits(x, s.data());
    return s;
}

BigNat big_from_dec(const DecNat& x) {
    std::string digits = dec_to_digits(x);
    return big_from_digits(digits.data(), digits.size());
}

namespace {

const size_t BINARY_BASE_LIMBS = 16;  // limbs converted by plain Horner

// The decimal value of the limbs p[0..n): halves joined by a product with
// 2^(64 h) in decimal, so the whole costs a few products, no division.
DecNat dec_of_limbs(const uint64_t* p, size_t n, std::vector<DecNat>& pw2) {
    if (n <= BINARY_BASE_LIMBS) {
        DecNat r;
        for (size_t i = n; i-- > 0;) {
            for (uint64_t half : {uint64_t(p[i] >> 32), uint64_t(p[i] & 0xFFFFFFFFu)}) {
                dec_mul_small_in(r, uint64_t(1) << 32);
                dec_add_u64(r, half);
            }
        }
        return r;
    }
    size_t i = 0;
    while ((size_t(2) << i) < n) i++;  // h = 2^i < n <= 2^(i+1)
    size_t h = size_t(1) << i;
    if (pw2.empty()) {
        pw2.push_back(dec_from_u64(uint64_t(1) << 63));
        dec_mul_small_in(pw2[0], 2);
    }
    while (pw2.size() <= i) pw2.push_back(dec_mul(pw2.back(), pw2.back()));
    DecNat hi = dec_of_limbs(p + h, n - h, pw2);
    DecNat lo = dec_of_limbs(p, h, pw2);
    return dec_add(dec_mul(hi, pw2[i]), lo);
}

}  // namespace

DecNat dec_from_big(const BigNat& x) {
    if (x.limbs.size() <= 1) return dec_from_u64(big_low_u64(x));
    std::vector<DecNat> pw2;
    return dec_of_limbs(x.limbs.data(), x.limbs.size(), pw2);
}
