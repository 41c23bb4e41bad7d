// Recent number forms: the program-wide bound on the bytes the caches keep,
// the oldest entries of any cache dropped to make room, and numbers past the
// bound read and made with nothing kept.
#include <gtest/gtest.h>

#include <string>

#include "arith.h"
#include "bits.h"
#include "recent.h"

namespace {

// A form that claims a number of bytes, so that the account can be filled
// without holding them.
struct Weight {
    i64 bytes = 0;
};

}  // namespace

template <>
i64 recent_form_bytes(const Weight& w) {
    return w.bytes;
}

namespace {

using Light = RecentForms<Weight, 4>;
using Heavy = RecentForms<Weight, 2>;

// A text of RECENT_TEXT_MIN bytes or more named by c.
std::string key(char c) { return std::string(100, c); }

const u8* bytes_of(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

void put(Light& r, char c, i64 bytes) { recent_put(r, bytes_of(key(c)), 100, Weight{bytes - 100}); }
void put(Heavy& r, char c, i64 bytes) { recent_put(r, bytes_of(key(c)), 100, Weight{bytes - 100}); }

template <typename Cache>
bool kept(const Cache& r, char c) {
    return recent_find(r, bytes_of(key(c)), 100) != nullptr;
}

TEST(RecentForms, OldestEntriesOfAnyCacheMakeRoom) {
    const i64 quarter = RECENT_BYTES_MAX / 4;
    Light light;
    Heavy heavy;
    put(light, 'a', RECENT_BYTES_MAX);  // every entry kept before goes
    EXPECT_EQ(recent_account().held, RECENT_BYTES_MAX);
    for (char c : {'b', 'c', 'd'}) put(light, c, quarter);
    EXPECT_FALSE(kept(light, 'a'));
    put(heavy, 'x', 2 * quarter);  // b is the oldest, and its room is enough
    EXPECT_FALSE(kept(light, 'b'));
    EXPECT_TRUE(kept(light, 'c'));
    EXPECT_TRUE(kept(heavy, 'x'));
    EXPECT_EQ(recent_account().held, RECENT_BYTES_MAX);

    // A form that cannot fit is not kept, and costs no other entry.
    put(heavy, 'y', RECENT_BYTES_MAX + 1);
    EXPECT_FALSE(kept(heavy, 'y'));
    EXPECT_TRUE(kept(light, 'c'));
    EXPECT_TRUE(kept(heavy, 'x'));

    // A slot taken again gives its bytes back first.
    put(heavy, 'z', quarter);  // in x's slot
    EXPECT_FALSE(kept(heavy, 'x'));
    EXPECT_EQ(recent_account().held, 3 * quarter);
    {
        Light gone;
        put(gone, 'g', quarter);
        EXPECT_EQ(recent_account().held, RECENT_BYTES_MAX);
    }
    EXPECT_EQ(recent_account().held, 3 * quarter);  // a cache that goes takes its entries along
    for (char c : {'c', 'd'}) EXPECT_TRUE(kept(light, c)) << c;
    EXPECT_TRUE(kept(heavy, 'z'));
}

// Numbers whose text and form pass the bound compute as any other, and the
// caches never hold more than it.
TEST(RecentForms, LongNumbersStayWithinTheBound) {
    std::string digits(300000, '7');
    NodeRef big = noderef_from_string(string_from_std(digits));
    NodeRef tripled = integer_multiply(big, noderef_from_cstr("3"));
    EXPECT_EQ(string_to_std(node_text(tripled)), "2" + std::string(299999, '3') + "1");
    NumberBits code;
    ASSERT_TRUE(number_try_to_bits(tripled, &code));
    EXPECT_EQ(string_to_std(code), string_to_std(number_bits_from_text(node_text(tripled))));
    EXPECT_LE(recent_account().held, RECENT_BYTES_MAX);
    NodeRef fits = integer_multiply(noderef_from_string(string_from_std(std::string(100000, '7'))),
                                    noderef_from_cstr("3"));
    EXPECT_GT(recent_account().held, 100000);  // a shorter one is kept
    EXPECT_LE(recent_account().held, RECENT_BYTES_MAX);
}

}  // namespace
