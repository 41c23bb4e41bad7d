// Host library bridge conventions: taking a builtin's arguments off its
// saturated application, testing them by argument class and converting them
// to C values, and making result terms. Every host-library builtin and the
// memory accessors go through here.
#pragma once

#include <cerrno>
#include <cstdint>

#include "call.h"
#include "node.h"

// The argument classes, one letter each; a builtin spells its arguments as a
// string of these letters in argument order ("TI" for strchr).
//   I integer: term_is_integer and readable; C value its i64, low bits for
//     narrower host parameters.
//   T text: value kind post, hint or zits; C value the address of the text
//     (payload, "[" of the data leaf, or the integer taken as an address).
//   R real: a leaf whose first byte is a blank; C value its double.
//   N natural: term_is_natural and readable; C value its i64.
//   U number: term_is_number and readable; C value from integer_to_u64 (the
//     absolute value of an integer). Used by the unchecked accessors.
inline constexpr char BRIDGE_INTEGER = 'I';
inline constexpr char BRIDGE_TEXT = 'T';
inline constexpr char BRIDGE_REAL = 'R';
inline constexpr char BRIDGE_NATURAL = 'N';
inline constexpr char BRIDGE_NUMBER = 'U';

// The most arguments a builtin takes.
inline constexpr int BRIDGE_MAX_ARGS = 7;

// One builtin call: its arguments (see call.h), with the C values once
// converted. The call holds its arguments until the builtin returns, so
// text addresses stay valid for the host call. A data pair in a text place is
// flattened into kept[k] (or given its pinned copy), which is held as long
// as the call (or pinned, see bridge_pin_text).
struct BridgeCall {
    BridgeCall() = default;
    BridgeCall(const BridgeCall&) = delete;
    BridgeCall& operator=(const BridgeCall&) = delete;
    ~BridgeCall();
    const BuiltinCall* args = nullptr;  // the builtin's call, which outlives this
    int count = 0;
    // Argument k, borrowed from the call, which holds it; null for a small
    // integer the caller held unboxed, which only the integer, natural,
    // text and number classes take (as its value).
    Node* arg[BRIDGE_MAX_ARGS];
    // One reference each, or null; set by bridge_take for the arguments taken.
    Node* kept[BRIDGE_MAX_ARGS];
    // The C values, set for the arguments taken: word[k] for every class
    // but the real (0 until converted), real[k] for it.
    u64 word[BRIDGE_MAX_ARGS] = {};
    double real[BRIDGE_MAX_ARGS];
    // The bytes a text argument holds from its address on: the payload of a
    // post, the whole text of a data leaf or of the flattened data pair; -1
    // for an integer address, whose extent only the program knows.
    i64 text_length[BRIDGE_MAX_ARGS];
};

// Takes the arguments of the call (strlen(classes) of them, a1 first) into
// bridge, which keeps them. Tests them in argument order against their
// classes; at the first failure returns false with the later arguments
// untested and nothing converted. Otherwise converts every argument and
// returns true.
bool bridge_take(BridgeCall& call, BuiltinCall& args, const char* classes);

// True when the argument passes the test of the class (one of the letters
// above); the handle is borrowed.
bool bridge_test(char cls, const NodeRef& arg);

// The C value of argument k (0-based) as the host's int: its low 32 bits.
inline int bridge_int(const BridgeCall& call, int k) { return int(uint32_t(call.word[k])); }
// The C value of argument k as a signed 64-bit value.
inline i64 bridge_i64(const BridgeCall& call, int k) { return i64(call.word[k]); }
// The C value of argument k as a pointer.
template <class T = char>
T* bridge_pointer(const BridgeCall& call, int k) {
    return reinterpret_cast<T*>(uintptr_t(call.word[k]));
}

// The lowest address the host lets any process map (vm.mmap_min_addr, read
// once): never below the first page, 4096, and 65536 when it cannot be read.
// No program owns memory below it.
u64 bridge_lowest_address();

// The top of the user address space: the kernel keeps every address from
// here up, so no program owns memory at or above it; every negative integer
// taken as an address lies there. On x86-64 the kernel maps user memory
// below 2^47 (higher only where mmap is asked for a higher address, which
// neither vorn nor its C library does); other 64-bit Linux hosts stop at
// 2^48 or below.
#if defined(__x86_64__)
inline constexpr u64 BRIDGE_ADDRESS_TOP = u64(1) << 47;
#else
inline constexpr u64 BRIDGE_ADDRESS_TOP = u64(1) << 48;
#endif

// True when the integer w may be the address of memory a program owns: it
// lies from bridge_lowest_address up to below BRIDGE_ADDRESS_TOP. The null
// address 0 does not, nor does a small integer such as 42 given where an
// address belongs, nor -1 or any other negative integer.
inline bool bridge_is_address(u64 w) { return w >= bridge_lowest_address() && w < BRIDGE_ADDRESS_TOP; }

// True when w names no memory yet is not the null address: a small integer
// from 1 to below bridge_lowest_address, or one at or above the top.
inline bool bridge_is_stray(u64 w) { return w != 0 && !bridge_is_address(w); }

// True when the count bytes from address w may all be memory a program
// owns: always for a count of 0, which names no byte (w is then not read);
// otherwise w is bridge_is_address and the range ends at or below
// BRIDGE_ADDRESS_TOP. A negative count, taken as the huge unsigned count
// it would be, never is.
inline bool bridge_is_range(u64 w, u64 count) {
    return count == 0 || (bridge_is_address(w) && count <= BRIDGE_ADDRESS_TOP - w);
}

// The count of bytes a host call taking an int or unsigned int count and
// answering an int is given: the low 32 bits of w, as the call narrows it
// (2^32 + 3 is 3). True when that is 0 to 2^31 - 1, the counts its answer
// can report; otherwise false with errno EINVAL, and the builtin answers
// its failure result having touched nothing (2^31 and 2^32 - 1, the int
// -1, are refused).
inline bool bridge_int_count(u64 w, uint32_t* count) {
    *count = uint32_t(w);
    if (*count <= uint32_t(INT32_MAX)) return true;
    errno = EINVAL;
    return false;
}

// True, after setting errno to EFAULT, when argument k is bridge_is_stray:
// the builtin answers its failure result having touched nothing. For
// address arguments whose 0 means "none".
bool bridge_stray_address(const BridgeCall& call, int k);

// The integer w as a pointer a call cannot do without: null, after setting
// errno, for an integer that names no memory (EINVAL for 0, EFAULT for the
// integers of bridge_is_stray), and the builtin answers its failure result
// having touched nothing.
template <class T = char>
T* bridge_required_address(u64 w) {
    if (bridge_is_address(w)) return reinterpret_cast<T*>(uintptr_t(w));
    errno = w == 0 ? EINVAL : EFAULT;
    return nullptr;
}
// Argument k as bridge_required_address.
template <class T = char>
T* bridge_required_pointer(const BridgeCall& call, int k) {
    return bridge_required_address<T>(call.word[k]);
}

// True when count bytes may be read from text argument k: always for an
// integer address (the program answers for it), else when count is at most
// the bytes the post or data text holds. Otherwise false with errno EINVAL,
// and the builtin answers its failure result having read nothing.
bool bridge_text_holds(const BridgeCall& call, int k, u64 count);

// Keeps the flattened data leaf behind text argument k (if any) alive for
// results that point into it, for as long as the program holds the data
// pair it came from (the pin holds the pair; once nothing else does, a
// later pin sweeps both away). A pair converted again while pinned, with
// the same text, is handed to the host as the pinned copy, so one live pair
// keeps one copy however often it is searched or parsed.
void bridge_pin_text(BridgeCall& call, int k);

// The number of flattened data leaves kept by bridge_pin_text.
i64 bridge_pinned_count();

// Result classes; each makes a new leaf.

// "Z", the answer to a wrong kind of argument: the one way every builtin
// family makes it.
NodeRef bridge_error();
// "I", for host functions that return nothing.
NodeRef bridge_unit();
// "K" for true, "H" for false.
NodeRef bridge_truth(bool value);
// The integer result of a signed value (narrower signed results
// sign-extend on the way in: -1 gives "01"), unboxed for a caller that
// takes small integers back (see call_integer).
NodeRef bridge_signed(const BuiltinCall& args, i64 value);
NodeRef bridge_signed(const BridgeCall& call, i64 value);
// The integer result of an unsigned 64-bit value, never negative.
NodeRef bridge_unsigned(const BuiltinCall& args, u64 value);
NodeRef bridge_unsigned(const BridgeCall& call, u64 value);
// The integer result of an address, taken whole; null gives "0".
NodeRef bridge_address(const BuiltinCall& args, const void* p);
NodeRef bridge_address(const BridgeCall& call, const void* p);
// The real leaf of a double.
NodeRef bridge_real(double value);
