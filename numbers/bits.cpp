// Number bit sequences, digit leaf texts and number lists.
#include "bits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "decimal.h"
#include "recent.h"

namespace {

bool is_digit(u8 c) { return c >= '0' && c <= '9'; }

// The text bytes of a leaf and their count.
const u8* raw_text(const Node* leaf, i64* len) {
    *len = leaf_node_byte_length(leaf);
    return leaf_bytes(leaf);
}

// floor(D / d) of the numeral p[0..n) (digits only), without leading zeros.
std::string digits_div_small(const u8* p, i64 n, u64 d) {
    std::string q;
    q.reserve(size_t(n));
    unsigned __int128 r = 0;
    for (i64 i = 0; i < n; i++) {
        r = r * 10 + (p[i] - '0');
        u8 digit = u8(r / d);
        r %= d;
        if (digit || !q.empty()) q.push_back(char('0' + digit));
    }
    if (q.empty()) q.push_back('0');  // g++ -O3 warns falsely on q = "0"
    return q;
}

// floor(D / 2), the common case of the above without wide division.
std::string digits_halve(const u8* p, i64 n) {
    std::string q;
    q.reserve(size_t(n));
    unsigned r = 0;
    for (i64 i = 0; i < n; i++) {
        unsigned cur = r * 10 + unsigned(p[i] - '0');
        u8 digit = u8(cur / 2);
        r = cur % 2;
        if (digit || !q.empty()) q.push_back(char('0' + digit));
    }
    if (q.empty()) q.push_back('0');  // g++ -O3 warns falsely on q = "0"
    return q;
}

u64 digits_mod_2_64(const u8* p, i64 n) {
    u64 x = 0;
    for (i64 i = 0; i < n; i++) x = x * 10 + u64(p[i] - '0');
    return x;
}

// The tail of the integer 2D + 1 (the halved sequence of +D, or of a
// fraction "00"D): -(D/2) when D is even, +(D-1)/2 when odd.
std::string tail_of_odd_double(const u8* d, i64 n) {
    std::string h = digits_halve(d, n);
    return (d[n - 1] - '0') % 2 == 0 ? "0" + h : h;
}

// The tail of a canonical text on its digits alone; false when the general
// path must answer (it then sets nothing).
bool tail_fast(const u8* p, i64 n, std::string* out) {
    if (p[0] != '0') {  // +D: 2D + 1
        *out = tail_of_odd_double(p, n);
        return true;
    }
    if (p[1] != '0') {  // -D: 2D = 2^(k+1) (2D' + 1), a fraction
        u64 low = digits_mod_2_64(p + 1, n - 1);
        if (low == 0) return false;
        int k = __builtin_ctzll(low);
        std::string x = digits_div_small(p + 1, n - 1, u64(1) << k);
        std::string dd = digits_halve(reinterpret_cast<const u8*>(x.data()), i64(x.size()));
        *out = "00" + std::string(size_t(k), '0') + (dd == "0" ? "" : dd);
        return true;
    }
    i64 k = 0;
    while (2 + k < n && p[2 + k] == '0') k++;
    if (k >= 1) {  // drop one of the zeros: 2^k (2D + 1)
        *out = "00" + std::string(reinterpret_cast<const char*>(p) + 3, size_t(n - 3));
        return true;
    }
    *out = tail_of_odd_double(p + 2, n - 2);
    return true;
}

enum class ReadResult { OK, MALFORMED_CELL, EMPTY_LEAF };

// N of a number term (term_is_number already holds or is not needed).
ReadResult number_read(const Node* t, BigNat* n) {
    std::vector<u64> cells;
    i64 c = 0;
    while (!node_is_leaf(t)) {
        int bit = node_raw_cell_bit(t);
        if (bit < 0) return ReadResult::MALFORMED_CELL;
        if ((c % 64) == 0) cells.push_back(0);
        if (bit) cells.back() |= u64(1) << (c % 64);
        c++;
        t = pair_right(t);
        VORN_ASSERT(t != nullptr);
    }
    BigNat acc;
    acc.limbs = std::move(cells);
    while (!acc.limbs.empty() && acc.limbs.back() == 0) acc.limbs.pop_back();
    if (node_lead_byte(t) == 'K') {
        big_set_bit(acc, c);
        *n = std::move(acc);
        return ReadResult::OK;
    }
    i64 len;
    const u8* p = raw_text(t, &len);
    if (len == 0) return ReadResult::EMPTY_LEAF;
    *n = big_add(acc, big_shl(number_value_of_text(p, len), c));
    return ReadResult::OK;
}

bool term_is_number_raw(const Node* t) {
    if (node_is_leaf(t)) {
        u8 c = node_lead_byte(t);
        return c == 'K' || is_digit(c);
    }
    return node_raw_cell_bit(t) >= 0;
}

NodeRef bit_leaf(int bit) { return noderef_from_cstr(bit ? "K" : "H"); }

}  // namespace

int node_raw_cell_bit(const Node* n) {
    if (node_is_leaf(n)) return -1;
    const Node* l = pair_left(n);
    VORN_ASSERT(l != nullptr);
    if (node_is_leaf(l)) return -1;
    const Node* head = pair_left(l);
    const Node* b = pair_right(l);
    VORN_ASSERT(head != nullptr && b != nullptr);
    if (!node_is_leaf(head) || node_lead_byte(head) != 'J' || !node_is_leaf(b)) return -1;
    u8 c = node_lead_byte(b);
    return c == 'K' ? 1 : c == 'H' ? 0 : -1;
}

NodeRef leaf_from_std(const std::string& text) {
    return noderef_wrap(leaf_new_from_bytes(text.data(), i64(text.size())));
}

BigNat number_value_of_text(const u8* p, i64 len) {
    VORN_ASSERT(len > 0);
    const char* s = reinterpret_cast<const char*>(p);
    if (p[0] != '0') {  // +m: 4m + 3
        BigNat m = big_from_digits(s, size_t(len));
        BigNat n = big_shl(m, 2);
        big_add_small(n, 3);
        return n;
    }
    if (len == 1) return big_from_u64(3);
    if (p[1] != '0') {  // -m: 4m + 1, and a zero magnitude reads as zero
        BigNat m = big_from_digits(s + 1, size_t(len - 1));
        if (big_is_zero(m)) return big_from_u64(3);
        BigNat n = big_shl(m, 2);
        big_add_small(n, 1);
        return n;
    }
    i64 k = 0;
    while (2 + k < len && p[2 + k] == '0') k++;
    BigNat odd = big_shl(big_from_digits(s + 2 + k, size_t(len - 2 - k)), 1);
    big_add_small(odd, 1);
    return big_shl(odd, k + 1);
}

std::string number_text_of_value(const BigNat& n) {
    VORN_ASSERT(big_bit_length(n) >= 2);
    u64 low = big_low_u64(n);
    if (n.limbs.size() == 1 && low <= 3) return low == 2 ? "00" : "0";
    if (low & 1) {
        std::string digits = big_to_digits(big_shr(n, 2));
        return (low & 2) ? digits : "0" + digits;
    }
    i64 j = big_low_zero_bits(n);
    i64 length = big_bit_length(n) - 1;
    if (j == length) return "00" + std::string(size_t(length - 1), '0');
    return "00" + std::string(size_t(j - 1), '0') + big_to_digits(big_shr(n, j + 1));
}

bool number_text_is_canonical(const u8* p, i64 len) {
    if (len <= 0) return false;
    // No early exit: a reduction over blocks that the compiler vectorises.
    const i64 BLOCK = 64;
    for (i64 at = 0; at < len; at += BLOCK) {
        u8 outside = 0;
        for (i64 i = at, end = std::min(len, at + BLOCK); i < end; i++) outside |= u8(u8(p[i] - '0') > 9);
        if (outside) return false;
    }
    return true;
}

bool number_try_value(const Node* t, BigNat* n) {
    if (!term_is_number_raw(t)) return false;
    return number_read(t, n) == ReadResult::OK;
}

bool number_bits_is_valid(NumberBits n) {
    i64 len = string_length(n);
    return len > 0 && string_bytes(n)[len - 1] != 0;
}

void number_bits_require_valid(NumberBits n) { VORN_ASSERT(number_bits_is_valid(std::move(n))); }

bool number_bits_is_empty_or_valid(NumberBits n) {
    return (string_length(n) == 1 && string_bytes(n)[0] == 1) || number_bits_is_valid(std::move(n));
}

i64 number_bits_length(NumberBits n) {
    VORN_ASSERT(number_bits_is_valid(n));
    return bits_length(std::move(n)) - 1;
}

int number_bits_get(i64 i, NumberBits n) {
    i64 length = number_bits_length(n);
    VORN_ASSERT(i >= 0);
    VORN_ASSERT(i < length);
    return bits_get(i, std::move(n));
}

NumberBits number_bits_concat(NumberBits a, NumberBits b) {
    VORN_ASSERT(number_bits_is_valid(a));
    VORN_ASSERT(number_bits_is_valid(b));
    BigNat va = bits_to_bignat(a);
    BigNat vb = bits_to_bignat(b);
    i64 la = big_bit_length(va) - 1;
    // a's marker gives way to b's sequence and marker.
    BigNat body = big_low_bits(va, la);
    return bits_from_bignat(big_add(body, big_shl(vb, la)));
}

NodeRef number_bits_to_list(NumberBits n) {
    VORN_ASSERT(number_bits_is_valid(n));
    BigNat v = bits_to_bignat(n);
    NodeRef list = noderef_from_cstr("K");
    for (i64 i = big_bit_length(v) - 1; i-- > 0;)
        list = node_make_app(node_make_app(noderef_from_cstr("J"), bit_leaf(big_bit(v, i))), std::move(list));
    return list;
}

template <>
i64 recent_form_bytes(const NumberBits& code) {
    return string_length(code);
}

namespace {

// The codes of the last few long number leaves read or made by code: a loop
// over the bits of one number converts it once.
using RecentCodes = RecentForms<NumberBits, 4>;

RecentCodes& number_recent() {
    static auto* recent = new RecentCodes();  // never destroyed: used until exit
    return *recent;
}

}  // namespace

NodeRef number_bits_to_term(NumberBits n) {
    VORN_ASSERT(number_bits_is_valid(n));
    if (string_length(n) == 1 && string_bytes(n)[0] == 1) return noderef_from_cstr("K");
    NodeRef leaf = noderef_from_string(number_bits_to_text(n));
    recent_put(number_recent(), leaf_bytes(leaf.node), leaf_node_byte_length(leaf.node), std::move(n));
    return leaf;
}

namespace {

// The last power of two made for number_leaf_with_bit, counted in the recent
// account: a loop over the bits of one number asks for neighbouring powers,
// each a few one-limb steps from the one before.
struct PowerOfTwo {
    i64 exponent = -1;  // none kept
    DecNat value;
};

// A step multiplies or divides by one limb, 2^29 at most (below 10^9); a
// power farther away than this many steps is made anew by squaring.
constexpr i64 POWER_STEP_BITS = 29;
constexpr i64 POWER_STEPS_MAX = 32;

PowerOfTwo& power_kept() {
    static auto* power = new PowerOfTwo();  // never destroyed: used until exit
    return *power;
}

void power_empty(void* power, int) {
    auto* p = static_cast<PowerOfTwo*>(power);
    p->exponent = -1;
    p->value = DecNat{};
}

// The digits of 2^e, most significant first.
std::string power_of_two_digits(i64 e) {
    PowerOfTwo& p = power_kept();
    recent_account_forget(&p, 0);
    i64 distance = p.exponent < 0 ? -1 : e > p.exponent ? e - p.exponent : p.exponent - e;
    if (distance < 0 || distance > POWER_STEP_BITS * POWER_STEPS_MAX) {
        p.value = dec_pow(dec_from_u64(2), dec_from_u64(u64(e)));
    } else {
        for (i64 at = p.exponent; at != e;) {
            i64 step = std::min(POWER_STEP_BITS, at < e ? e - at : at - e);
            if (at < e) {
                p.value = dec_mul(p.value, dec_from_u64(u64(1) << step));
                at += step;
            } else {
                dec_divmod_small(p.value, uint32_t(1) << step);
                at -= step;
            }
        }
    }
    p.exponent = e;
    std::string digits = dec_to_digits(p.value);
    i64 bytes = i64(p.value.limbs.capacity() * sizeof(p.value.limbs[0]));
    if (bytes <= RECENT_BYTES_MAX)
        recent_account_keep(RecentHolding{&p, 0, bytes, power_empty});
    else
        power_empty(&p, 0);
    return digits;
}

}  // namespace

// A canonical text is its mark and the digits D: +D has code 4D + 3, -D
// 4D + 1, and "00", k zeros and D 2^(k+1) (2D + 1); so from bit 2 (k + 2
// for the fraction) up, the code's bits are D's, and setting or clearing
// one adds or takes 2^(i - that) from D alone.
bool number_leaf_with_bit(const NodeRef& v, const NumberBits& code, i64 i, int bit, NodeRef* out) {
    if (!node_is_leaf(v.node)) return false;
    i64 len;
    const u8* p = raw_text(v.node, &len);
    if (len < RECENT_TEXT_MIN || !number_text_is_canonical(p, len)) return false;
    i64 mark = p[0] != '0' ? 0 : p[1] != '0' ? 1 : 2;
    while (mark >= 2 && mark < len && p[mark] == '0') mark++;
    i64 low = std::max<i64>(mark, 2);
    if (i < low) return false;
    if (bits_get(i, code) == bit) {
        *out = noderef_wrap(leaf_new_from_bytes(p, len));  // its code is kept already
        return true;
    }
    std::string power = power_of_two_digits(i - low);
    const u8* d = p + mark;
    const u8* q = reinterpret_cast<const u8*>(power.data());
    i64 nd = len - mark, nq = i64(power.size());
    if (bit == 0 && nd == nq && std::memcmp(d, q, size_t(nd)) == 0) return false;  // no digit left
    std::string prefix(size_t(mark), '0');
    NodeRef leaf;
    bool written = bit ? decimal_leaf_of_digit_sum(prefix.c_str(), d, nd, q, nq, &leaf)
                       : decimal_leaf_of_digit_difference(prefix.c_str(), d, nd, q, nq, &leaf);
    VORN_ASSERT(written);  // digits only
    NumberBits changed = code;
    bits_set(i, bit, changed);
    recent_put(number_recent(), leaf_bytes(leaf.node), leaf_node_byte_length(leaf.node), bits_trim(std::move(changed)));
    *out = std::move(leaf);
    return true;
}

RtString number_bits_to_text(NumberBits n) {
    BigNat v = bits_to_bignat(n);
    VORN_ASSERT(!big_is_zero(v));
    VORN_ASSERT(big_bit_length(v) >= 2);  // the empty sequence has no b0
    return string_from_std(number_text_of_value(v));
}

NumberBits number_bits_from_text(RtString t) {
    VORN_ASSERT(string_length(t) > 0);
    return bits_from_bignat(number_value_of_text(string_bytes(t), string_length(t)));
}

bool term_is_number(NodeRef t) { return term_is_number_raw(t.node); }

void term_require_number(NodeRef t) { VORN_ASSERT(term_is_number_raw(t.node)); }

NumberBits number_to_bits(NodeRef t) {
    VORN_ASSERT(term_is_number_raw(t.node));
    BigNat n;
    ReadResult r = number_read(t.node, &n);
    VORN_ASSERT(r != ReadResult::EMPTY_LEAF);  // the empty digit text
    if (r == ReadResult::MALFORMED_CELL) return string_make_empty();
    return bits_from_bignat(n);
}

RtString number_to_text(NodeRef t) {
    RtString text;
    VORN_ASSERT(term_is_number_raw(t.node));
    bool readable = number_try_to_text(t, &text);
    VORN_ASSERT(readable);
    return text;
}

// A kept code is shared: the bit strings copy on write.
bool number_try_to_bits(const NodeRef& t, NumberBits* out) {
    const Node* n = t.node;
    i64 len = node_is_leaf(n) ? leaf_node_byte_length(n) : 0;
    return recent_form(number_recent(), leaf_bytes(n), len, out, [n](NumberBits* code) {
        BigNat v;
        if (!number_try_value(n, &v)) return false;
        *code = bits_from_bignat(v);
        return true;
    });
}

bool number_try_to_text(const NodeRef& t, RtString* out) {
    if (!term_is_number_raw(t.node)) return false;
    if (node_is_leaf(t.node)) {
        i64 len;
        const u8* p = raw_text(t.node, &len);
        if (number_text_is_canonical(p, len)) {
            *out = string_from_bytes(p, len);
            return true;
        }
    }
    BigNat n;
    if (number_read(t.node, &n) != ReadResult::OK) return false;
    *out = big_bit_length(n) == 1 ? string_from_cstr("K") : string_from_std(number_text_of_value(n));
    return true;
}

NodeRef number_leaf_head(RtString t) {
    const u8* p = string_bytes(t);
    bool fraction = string_length(t) >= 2 && p[0] == '0' && p[1] == '0';
    return noderef_from_cstr(fraction ? "H" : "K");
}

NodeRef number_leaf_tail(RtString t) {
    const u8* p = string_bytes(t);
    i64 n = string_length(t);
    VORN_ASSERT(n > 0);
    if (string_equal_cstr(t, "0") || string_equal_cstr(t, "00")) return noderef_from_cstr("K");
    std::string tail;
    if (number_text_is_canonical(p, n) && tail_fast(p, n, &tail)) return leaf_from_std(tail);
    BigNat v = number_value_of_text(p, n);
    if (big_bit_length(v) <= 2) return noderef_from_cstr("K");
    return leaf_from_std(number_text_of_value(big_shr(v, 1)));
}
