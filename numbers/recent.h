// Recent number forms: the converted form (limbs, bit code) of the last few
// long number texts, found again by comparing texts byte for byte, so that a
// chain of operations on one number converts it once. An entry keeps a copy
// of the text and never a node: it takes no reference, and a leaf freed and
// made again at the same address, or written in place, is compared anew.
//
// What the caches keep, texts and forms, is counted in one program-wide
// account held to RECENT_BYTES_MAX: an entry is kept by dropping the oldest
// entries of any cache until it fits, and one larger than the bound is not
// kept at all. The bound is a small part of what a run holds before it reads
// its program, so that no run peaks much above what it would without them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "s.h"

// Texts shorter than this convert about as fast as they compare.
inline constexpr i64 RECENT_TEXT_MIN = 64;
// The bytes every cache keeps together: a sixteenth of the 4 MB a run holds
// before it reads its program. The text and form of a number of 170,000
// digits fit.
inline constexpr i64 RECENT_BYTES_MAX = i64(256) << 10;

// The bytes a form holds; each kind of form defines its own.
template <typename Form>
i64 recent_form_bytes(const Form& form);

// An entry as the account sees it: its cache and slot, its bytes, and the
// function that empties it.
struct RecentHolding {
    void* cache;
    int slot;
    i64 bytes;
    void (*drop)(void* cache, int slot);
};

// Every entry kept, oldest first, and their bytes.
struct RecentAccount {
    std::vector<RecentHolding> holdings;
    i64 held = 0;
};

inline RecentAccount& recent_account() {
    static auto* account = new RecentAccount();  // never destroyed: used until exit
    return *account;
}

// Takes the entry in slot of cache out of the account, if it is there.
inline void recent_account_forget(void* cache, int slot) {
    RecentAccount& a = recent_account();
    for (size_t k = 0; k < a.holdings.size(); ++k) {
        if (a.holdings[k].cache != cache || a.holdings[k].slot != slot) continue;
        a.held -= a.holdings[k].bytes;
        a.holdings.erase(a.holdings.begin() + std::ptrdiff_t(k));
        return;
    }
}

// Counts the entry h (h.bytes <= RECENT_BYTES_MAX), first emptying the
// oldest entries until it fits.
inline void recent_account_keep(RecentHolding h) {
    RecentAccount& a = recent_account();
    while (a.held + h.bytes > RECENT_BYTES_MAX) {
        RecentHolding oldest = a.holdings.front();
        a.holdings.erase(a.holdings.begin());
        a.held -= oldest.bytes;
        oldest.drop(oldest.cache, oldest.slot);
    }
    a.holdings.push_back(h);
    a.held += h.bytes;
}

template <typename Form, int SLOTS>
struct RecentForms {
    struct Entry {
        std::string text;  // empty while nothing is kept
        Form form;
    };
    Entry entries[SLOTS];
    int next = 0;  // the slot the next entry replaces

    RecentForms() = default;
    RecentForms(const RecentForms&) = delete;
    RecentForms& operator=(const RecentForms&) = delete;
    ~RecentForms() {
        for (int slot = 0; slot < SLOTS; ++slot) recent_account_forget(this, slot);
    }
};

// Whether texts of n bytes are kept at all.
inline bool recent_keeps(i64 n) { return n >= RECENT_TEXT_MIN && n <= RECENT_BYTES_MAX; }

// Empties slot of the cache, giving its bytes back to the heap (not to the
// account, which the caller keeps).
template <typename Form, int SLOTS>
void recent_empty(void* cache, int slot) {
    auto& e = static_cast<RecentForms<Form, SLOTS>*>(cache)->entries[slot];
    std::string().swap(e.text);
    e.form = Form{};
}

// The form kept for the text p[0..n), or null.
template <typename Form, int SLOTS>
const Form* recent_find(const RecentForms<Form, SLOTS>& r, const u8* p, i64 n) {
    if (!recent_keeps(n)) return nullptr;
    for (const auto& e : r.entries)
        if (e.text.size() == size_t(n) && std::memcmp(e.text.data(), p, size_t(n)) == 0) return &e.form;
    return nullptr;
}

// Keeps form for the text p[0..n) in place of the cache's next slot, when
// text and form fit the account's bound.
template <typename Form, int SLOTS>
void recent_put(RecentForms<Form, SLOTS>& r, const u8* p, i64 n, Form form) {
    if (!recent_keeps(n)) return;
    int slot = r.next;
    r.next = (r.next + 1) % SLOTS;
    recent_account_forget(&r, slot);
    recent_empty<Form, SLOTS>(&r, slot);  // before the new copy: one text at a time
    i64 bytes = n + recent_form_bytes(form);
    if (bytes > RECENT_BYTES_MAX) return;
    recent_account_keep(RecentHolding{&r, slot, bytes, recent_empty<Form, SLOTS>});
    auto& e = r.entries[slot];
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
    if (recent_keeps(n) && n + recent_form_bytes(*out) <= RECENT_BYTES_MAX) recent_put(r, p, n, *out);
    return true;
}
