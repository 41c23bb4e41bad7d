// Descriptor I/O builtins over the host's read and write.
#include "descriptors.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

#include "bridge.h"

// The buffer argument k and its count argument k + 1, as the host call
// takes them: the buffer as bridge_required_pointer gives it, the count
// as its low 32 bits. False, after setting errno, when the buffer names no
// memory (EINVAL for 0, EFAULT otherwise), when the narrowed count is past
// 2^31 - 1, which the int result could not report (EINVAL), or when it runs
// past the top of the user address space from the buffer (EFAULT).
static bool descriptors_range(const BridgeCall& call, int k, void** buffer, uint32_t* count) {
    *buffer = bridge_required_pointer<void>(call, k);
    if (!*buffer) return false;
    if (!bridge_int_count(call.word[k + 1], count)) return false;
    if (bridge_is_range(call.word[k], *count)) return true;
    errno = EFAULT;
    return false;
}

NodeRef builtin_read(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "III")) return bridge_error();
    void* buffer;
    uint32_t count;
    if (!descriptors_range(call, 1, &buffer, &count)) return bridge_signed(call, -1);
    return bridge_signed(call, int(::read(bridge_int(call, 0), buffer, count)));
}

NodeRef builtin_write(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "ITI")) return bridge_error();
    void* data;
    uint32_t count;
    if (!descriptors_range(call, 1, &data, &count) || !bridge_text_holds(call, 1, count)) return bridge_signed(call, -1);
    return bridge_signed(call, int(::write(bridge_int(call, 0), data, count)));
}
