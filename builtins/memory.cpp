// Memory accessor rules and the raw-memory family.
#include "memory.h"

#include "bridge.h"
#include "fail.h"

bool memory_offset_in_range(i64 n, int w, i64* offset) {
    i64 o = *offset;
    if (o < 0) o += n;  // -1 names the last byte; a sum below 0 stays out
    if (n < w || o < 0 || o > n - w) return false;
    *offset = o;
    return true;
}

template <int W>
NodeRef memory_ref_read(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "U")) return bridge_error();
    return bridge_unsigned(call, memory_load<W>(bridge_pointer<const void>(call, 0)));
}

template <int W>
NodeRef memory_ref_write(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    memory_store<W>(bridge_pointer<void>(call, 0), call.word[1]);
    return bridge_unit();
}

template <int W>
bool memory_ref_quick(BuiltinQuick& call) {
    static constexpr const char* NAMES[] = {nullptr, "refh", "refi", nullptr, "refj", nullptr, nullptr, nullptr, "refk"};
    i64 a = 0;
    if (!quick_small(call, 0, &a)) return false;  // a small integer, or a digit leaf that reads as one
    u64 value;
    {
        FailBuiltinRunning running(NAMES[W]);  // a fault names the builtin, as when it is called
        value = memory_load<W>(reinterpret_cast<const void*>(uintptr_t(a < 0 ? 0 - u64(a) : u64(a))));
    }
    if (value > u64(CALL_SMALL_LIMIT)) return false;  // the builtin reads it again, into a digit leaf
    call.node = nullptr;
    call.small = i64(value);
    return true;
}

template bool memory_ref_quick<1>(BuiltinQuick&);
template bool memory_ref_quick<2>(BuiltinQuick&);
template bool memory_ref_quick<4>(BuiltinQuick&);
template bool memory_ref_quick<8>(BuiltinQuick&);

template NodeRef memory_ref_read<1>(BuiltinCall&&);
template NodeRef memory_ref_read<2>(BuiltinCall&&);
template NodeRef memory_ref_read<4>(BuiltinCall&&);
template NodeRef memory_ref_read<8>(BuiltinCall&&);
template NodeRef memory_ref_write<1>(BuiltinCall&&);
template NodeRef memory_ref_write<2>(BuiltinCall&&);
template NodeRef memory_ref_write<4>(BuiltinCall&&);
template NodeRef memory_ref_write<8>(BuiltinCall&&);
