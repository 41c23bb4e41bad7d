// Exact binary fractions on a sign, an odd limb mantissa and an exponent.
// The interleaved bit strings are taken apart and put together a byte at a
// time: each byte holds four integer bits (odd positions) and four fraction
// bits (even positions).
#include "numb.h"

#include <algorithm>

#include "decimal.h"
#include "fail.h"
#include "recent.h"

namespace {

// Bits 0, 2, 4, 6 of b as a nibble, and bits 1, 3, 5, 7.
u8 even_nibble(u8 b) {
    return u8((b & 1) | ((b >> 1) & 2) | ((b >> 2) & 4) | ((b >> 3) & 8));
}
u8 odd_nibble(u8 b) { return even_nibble(u8(b >> 1)); }

// A nibble spread to bits 0, 2, 4, 6.
u8 spread_nibble(u8 n) {
    return u8((n & 1) | ((n & 2) << 1) | ((n & 4) << 2) | ((n & 8) << 3));
}

u8 reverse_nibble(u8 n) {
    return u8(((n & 1) << 3) | ((n & 2) << 1) | ((n & 4) >> 1) | ((n & 8) >> 3));
}

BigNat big_from_nibbles(const std::vector<u8>& nib) {
    BigNat x;
    x.limbs.assign((nib.size() + 15) / 16, 0);
    for (size_t i = 0; i < nib.size(); i++) x.limbs[i / 16] |= u64(nib[i]) << (4 * (i % 16));
    while (!x.limbs.empty() && x.limbs.back() == 0) x.limbs.pop_back();
    return x;
}

// The low 4 * count bits of x as nibbles.
std::vector<u8> nibbles_of_big(const BigNat& x, size_t count) {
    std::vector<u8> nib(count, 0);
    for (size_t i = 0; i < count && i / 16 < x.limbs.size(); i++)
        nib[i] = u8((x.limbs[i / 16] >> (4 * (i % 16))) & 15);
    return nib;
}

// The nibbles in reverse order, each reversed: the bits of a 4n-bit number
// read from the other end.
std::vector<u8> nibbles_reverse(std::vector<u8> nib) {
    std::reverse(nib.begin(), nib.end());
    for (u8& n : nib) n = reverse_nibble(n);
    return nib;
}

NumbValue numb_value_zero() { return NumbValue{}; }

// The two mantissas over a common exponent, e = min of the exponents.
void numb_align(const NumbValue& a, const NumbValue& b, BigNat* ma, BigNat* mb, i64* e) {
    *e = std::min(a.exp, b.exp);
    *ma = big_shl(a.mant, a.exp - *e);
    *mb = big_shl(b.mant, b.exp - *e);
}

int numb_value_compare_mag(const NumbValue& a, const NumbValue& b) {
    if (big_is_zero(a.mant) || big_is_zero(b.mant))
        return big_is_zero(a.mant) ? (big_is_zero(b.mant) ? 0 : -1) : 1;
    i64 ta = a.exp + big_bit_length(a.mant), tb = b.exp + big_bit_length(b.mant);
    if (ta != tb) return ta < tb ? -1 : 1;
    BigNat ma, mb;
    i64 e;
    numb_align(a, b, &ma, &mb, &e);
    return big_compare(ma, mb);
}

NumbValue numb_value_add(const NumbValue& a, const NumbValue& b) {
    if (big_is_zero(a.mant)) return b;
    if (big_is_zero(b.mant)) return a;
    BigNat ma, mb;
    NumbValue r;
    numb_align(a, b, &ma, &mb, &r.exp);
    if (a.nonnegative == b.nonnegative) {
        r.mant = big_add(ma, mb);
        r.nonnegative = a.nonnegative;
    } else if (big_compare(ma, mb) < 0) {
        r.mant = big_sub(mb, ma);
        r.nonnegative = b.nonnegative;
    } else {
        r.mant = big_sub(ma, mb);
        r.nonnegative = a.nonnegative;
    }
    numb_value_normalize(r);
    return r;
}

NumbValue numb_value_multiply(const NumbValue& a, const NumbValue& b) {
    if (big_is_zero(a.mant) || big_is_zero(b.mant)) return numb_value_zero();
    NumbValue r;
    r.mant = big_mul(a.mant, b.mant);
    r.exp = a.exp + b.exp;
    r.nonnegative = a.nonnegative == b.nonnegative;
    numb_value_normalize(r);
    return r;
}

// |a| mod |b| as the rule states: keep gives it, otherwise |b| minus it
// unless it is zero.
NumbValue numb_value_mag_remainder(bool keep, const NumbValue& a, const NumbValue& b) {
    VORN_ASSERT(!big_is_zero(b.mant));
    if (big_is_zero(a.mant)) return numb_value_zero();
    BigNat ma, mb, r;
    NumbValue out;
    numb_align(a, b, &ma, &mb, &out.exp);
    big_divmod(ma, mb, nullptr, &r);
    out.mant = (keep || big_is_zero(r)) ? r : big_sub(mb, r);
    numb_value_normalize(out);
    return out;
}

// The trace line of one sum: "jjaa", then bit 0 of each operand's X.
void numb_trace_sum(int sign_a, int sign_b) {
    char line[] = {'j', 'j', 'a', 'a', char('0' + sign_a), char('0' + sign_b), '\n', 0};
    bug_log_append(string_from_cstr(line));
}

}  // namespace

template <>
i64 recent_form_bytes(const NumbValue& v) {
    return i64(v.mant.limbs.capacity() * sizeof(v.mant.limbs[0]));
}

namespace {

// The values of the last few long numb leaves read or made: a sum or
// product of such a value converts only its result.
using RecentNumbs = RecentForms<NumbValue, 4>;

RecentNumbs& numb_recent() {
    static auto* recent = new RecentNumbs();  // never destroyed: used until exit
    return *recent;
}

// The value of a numb argument; a malformed list reads as numb_to_bits
// reads it.
NumbValue numb_require_value(const NodeRef& t) {
    term_require_numb(t);
    NumbValue v;
    if (numb_try_value(t, &v)) return v;
    return numb_value_of_bits(numb_to_bits(t));
}

NumbValue numb_value_negate(NumbValue v) {
    if (!big_is_zero(v.mant)) v.nonnegative = !v.nonnegative;
    return v;
}

NumbValue numb_value_of_magnitude(const NumbBits& x) {
    numb_bits_require_nonnegative(x);
    return numb_value_of_bits(x);
}

NumbBits numb_value_bits(NumbValue v) { return numb_bits_of_value(v); }

}  // namespace

void numb_value_normalize(NumbValue& v) {
    if (big_is_zero(v.mant)) {
        v = NumbValue{};
        return;
    }
    i64 tz = big_low_zero_bits(v.mant);
    if (tz) {
        v.mant = big_shr(v.mant, tz);
        v.exp += tz;
    }
}

NumbValue numb_value_of_bits(const NumbBits& x) {
    const u8* p = string_bytes(x);
    size_t n = size_t(string_length(x));
    std::vector<u8> whole(n), frac(n);
    for (size_t i = 0; i < n; i++) {
        whole[i] = odd_nibble(p[i]);
        frac[i] = even_nibble(p[i]);
    }
    NumbValue v;
    v.nonnegative = n == 0 ? false : (p[0] & 1);
    if (n > 0) frac[0] &= 14;  // position 0 is the sign
    // Fraction bit k (weight 2^-k) lands at bit F - k of the mantissa,
    // F = 4n - 1: the fraction nibbles read from the other end.
    i64 f = i64(4 * n) - 1;
    BigNat fraction = big_from_nibbles(nibbles_reverse(frac));
    v.mant = big_add(big_shl(big_from_nibbles(whole), f), fraction);
    v.exp = -f;
    bool sign = v.nonnegative;
    numb_value_normalize(v);
    if (!big_is_zero(v.mant)) v.nonnegative = sign;
    return v;
}

NumbBits numb_bits_of_value(const NumbValue& v) {
    if (big_is_zero(v.mant)) return string_from_char(1);
    BigNat whole, fraction;
    i64 f = 0;
    if (v.exp >= 0) {
        whole = big_shl(v.mant, v.exp);
    } else {
        f = -v.exp;
        whole = big_shr(v.mant, f);
        fraction = big_low_bits(v.mant, f);
    }
    // Fraction bit k (weight 2^-k) is bit f - k of fraction; over a width W
    // of whole nibbles (W >= f + 1) it is bit W - 1 - k of fraction shifted
    // up by W - 1 - f, so reading that from the other end puts it at bit k.
    size_t fnib = size_t((f + 1 + 3) / 4);
    i64 w = i64(4 * fnib);
    std::vector<u8> frac = nibbles_reverse(nibbles_of_big(big_shl(fraction, w - 1 - f), fnib));
    size_t wnib = size_t((big_bit_length(whole) + 3) / 4);
    size_t n = std::max(fnib, wnib);
    std::vector<u8> wh = nibbles_of_big(whole, n);
    frac.resize(n, 0);
    frac[0] |= v.nonnegative ? 1 : 0;
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; i++) bytes[i] = char(spread_nibble(frac[i]) | (spread_nibble(wh[i]) << 1));
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    return string_from_std(bytes);
}

NodeRef numb_leaf_of_value(NumbValue v) {
    // N = 2X: shift the bit string left by one.
    BigNat x = bits_to_bignat(numb_bits_of_value(v));
    NodeRef leaf = leaf_from_std(number_text_of_value(big_shl(x, 1)));
    recent_put(numb_recent(), leaf_bytes(leaf.node), leaf_node_byte_length(leaf.node), std::move(v));
    return leaf;
}

bool numb_try_value(const NodeRef& t, NumbValue* v) {
    if (!term_is_numb(t)) return false;
    const Node* n = t.node;
    i64 len = node_is_leaf(n) ? leaf_node_byte_length(n) : 0;
    return recent_form(numb_recent(), leaf_bytes(n), len, v, [&t](NumbValue* value) {
        NumbBits x;
        if (!numb_try_to_bits(t, &x)) return false;
        *value = numb_value_of_bits(x);
        return true;
    });
}

bool term_is_numb(NodeRef t) {
    const Node* n = t.node;
    if (node_is_leaf(n)) return leaf_head(n)[0] == '0' && leaf_head(n)[1] == '0';
    const Node* l = pair_left(n);
    if (node_is_leaf(l)) return false;
    const Node* x = pair_left(l);
    const Node* y = pair_right(l);
    return node_is_leaf(x) && node_lead_byte(x) == 'J' && node_is_leaf(y) && node_lead_byte(y) == 'H';
}

void term_require_numb(NodeRef t) { VORN_ASSERT(term_is_numb(std::move(t))); }

NumbBits numb_to_bits(NodeRef t) {
    term_require_numb(t);
    return bits_div_small(number_to_bits(std::move(t)), 2);
}

bool numb_try_to_bits(const NodeRef& t, NumbBits* out) {
    if (!term_is_numb(t)) return false;
    BigNat n;
    if (!number_try_value(t.node, &n)) return false;
    *out = bits_from_bignat(big_shr(n, 1));
    return true;
}

NodeRef numb_bits_to_leaf(NumbBits x) {
    VORN_ASSERT(bits_is_nonzero(x));
    return leaf_from_std(number_text_of_value(big_shl(bits_to_bignat(x), 1)));
}

bool numb_is_nonnegative(NodeRef t) {
    if (node_is_leaf(t.node) && term_is_numb(t)) {
        // "00" alone is zero; otherwise b1 is set exactly when no zero
        // follows the mark.
        i64 len = leaf_node_byte_length(t.node);
        return len == 2 || leaf_bytes(t.node)[2] != '0';
    }
    NumberBits n = number_to_bits(std::move(t));
    if (number_bits_length(n) == 1) return true;
    return number_bits_get(1, std::move(n)) == 1;
}

bool numb_less(NodeRef a, NodeRef b) {
    bool sa = numb_is_nonnegative(a), sb = numb_is_nonnegative(b);
    if (sa != sb) return sb;
    int c = numb_value_compare_mag(numb_require_value(a), numb_require_value(b));
    return sa ? c < 0 : c > 0;
}

namespace {

// A value not below zero has X = 2D + 1 and the text "00" D. The texts of
// two such values whose bits do not meet add as D; the text of one whose
// bits all lie on one side of the point, times 2^s keeping them there,
// scales D by 4^|s|. Both are linear in the digits, where a conversion of
// the result is not.

// The digits D of a leaf "00" D of a value above zero; false otherwise.
bool numb_leaf_digits(const Node* t, const u8** digits, i64* n) {
    if (!node_is_leaf(t)) return false;
    i64 len = leaf_node_byte_length(t);
    const u8* p = leaf_bytes(t);
    if (len < 3 || p[0] != '0' || p[1] != '0' || p[2] == '0') return false;
    *digits = p + 2;
    *n = len - 2;
    return true;
}

// The number of bits set in a mantissa.
i64 numb_mant_bit_count(const BigNat& x) {
    i64 n = 0;
    for (u64 w : x.limbs) n += __builtin_popcountll(w);
    return n;
}

// The leaf of x + y = sum from the texts of a and b, when it can be had so.
bool numb_sum_by_text(const NodeRef& a, const NodeRef& b, const NumbValue& x, const NumbValue& y,
                      const NumbValue& sum, NodeRef* out) {
    const u8 *da, *db;
    i64 na, nb;
    if (!x.nonnegative || !y.nonnegative || !numb_leaf_digits(a.node, &da, &na) || !numb_leaf_digits(b.node, &db, &nb))
        return false;
    // No carry: the sum has as many bits as its parts.
    if (numb_mant_bit_count(sum.mant) != numb_mant_bit_count(x.mant) + numb_mant_bit_count(y.mant)) return false;
    return decimal_leaf_of_digit_sum("00", da, na, db, nb, out);
}

// The largest |s| scaled by text: 4^13 is the last power of four below one
// decimal limb.
const i64 SCALE_SHIFT_MAX = 13;

// The leaf of x * 2^s from a's text, when it can be had so.
bool numb_scaled_by_text(const NodeRef& a, const NumbValue& x, i64 s, NodeRef* out) {
    const u8* d;
    i64 n;
    if (!x.nonnegative || !numb_leaf_digits(a.node, &d, &n)) return false;
    bool fraction = x.exp + big_bit_length(x.mant) <= 0 && s <= 0;  // stays below 1
    bool whole = x.exp >= 0 && s >= 0;
    if (!(fraction || whole) || (s < 0 ? -s : s) > SCALE_SHIFT_MAX) return false;
    DecNat v = dec_mul(dec_from_digits(reinterpret_cast<const char*>(d), size_t(n)),
                       dec_from_u64(u64(1) << (2 * (s < 0 ? -s : s))));
    i64 len = 2 + i64(dec_digit_count(v));
    Node* leaf = leaf_new_unwritten(len);
    leaf_head(leaf)[0] = leaf_head(leaf)[1] = '0';
    dec_write_digits(v, reinterpret_cast<char*>(leaf_bytes(leaf)) + 2);
    leaf_set_text_length(leaf, len);
    *out = noderef_wrap(leaf);
    return true;
}

// The leaf of a value reached from the operands' texts where it can be,
// and kept beside it as numb_leaf_of_value keeps its leaves.
NodeRef numb_leaf_of_result(bool by_text, NodeRef leaf, NumbValue v) {
    if (!by_text) return numb_leaf_of_value(std::move(v));
    recent_put(numb_recent(), leaf_bytes(leaf.node), leaf_node_byte_length(leaf.node), std::move(v));
    return leaf;
}

}  // namespace

NodeRef numb_add(NodeRef a, NodeRef b) {
    NumbValue x = numb_require_value(a), y = numb_require_value(b);
    numb_trace_sum(x.nonnegative, y.nonnegative);
    NumbValue sum = numb_value_add(x, y);
    NodeRef leaf;
    bool by_text = numb_sum_by_text(a, b, x, y, sum, &leaf);
    return numb_leaf_of_result(by_text, std::move(leaf), std::move(sum));
}

NodeRef numb_subtract(NodeRef a, NodeRef b) {
    NumbValue x = numb_require_value(a), y = numb_value_negate(numb_require_value(b));
    numb_trace_sum(x.nonnegative, y.nonnegative);
    return numb_leaf_of_value(numb_value_add(x, y));
}

NodeRef numb_multiply(NodeRef a, NodeRef b) {
    NumbValue x = numb_require_value(a), y = numb_require_value(b);
    NumbValue product = numb_value_multiply(x, y);
    auto is_power_of_two = [](const NumbValue& v) { return v.nonnegative && v.mant.limbs == std::vector<u64>{1}; };
    NodeRef leaf;
    bool by_text = (is_power_of_two(y) && numb_scaled_by_text(a, x, y.exp, &leaf)) ||
                   (is_power_of_two(x) && numb_scaled_by_text(b, y, x.exp, &leaf));
    return numb_leaf_of_result(by_text, std::move(leaf), std::move(product));
}

NodeRef numb_remainder(NodeRef a, NodeRef b) {
    NumbBits y = numb_to_bits(std::move(b));
    if (numb_bits_is_zero(y)) return noderef_from_cstr("Z");
    return numb_bits_to_leaf(numb_bits_remainder(numb_to_bits(std::move(a)), std::move(y)));
}

bool numb_bits_is_zero(NumbBits x) {
    const u8* p = string_bytes(x);
    i64 n = string_length(x);
    if (n == 0 || p[0] != 1) return false;
    for (i64 i = 1; i < n; i++)
        if (p[i]) return false;
    return true;
}

NumbBits numb_bits_negate(NumbBits x) {
    if (numb_bits_is_zero(x)) return string_from_char(1);
    bits_set(0, !bits_get(0, x), x);
    return x;
}

NumbBits numb_bits_set_sign(int s, NumbBits x) {
    if (numb_bits_is_zero(x)) return string_from_char(1);
    bits_set(0, s ? 1 : 0, x);
    return x;
}

NumbBits numb_bits_add(NumbBits a, NumbBits b) {
    numb_trace_sum(bits_get(0, a), bits_get(0, b));
    return numb_value_bits(numb_value_add(numb_value_of_bits(a), numb_value_of_bits(b)));
}

NumbBits numb_bits_multiply(NumbBits a, NumbBits b) {
    return numb_value_bits(numb_value_multiply(numb_value_of_bits(a), numb_value_of_bits(b)));
}

NumbBits numb_bits_remainder(NumbBits a, NumbBits b) {
    VORN_ASSERT(!numb_bits_is_zero(b));
    NumbValue va = numb_value_of_bits(a), vb = numb_value_of_bits(b);
    bool same = bits_get(0, a) == bits_get(0, b);
    return numb_value_bits(numb_value_mag_remainder(same, va, vb));
}

void numb_bits_require_nonnegative(NumbBits x) { VORN_ASSERT(bits_get(0, std::move(x)) == 1); }

int numb_bits_get_exponent(i64 e, NumbBits x) {
    i64 pos = e >= 0 ? 2 * e + 1 : -2 * e;
    return bits_get(pos, std::move(x));
}

i64 numb_bits_top_exponent(NumbBits x) {
    NumbValue v = numb_value_of_magnitude(x);
    VORN_ASSERT(!big_is_zero(v.mant));
    return v.exp + big_bit_length(v.mant) - 1;
}

bool numb_bits_mag_is_zero(NumbBits x) { return big_is_zero(numb_value_of_magnitude(x).mant); }

bool numb_bits_mag_less(NumbBits a, NumbBits b) {
    return numb_value_compare_mag(numb_value_of_magnitude(a), numb_value_of_magnitude(b)) < 0;
}

bool numb_bits_mag_greater_equal(NumbBits a, NumbBits b) {
    return numb_value_compare_mag(numb_value_of_magnitude(a), numb_value_of_magnitude(b)) >= 0;
}

NumbBits numb_bits_mag_add(NumbBits a, NumbBits b) {
    return numb_value_bits(numb_value_add(numb_value_of_magnitude(a), numb_value_of_magnitude(b)));
}

NumbBits numb_bits_mag_subtract(NumbBits a, NumbBits b) {
    NumbValue va = numb_value_of_magnitude(a), vb = numb_value_of_magnitude(b);
    VORN_ASSERT(numb_value_compare_mag(va, vb) >= 0);
    vb.nonnegative = false;
    return numb_value_bits(numb_value_add(va, vb));
}

NumbBits numb_bits_mag_scale(NumbBits a, i64 k) {
    NumbValue v = numb_value_of_magnitude(a);
    if (!big_is_zero(v.mant)) v.exp += k;
    return numb_value_bits(v);
}

NumbBits numb_bits_mag_multiply(NumbBits a, NumbBits b) {
    return numb_value_bits(numb_value_multiply(numb_value_of_magnitude(a), numb_value_of_magnitude(b)));
}

NumbBits numb_bits_mag_remainder(bool keep, NumbBits a, NumbBits b) {
    return numb_value_bits(numb_value_mag_remainder(keep, numb_value_of_magnitude(a), numb_value_of_magnitude(b)));
}
