// Memory accessors: the rules that the forty rec/red/ref/rel/rem builtins
// share (little-endian loads and stores of 1, 2, 4 or 8 bytes at any
// alignment, the range rule of the checked families) and the raw-memory
// family refh ... refo.
#pragma once

#include <cstring>

#include "call.h"
#include "node.h"

// The w bytes at `at`, little-endian, zero-extended. Any alignment.
template <int W>
u64 memory_load(const void* at) {
    static_assert(W == 1 || W == 2 || W == 4 || W == 8);
    u64 value = 0;
    std::memcpy(&value, at, W);  // the host is little-endian
    return value;
}

// Stores the low w bytes of value at `at`, little-endian. Any alignment.
template <int W>
void memory_store(void* at, u64 value) {
    static_assert(W == 1 || W == 2 || W == 4 || W == 8);
    std::memcpy(at, &value, W);
}

// The range rule of the checked families for an area of n bytes and a
// value of w bytes: a negative *offset first has n added once; true when the
// value then lies inside the area, with *offset updated. Never forms
// offset + w, so offsets near 2^63 cannot overflow.
bool memory_offset_in_range(i64 n, int w, i64* offset);

// The raw-memory family. refh/refi/refj/refk a: the 1, 2, 4 or 8 bytes at
// address a (a number, taken as its absolute value) as an unsigned integer;
// "Z" when a is not a number. refl/refm/refn/refo a v: stores the low bytes
// of v at a (both integers) and answers "I"; "Z" when either is not an
// integer, and nothing is stored.
template <int W>
NodeRef memory_ref_read(BuiltinCall&& args);
template <int W>
NodeRef memory_ref_write(BuiltinCall&& args);

extern template NodeRef memory_ref_read<1>(BuiltinCall&&);
extern template NodeRef memory_ref_read<2>(BuiltinCall&&);
extern template NodeRef memory_ref_read<4>(BuiltinCall&&);
extern template NodeRef memory_ref_read<8>(BuiltinCall&&);
extern template NodeRef memory_ref_write<1>(BuiltinCall&&);
extern template NodeRef memory_ref_write<2>(BuiltinCall&&);
extern template NodeRef memory_ref_write<4>(BuiltinCall&&);
extern template NodeRef memory_ref_write<8>(BuiltinCall&&);

// refh ... refk's quick way: a small integer address (its magnitude), held
// unboxed or in a digit leaf such as malloc's answer, whose bytes read as a
// small integer.
template <int W>
bool memory_ref_quick(BuiltinQuick& call);
extern template bool memory_ref_quick<1>(BuiltinQuick&);
extern template bool memory_ref_quick<2>(BuiltinQuick&);
extern template bool memory_ref_quick<4>(BuiltinQuick&);
extern template bool memory_ref_quick<8>(BuiltinQuick&);

inline NodeRef builtin_refh(BuiltinCall&& args) { return memory_ref_read<1>(std::move(args)); }
inline NodeRef builtin_refi(BuiltinCall&& args) { return memory_ref_read<2>(std::move(args)); }
inline NodeRef builtin_refj(BuiltinCall&& args) { return memory_ref_read<4>(std::move(args)); }
inline NodeRef builtin_refk(BuiltinCall&& args) { return memory_ref_read<8>(std::move(args)); }
inline NodeRef builtin_refl(BuiltinCall&& args) { return memory_ref_write<1>(std::move(args)); }
inline NodeRef builtin_refm(BuiltinCall&& args) { return memory_ref_write<2>(std::move(args)); }
inline NodeRef builtin_refn(BuiltinCall&& args) { return memory_ref_write<4>(std::move(args)); }
inline NodeRef builtin_refo(BuiltinCall&& args) { return memory_ref_write<8>(std::move(args)); }
