// String examination builtins over NUL-terminated texts.
#include <climits>
#include <cstring>

#include "bridge.h"
#include "host.h"

// Takes the arguments by their classes and checks that every text argument
// names memory (bridge_is_address: not 0, a small or a negative integer):
// no string lies there. False means "Z".
static bool strings_take(BridgeCall& call, BuiltinCall&& args, const char* classes) {
    if (!bridge_take(call, args, classes)) return false;
    for (int k = 0; classes[k]; ++k)
        if (classes[k] == BRIDGE_TEXT && !bridge_is_address(call.word[k])) return false;
    return true;
}

// The text argument k as unsigned bytes.
static const u8* strings_bytes(const BridgeCall& call, int k) { return bridge_pointer<const u8>(call, k); }

// A count argument as a bound: negative counts are huge unsigned ones.
static size_t strings_count(const BridgeCall& call, int k) { return size_t(call.word[k]); }

// -1, 0 or 1 as x is below, equal to or above y.
static int strings_sign(int x, int y) { return (x > y) - (x < y); }

// A..Z to a..z; every other byte, those from 128 up too, unchanged.
static int strings_fold(u8 c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Compares at most limit bytes of a and b, folding case when asked: the
// first pair of (folded) bytes that differ, or 0 and 0 at the end.
struct StringsDifference {
    int a;
    int b;
};
static StringsDifference strings_compare(const u8* a, const u8* b, size_t limit, bool fold) {
    for (size_t i = 0; i < limit; ++i) {
        int x = fold ? strings_fold(a[i]) : a[i];
        int y = fold ? strings_fold(b[i]) : b[i];
        if (x != y || x == 0) return {x, y};
    }
    return {0, 0};
}

NodeRef builtin_strlen(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "T")) return bridge_error();
    return bridge_signed(call, i64(std::strlen(bridge_pointer<const char>(call, 0))));
}

NodeRef builtin_strnlen(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TI")) return bridge_error();
    return bridge_signed(call, i64(strnlen(bridge_pointer<const char>(call, 0), strings_count(call, 1))));
}

NodeRef builtin_strcmp(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TT")) return bridge_error();
    StringsDifference d = strings_compare(strings_bytes(call, 0), strings_bytes(call, 1), SIZE_MAX, false);
    return bridge_signed(call, strings_sign(d.a, d.b));
}

NodeRef builtin_strncmp(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TTI")) return bridge_error();
    StringsDifference d =
        strings_compare(strings_bytes(call, 0), strings_bytes(call, 1), strings_count(call, 2), false);
    return bridge_signed(call, strings_sign(d.a, d.b));
}

NodeRef builtin_strcasecmp(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TT")) return bridge_error();
    StringsDifference d = strings_compare(strings_bytes(call, 0), strings_bytes(call, 1), SIZE_MAX, true);
    return bridge_signed(call, d.a - d.b);
}

NodeRef builtin_strncasecmp(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TTI")) return bridge_error();
    i64 n = bridge_i64(call, 2);
    size_t limit = n >= 0 && n <= INT_MAX ? size_t(n) : SIZE_MAX;  // outside the host's range: no bound
    StringsDifference d = strings_compare(strings_bytes(call, 0), strings_bytes(call, 1), limit, true);
    return bridge_signed(call, d.a - d.b);
}

// The answer of a search whose result points into the first text: the
// flattened data leaf behind it, if any, must outlive the call.
static NodeRef strings_found(BridgeCall& call, const char* found) {
    if (found) bridge_pin_text(call, 0);
    return bridge_address(call, found);
}

NodeRef builtin_strchr(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TI")) return bridge_error();
    return strings_found(call, std::strchr(bridge_pointer<const char>(call, 0), bridge_int(call, 1)));
}

NodeRef builtin_strrchr(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TI")) return bridge_error();
    return strings_found(call, std::strrchr(bridge_pointer<const char>(call, 0), bridge_int(call, 1)));
}

NodeRef builtin_strstr(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TT")) return bridge_error();
    return strings_found(call, std::strstr(bridge_pointer<const char>(call, 0), bridge_pointer<const char>(call, 1)));
}

NodeRef builtin_strpbrk(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TT")) return bridge_error();
    return strings_found(call, std::strpbrk(bridge_pointer<const char>(call, 0), bridge_pointer<const char>(call, 1)));
}

NodeRef builtin_strspn(BuiltinCall&& args) {
    BridgeCall call;
    if (!strings_take(call, std::move(args), "TT")) return bridge_error();
    return bridge_signed(call, i64(std::strspn(bridge_pointer<const char>(call, 0), bridge_pointer<const char>(call, 1))));
}
