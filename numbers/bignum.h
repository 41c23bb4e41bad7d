// Natural numbers of any size in 64-bit limbs, least significant first: the one
// arithmetic engine under bit strings, digit texts, integers and binary
// fractions. Internal to the number code; values are plain vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A natural number; `limbs` holds no high zero limb, so zero is empty.
struct BigNat {
    std::vector<uint64_t> limbs;
};

// The number v.
BigNat big_from_u64(uint64_t v);

// Whether x is zero.
bool big_is_zero(const BigNat& x);

// The number of binary digits of x (0 for zero).
int64_t big_bit_length(const BigNat& x);

// Bit i of x (0 past the end); i >= 0.
bool big_bit(const BigNat& x, int64_t i);

// Sets bit i of x to 1, growing x as needed; i >= 0.
void big_set_bit(BigNat& x, int64_t i);

// The index of the lowest set bit of x; 0 for zero.
int64_t big_low_zero_bits(const BigNat& x);

// x mod 2^64.
uint64_t big_low_u64(const BigNat& x);

// -1, 0 or 1 as a < b, a = b, a > b.
int big_compare(const BigNat& a, const BigNat& b);

// a + b.
BigNat big_add(const BigNat& a, const BigNat& b);

// a - b; a >= b is a fatal assertion.
BigNat big_sub(const BigNat& a, const BigNat& b);

// x + d, in place.
void big_add_small(BigNat& x, uint64_t d);

// x * m, in place.
void big_mul_small(BigNat& x, uint64_t m);

// a * b (schoolbook for short factors, Karatsuba above).
BigNat big_mul(const BigNat& a, const BigNat& b);

// x div d in place; returns x mod d. d = 0 is a fatal assertion.
uint64_t big_divmod_small(BigNat& x, uint64_t d);

// Quotient and remainder of a by b (either pointer may be null); b = 0 is a
// fatal assertion.
void big_divmod(const BigNat& a, const BigNat& b, BigNat* q, BigNat* r);

// x * 2^k and x div 2^k, k >= 0.
BigNat big_shl(const BigNat& x, int64_t k);
BigNat big_shr(const BigNat& x, int64_t k);

// x mod 2^k, k >= 0.
BigNat big_low_bits(const BigNat& x, int64_t k);

// The number whose little-endian bytes are p[0..n).
BigNat big_from_bytes(const unsigned char* p, size_t n);

// The little-endian bytes of x without high zero bytes ("" for zero).
std::string big_to_bytes(const BigNat& x);

// The value of the decimal numeral p[0..n), most significant first, where a
// byte c counts as the digit max(c - 48, 0) (so bytes past '9' carry over).
BigNat big_from_digits(const char* p, size_t n);

// The decimal numeral of x, most significant first, no leading zeros; "0"
// for zero.
std::string big_to_digits(const BigNat& x);

// ---------------------------------------------------------------------------
// The decimal face: the same naturals in base 10^9 limbs, so that integer
// arithmetic reads and writes digit texts in one pass and a sum costs no
// more than the digits it touches.
// ---------------------------------------------------------------------------

inline constexpr uint32_t DEC_BASE = 1000000000;

// "00" to "99", two digits an entry.
struct DecDigitPairs {
    char text[200] = {};
    constexpr DecDigitPairs() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = char('0' + i / 10);
            text[2 * i + 1] = char('0' + i % 10);
        }
    }
};
inline constexpr DecDigitPairs DEC_DIGIT_PAIRS;

// Eight bytes '0' in one word.
inline constexpr uint64_t DEC_WORD_ZEROS = 0x3030303030303030ull;

// Whether each byte of the word is '0'..'9': its high nibble is 3, and
// still is with 6 added.
inline bool dec_word_is_digits(uint64_t v) {
    const uint64_t high = 0xF0F0F0F0F0F0F0F0ull;
    return (v & high) == DEC_WORD_ZEROS && ((v + 0x0606060606060606ull) & high) == DEC_WORD_ZEROS;
}

// A natural number; `limbs` (each below 10^9) holds no high zero limb.
struct DecNat {
    std::vector<uint32_t> limbs;
};

// A natural number read where its limbs lie (a DecNat, a cached value, a few
// limbs on the stack): `size` limbs from `limbs`, no high zero limb. It
// borrows them; whoever holds the limbs keeps them while it is used.
struct DecSpan {
    const uint32_t* limbs = nullptr;
    size_t size = 0;
    DecSpan() = default;
    DecSpan(const uint32_t* p, size_t n) : limbs(p), size(n) {}
    DecSpan(const DecNat& x) : limbs(x.limbs.data()), size(x.limbs.size()) {}  // NOLINT: read in place
};

DecNat dec_from_u64(uint64_t v);
bool dec_is_zero(const DecNat& x);
// Whether x is odd.
bool dec_is_odd(const DecNat& x);
// -1, 0 or 1 as a < b, a = b, a > b.
int dec_compare(DecSpan a, DecSpan b);
DecNat dec_add(DecSpan a, DecSpan b);
// a - b; a < b is a fatal assertion.
DecNat dec_sub(DecSpan a, DecSpan b);
// x + d in place, d < 10^9.
void dec_add_small(DecNat& x, uint32_t d);
// a * b (schoolbook for short factors, its products summed in 64-bit
// columns and a square's taken once, Karatsuba above).
DecNat dec_mul(DecSpan a, DecSpan b);
// The same into *r, whose limbs' room is used (r holds neither a nor b).
void dec_mul_into(DecSpan a, DecSpan b, DecNat* r);
// x div d in place, returns x mod d; 0 < d <= 10^9. Each limb is divided
// by a product with d's reciprocal, not by the divide instruction.
uint32_t dec_divmod_small(DecNat& x, uint32_t d);
// Quotient and remainder (either pointer may be null, and neither may hold
// a or b; the room their limbs have is used); b = 0 is a fatal assertion.
// Long division reads each quotient limb off the top limbs in floating
// point, nothing scaled first: for a quotient of one or two limbs mended
// by exact 128-bit products at each step, for a longer one left one off
// either way and mended by the next, the borrows settled every few steps.
void dec_divmod(DecSpan a, DecSpan b, DecNat* q, DecNat* r);
// a^e by square-and-multiply; 0^0 = 1. A result too large for any memory
// ends the process as an allocation failure would.
DecNat dec_pow(const DecNat& a, const DecNat& e);
// The value of the numeral p[0..n) under the digit rule of big_from_digits,
// in one pass.
DecNat dec_from_digits(const char* p, size_t n);
// The numeral of x without leading zeros ("0" for zero), in one pass.
std::string dec_to_digits(const DecNat& x);
// The length of that numeral, and the numeral written at out (which has room
// for dec_digit_count(x) bytes).
size_t dec_digit_count(DecSpan x);
void dec_write_digits(DecSpan x, char* out);
// The first two digits of the numeral of x >= 10 at out[0..2).
void dec_leading_digits(DecSpan x, char* out);
// a + b, or a - b when subtract (a >= b), with the result's numeral
// written in the same pass over the limbs that makes them. The numeral's
// length comes first: dec_sum_digit_count reads it off the top limbs and
// the carry or borrow that reaches them (0 for a difference whose top limb
// cancels, which is computed and then written instead); dec_sum_writing
// then writes exactly that many digits at out.
size_t dec_sum_digit_count(DecSpan a, DecSpan b, bool subtract);
DecNat dec_sum_writing(DecSpan a, DecSpan b, bool subtract, char* out, size_t digits);
// a * m and a div d for one limb m or d (0 < m < 10^9, 0 < d <= 10^9, a
// not zero and not below d), with the result's numeral written in the pass
// that makes its limbs, as for sums: the digit count comes first, read off
// the top limbs (for a product, 0 when the carry that reaches them leaves
// it open: compute, then write), then exactly that many digits at out. The
// remainder of the division is left at *rem.
size_t dec_mul_limb_digit_count(DecSpan a, uint32_t m);
DecNat dec_mul_limb_writing(DecSpan a, uint32_t m, char* out, size_t digits);
size_t dec_div_limb_digit_count(DecSpan a, uint32_t d);
DecNat dec_div_limb_writing(DecSpan a, uint32_t d, uint32_t* rem, char* out, size_t digits);
// Between the two faces (through digit texts).
BigNat big_from_dec(const DecNat& x);
DecNat dec_from_big(const BigNat& x);
