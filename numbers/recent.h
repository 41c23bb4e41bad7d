// Recent number forms: the converted form (limbs, bit code) of the last few
// long number texts, found again by comparing texts byte for byte, so that a
// chain of operations on one number converts it once. An entry keeps a copy
// of the text and never a node: it takes no reference, and a leaf freed and
// made again at the same address, or written in place, is compared anew.
#pragma once

#include <cstring>
#include <string>

#include "s.h"

// Texts shorter than this convert about as fast as they compare; texts
// longer than the other are not copied (a conversion is small beside them).
inline constexpr i64 RECENT_TEXT_MIN = 64;
inline constexpr i64 RECENT_TEXT_MAX = i64(1) << 24;

template <typename Form, int SLOTS>
struct RecentForms {
    struct Entry {
        std::string text;
        Form form;
    };
    Entry entries[SLOTS];
    int next = 0;  // the slot the next entry replaces
};

// Whether texts of n bytes are kept at all.
inline bool recent_keeps(i64 n) { return n >= RECENT_TEXT_MIN && n <= RECENT_TEXT_MAX; }

// The form kept for the text p[0..n), or null.
template <typename Form, int SLOTS>
const Form* recent_find(const RecentForms<Form, SLOTS>& r, const u8* p, i64 n) {
    if (!recent_keeps(n)) return nullptr;
    for (const auto& e : r.entries)
        if (e.text.size() == size_t(n) && std::memcmp(e.text.data(), p, size_t(n)) == 0) return &e.form;
    return nullptr;
}

// Keeps form for the text p[0..n) in place of the oldest entry.
template <typename Form, int SLOTS>
void recent_put(RecentForms<Form, SLOTS>& r, const u8* p, i64 n, Form form) {
    if (!recent_keeps(n)) return;
    auto& e = r.entries[r.next];
    r.next = (r.next + 1) % SLOTS;
    e.text.assign(reinterpret_cast<const char*>(p), size_t(n));
    e.form = std::move(form);
}

// *out = the form kept for the text p[0..n), or else the form convert(out)
// makes, then kept; false when convert fails (and nothing is kept).
template <typename Form, int SLOTS, typename Convert>
bool recent_form(RecentForms<Form, SLOTS>& r, const u8* p, i64 n, Form* out, Convert convert) {
    if (const Form* kept = recent_find(r, p, n)) {
        *out = *kept;
        return true;
    }
    if (!convert(out)) return false;
    recent_put(r, p, n, *out);
    return true;
}
