// Integer arithmetic on signed limb values, read in place (IntView) and
// written once into the result's digit leaf.
#include "arith.h"

#include <utility>

namespace {

// Reads an integer argument into *v: a non-integer or an unreadable list is
// a fatal assertion; the leaf K reads as zero.
void arith_read(const NodeRef& t, IntView* v) {
    term_require_integer(t);
    bool readable = integer_try_view(t, v);
    VORN_ASSERT(readable);
}

// Both arguments, read in order where they lie.
struct ArithPair {
    IntView a;
    IntView b;
    ArithPair(const NodeRef& x, const NodeRef& y) {
        arith_read(x, &a);
        if (y.node != x.node) {
            arith_read(y, &b);
            return;
        }
        b.nonnegative = a.nonnegative;  // one node read once: b borrows a's limbs
        b.mag = a.mag;
    }
};

// The result's leaf, once the arguments are done with: the limbs converted
// from their texts go to the cache first, then the result's (the newest).
NodeRef arith_result(ArithPair& p, const NodeRef& a, const NodeRef& b, IntValue r, bool tagged = false) {
    integer_view_keep(a, p.a);
    integer_view_keep(b, p.b);
    return integer_leaf_of_value(std::move(r), tagged);
}

// The same for a result whose digits are written in its leaf already.
NodeRef arith_leaf(ArithPair& p, const NodeRef& a, const NodeRef& b, NodeRef leaf, IntValue r, bool tagged = false) {
    integer_view_keep(a, p.a);
    integer_view_keep(b, p.b);
    return integer_leaf_end(std::move(leaf), std::move(r), tagged);
}

// a + b, b's sign flipped when subtract.
IntValue value_add(const IntView& a, const IntView& b, bool subtract) {
    bool b_nonnegative = subtract ? !b.nonnegative || b.mag.size == 0 : b.nonnegative;
    IntValue r;
    if (a.nonnegative == b_nonnegative) {
        r.mag = dec_add(a.mag, b.mag);
        r.nonnegative = a.nonnegative;
    } else if (dec_compare(a.mag, b.mag) < 0) {
        r.mag = dec_sub(b.mag, a.mag);
        r.nonnegative = b_nonnegative;
    } else {
        r.mag = dec_sub(a.mag, b.mag);
        r.nonnegative = a.nonnegative;
    }
    if (dec_is_zero(r.mag)) r.nonnegative = true;
    return r;
}

// a + b, or a - b when subtract: the magnitudes added, or the smaller taken
// from the larger, the digits written in the pass that makes the limbs
// wherever the length is known first.
NodeRef integer_sum(const NodeRef& a, const NodeRef& b, bool subtract) {
    ArithPair p(a, b);
    bool b_nonnegative = subtract ? !p.b.nonnegative || p.b.mag.size == 0 : p.b.nonnegative;
    bool take = p.a.nonnegative != b_nonnegative;
    bool swap = take && dec_compare(p.a.mag, p.b.mag) < 0;
    DecSpan x = swap ? p.b.mag : p.a.mag, y = swap ? p.a.mag : p.b.mag;
    size_t count = dec_sum_digit_count(x, y, take);
    if (count == 0 || count >= INTEGER_UNWRITTEN_MIN) return arith_result(p, a, b, value_add(p.a, p.b, subtract));
    IntValue r;
    r.nonnegative = swap ? b_nonnegative : p.a.nonnegative;
    char* digits;
    NodeRef leaf = integer_leaf_begin(!r.nonnegative, count, &digits);
    r.mag = dec_sum_writing(x, y, take, digits, count);
    return arith_leaf(p, a, b, std::move(leaf), std::move(r));
}

}  // namespace

NodeRef integer_add(NodeRef a, NodeRef b) { return integer_sum(a, b, false); }

NodeRef integer_subtract(NodeRef a, NodeRef b) { return integer_sum(a, b, true); }

NodeRef integer_multiply(NodeRef a, NodeRef b) {
    ArithPair p(a, b);
    IntValue r;
    bool a_short = p.a.mag.size == 1;
    if (p.a.mag.size != 0 && p.b.mag.size != 0 && (a_short || p.b.mag.size == 1)) {
        DecSpan big = a_short ? p.b.mag : p.a.mag;
        uint32_t m = (a_short ? p.a.mag : p.b.mag).limbs[0];
        size_t count = dec_mul_limb_digit_count(big, m);
        if (count != 0 && count < INTEGER_UNWRITTEN_MIN) {
            // By one limb: the digits written in the pass that makes the limbs.
            r.nonnegative = p.a.nonnegative == p.b.nonnegative;
            char* digits;
            NodeRef leaf = integer_leaf_begin(!r.nonnegative, count, &digits);
            r.mag = dec_mul_limb_writing(big, m, digits, count);
            return arith_leaf(p, a, b, std::move(leaf), std::move(r), true);
        }
    }
    r.mag = integer_spare_limbs();
    dec_mul_into(p.a.mag, p.b.mag, &r.mag);
    // A zero factor answers with a plain "0"; only a written-out product
    // comes with its tag.
    if (dec_is_zero(r.mag)) return arith_result(p, a, b, std::move(r));
    r.nonnegative = p.a.nonnegative == p.b.nonnegative;
    return arith_result(p, a, b, std::move(r), true);
}

NodeRef integer_divide(NodeRef a, NodeRef b) {
    ArithPair p(a, b);
    if (p.b.mag.size == 0) return noderef_from_cstr("Z");
    IntValue q;
    bool by_limb = p.b.mag.size == 1 && p.a.nonnegative == p.b.nonnegative && dec_compare(p.a.mag, p.b.mag) >= 0;
    size_t count = by_limb ? dec_div_limb_digit_count(p.a.mag, p.b.mag.limbs[0]) : 0;
    if (by_limb && count < INTEGER_UNWRITTEN_MIN) {
        // By one limb, the signs alike (nothing to round), a short quotient:
        // the digits written in the pass that makes the limbs.
        char* digits;
        uint32_t rem;
        NodeRef leaf = integer_leaf_begin(false, count, &digits);
        q.mag = dec_div_limb_writing(p.a.mag, p.b.mag.limbs[0], &rem, digits, count);
        return arith_leaf(p, a, b, std::move(leaf), std::move(q));
    }
    DecNat r;
    q.mag = integer_spare_limbs();
    dec_divmod(p.a.mag, p.b.mag, &q.mag, &r);
    // Unequal signs round the magnitude up, so the quotient goes down.
    if (p.a.nonnegative != p.b.nonnegative) {
        if (!dec_is_zero(r)) dec_add_small(q.mag, 1);
        q.nonnegative = dec_is_zero(q.mag);
    }
    return arith_result(p, a, b, std::move(q));
}

NodeRef natural_divide(bool floor, NodeRef a, NodeRef b) {
    term_require_natural(a);
    term_require_natural(b);
    ArithPair p(a, b);
    if (p.b.mag.size == 0) return noderef_from_cstr("K");
    IntValue q;
    DecNat r;
    dec_divmod(p.a.mag, p.b.mag, &q.mag, &r);
    if (!floor && !dec_is_zero(r)) dec_add_small(q.mag, 1);
    return arith_result(p, a, b, std::move(q));
}

NodeRef integer_remainder(NodeRef a, NodeRef b) {
    ArithPair p(a, b);
    if (p.b.mag.size == 0) return noderef_from_cstr("Z");
    IntValue r;
    r.mag = integer_spare_limbs();
    dec_divmod(p.a.mag, p.b.mag, nullptr, &r.mag);
    if (p.a.nonnegative != p.b.nonnegative && !dec_is_zero(r.mag)) r.mag = dec_sub(p.b.mag, r.mag);
    return arith_result(p, a, b, std::move(r));
}

NodeRef integer_power(NodeRef a, NodeRef e) {
    IntValue va, ve;
    term_require_integer(a);
    term_require_integer(e);
    bool readable = integer_try_value(a, &va) && integer_try_value(e, &ve);
    VORN_ASSERT(readable);
    if (!ve.nonnegative) return noderef_from_cstr("0");
    if (dec_is_zero(ve.mag)) return noderef_from_cstr("1");
    IntValue r;
    r.nonnegative = va.nonnegative || !dec_is_odd(ve.mag);
    // |a| <= 1 answers at once in dec_pow.
    r.mag = dec_pow(va.mag, ve.mag);
    if (dec_is_zero(r.mag)) r.nonnegative = true;
    return integer_leaf_of_value(std::move(r));
}
