// Memory block builtins over the host allocator and byte range functions.
#include "blocks.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bridge.h"

// The largest block the heap is asked for: no larger one fits below the top
// of the user address space, and the host refuses such sizes with ENOMEM
// anyway (a sanitizer's allocator ends the run on some of them instead).
static const u64 BLOCKS_SIZE_LIMIT = BRIDGE_ADDRESS_TOP - 1;

// True when a block of size bytes may be asked for; else sets errno ENOMEM
// as the host's allocator does for such a size.
static bool blocks_size_ok(u64 size) {
    if (size <= BLOCKS_SIZE_LIMIT) return true;
    errno = ENOMEM;
    return false;
}

NodeRef builtin_malloc(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    u64 size = call.word[0];
    return bridge_address(call, blocks_size_ok(size) ? std::malloc(size) : nullptr);
}

NodeRef builtin_calloc(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    u64 total;
    if (__builtin_mul_overflow(call.word[0], call.word[1], &total)) total = UINT64_MAX;  // no such block
    if (!blocks_size_ok(total)) return bridge_address(call, nullptr);
    return bridge_address(call, std::calloc(call.word[0], call.word[1]));
}

NodeRef builtin_realloc(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    u64 size = call.word[1] == 0 ? 1 : call.word[1];  // 0 would free the block
    if (bridge_stray_address(call, 0) || !blocks_size_ok(size)) return bridge_address(call, nullptr);
    return bridge_address(call, std::realloc(bridge_pointer<void>(call, 0), size));
}

NodeRef builtin_free(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    if (bridge_is_address(call.word[0])) std::free(bridge_pointer<void>(call, 0));
    return bridge_unit();
}

// A range of count bytes at an address that names no memory (0, a small
// integer, one at or above the top of the user address space), a negative
// count, or one running past the top, is refused ("Z", nothing touched)
// rather than handed to the host (bridge_is_range). A count of 0 uses no
// address, and the host's range functions must not see a null one even
// then, so it calls nothing.
static bool blocks_ranges_usable(const BridgeCall& call, std::initializer_list<int> addresses, u64 count) {
    for (int k : addresses)
        if (!bridge_is_range(call.word[k], count)) return false;
    return true;
}

NodeRef builtin_bzero(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II") || !blocks_ranges_usable(call, {0}, call.word[1]))
        return bridge_error();
    if (call.word[1] != 0) std::memset(bridge_pointer<void>(call, 0), 0, call.word[1]);
    return bridge_unit();
}

NodeRef builtin_memset(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "III") || !blocks_ranges_usable(call, {0}, call.word[2]))
        return bridge_error();
    if (call.word[2] != 0) std::memset(bridge_pointer<void>(call, 0), bridge_int(call, 1), call.word[2]);
    return bridge_signed(call, bridge_i64(call, 0));
}

NodeRef builtin_memcpy(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "III") || !blocks_ranges_usable(call, {0, 1}, call.word[2]))
        return bridge_error();
    if (call.word[2] != 0) std::memmove(bridge_pointer<void>(call, 0), bridge_pointer<const void>(call, 1), call.word[2]);
    return bridge_signed(call, bridge_i64(call, 0));
}

NodeRef builtin_memchr(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "III") || !blocks_ranges_usable(call, {0}, call.word[2]))
        return bridge_error();
    if (call.word[2] == 0) return bridge_address(call, nullptr);
    return bridge_address(call, std::memchr(bridge_pointer<const void>(call, 0), bridge_int(call, 1), call.word[2]));
}

NodeRef builtin_memcmp(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "III") || !blocks_ranges_usable(call, {0, 1}, call.word[2]))
        return bridge_error();
    if (call.word[2] == 0) return bridge_signed(call, 0);
    return bridge_signed(call, std::memcmp(bridge_pointer<const void>(call, 0), bridge_pointer<const void>(call, 1), call.word[2]));
}
