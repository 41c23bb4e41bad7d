// Host library bridge conventions.
#include "bridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "bits.h"
#include "cargs.h"
#include "errno_guard.h"
#include "integer.h"
#include "post.h"
#include "real.h"
#include "values.h"

// The integer test with the readability that conversion needs: a list form
// whose deeper cells are malformed passes term_is_integer yet has no value.
static bool bridge_read_integer(const NodeRef& arg, u64* out) {
    i64 v = 0;
    if (!term_is_integer(noderef_copy(arg)) || !integer_try_to_i64(arg, &v)) return false;
    *out = u64(v);
    return true;
}

static bool bridge_test_text(const NodeRef& arg) {
    switch (value_kind(noderef_copy(arg))) {
        case VALUE_KIND_POST:
        case VALUE_KIND_ZITS:
            return true;
        case VALUE_KIND_HINT: {
            i64 v;
            return integer_try_to_i64(arg, &v);
        }
        default:
            return false;
    }
}

static bool bridge_test_number(const NodeRef& arg) {
    u64 v;
    return term_is_number(noderef_copy(arg)) && integer_try_to_u64(arg, &v);
}

bool bridge_test(char cls, const NodeRef& arg) {
    u64 ignored;
    switch (cls) {
        case BRIDGE_INTEGER:
            return bridge_read_integer(arg, &ignored);
        case BRIDGE_TEXT:
            return bridge_test_text(arg);
        case BRIDGE_REAL:
            return node_first_byte(arg) == ' ';  // a pair reads as byte 0
        case BRIDGE_NATURAL:
            // Readable first: the natural test reads the value.
            return bridge_read_integer(arg, &ignored) && term_is_natural(noderef_copy(arg));
        case BRIDGE_NUMBER:
            return bridge_test_number(arg);
        default:
            VORN_ASSERT(false);  // a builtin spelled a class that does not exist
            return false;
    }
}

namespace {

// The pins are first swept at this many, or at this many flattened bytes.
constexpr size_t BRIDGE_PIN_SWEEP_COUNT = 64;
constexpr i64 BRIDGE_PIN_SWEEP_BYTES = i64(1) << 20;

// A flattened data leaf that an address result may point into, and the data
// pair it was flattened from.
struct BridgePin {
    NodeRef source;
    NodeRef flat;
};

// The pins, found by the node of their pair, which each pin holds: the
// address cannot name another pair while the pin lives. Pins whose pair
// nothing else holds are dropped once the pins have doubled (in number or
// in flattened bytes) since the last sweep, so a program that drops its data
// pairs keeps a bounded number of copies. Released when the process ends
// normally.
struct BridgePins {
    std::unordered_multimap<const Node*, BridgePin> by_source;
    i64 bytes = 0;
    size_t sweep_count = BRIDGE_PIN_SWEEP_COUNT;
    i64 sweep_bytes = BRIDGE_PIN_SWEEP_BYTES;
};

BridgePins& bridge_pins() {
    static BridgePins pins;
    return pins;
}

bool bridge_same_text(const Node* a, const Node* b) {
    i64 n = leaf_node_byte_length(a);
    return n == leaf_node_byte_length(b) && std::memcmp(leaf_bytes(a), leaf_bytes(b), size_t(n)) == 0;
}

// The pinned copy of source whose text is that of flat, or null.
const Node* bridge_pin_find(const Node* source, const Node* flat) {
    auto [first, last] = bridge_pins().by_source.equal_range(source);
    for (auto it = first; it != last; ++it)
        if (it->second.flat.node == flat || bridge_same_text(it->second.flat.node, flat)) return it->second.flat.node;
    return nullptr;
}

// Drops the pins of every pair that only the pins hold (one reference per
// pin of it), then lets the pins double again before the next sweep.
void bridge_pin_sweep() {
    BridgePins& pins = bridge_pins();
    auto& table = pins.by_source;
    for (auto it = table.begin(); it != table.end();) {
        auto last = table.equal_range(it->first).second;
        u64 held = u64(std::distance(it, last));
        if (node_refcount(it->first) != held) {
            it = last;
            continue;
        }
        while (it != last) {
            pins.bytes -= leaf_node_byte_length(it->second.flat.node);
            it = table.erase(it);
        }
    }
    pins.sweep_count = std::max(BRIDGE_PIN_SWEEP_COUNT, 2 * table.size());
    pins.sweep_bytes = std::max(BRIDGE_PIN_SWEEP_BYTES, 2 * pins.bytes);
}

}  // namespace

// The bytes of a text argument from its C address on; -1 for an integer.
static i64 bridge_text_length(const NodeRef& arg, const Node* flat) {
    if (flat) return leaf_node_byte_length(flat);  // a data pair, flattened
    switch (value_kind(noderef_copy(arg))) {
        case VALUE_KIND_POST: {
            i64 length = 0;
            post_node_payload(arg.node, &length);
            return length;
        }
        case VALUE_KIND_ZITS:
            return leaf_node_byte_length(arg.node);
        default:
            return -1;
    }
}

// A data pair flattened into call.kept[k] whose pinned copy has the same
// text: the call uses that copy, so that addresses into the pair stay in one
// copy however often it is searched or parsed.
static void bridge_reuse_pinned(BridgeCall& call, int k) {
    const Node* pinned = bridge_pin_find(call.arg[k], call.kept[k]);
    if (!pinned) return;
    node_retain(const_cast<Node*>(pinned));
    node_release(call.kept[k]);
    call.kept[k] = const_cast<Node*>(pinned);
    call.word[k] = u64(reinterpret_cast<uintptr_t>(leaf_bytes(pinned)));
}

// Argument k's C value; its test has passed.
static void bridge_convert(BridgeCall& call, char cls, int k) {
    NodeRef arg = noderef_wrap(call.arg[k]);
    switch (cls) {
        case BRIDGE_INTEGER:
        case BRIDGE_NATURAL:
            call.word[k] = u64(integer_to_i64(noderef_copy(arg)));
            break;
        case BRIDGE_TEXT: {
            NodeRef flat = nullptr;
            call.word[k] = value_to_c_argument(noderef_copy(arg), flat);
            call.kept[k] = flat.node;
            flat.node = nullptr;
            if (call.kept[k]) bridge_reuse_pinned(call, k);
            call.text_length[k] = bridge_text_length(arg, call.kept[k]);
            break;
        }
        case BRIDGE_REAL:
            term_require_real(noderef_copy(arg));
            call.real[k] = real_leaf_value(arg);
            break;
        case BRIDGE_NUMBER:
            call.word[k] = integer_to_u64(noderef_copy(arg));
            break;
    }
}

// The class test of a small integer held unboxed: it is an integer, a
// text (an address) and a number, and a natural when not negative.
static bool bridge_test_small(char cls, i64 v) {
    return cls == BRIDGE_INTEGER || cls == BRIDGE_TEXT || cls == BRIDGE_NUMBER || (cls == BRIDGE_NATURAL && v >= 0);
}

// Its C value: the value, or for a number its magnitude.
static u64 bridge_convert_small(char cls, i64 v) { return cls == BRIDGE_NUMBER && v < 0 ? 0 - u64(v) : u64(v); }

BridgeCall::~BridgeCall() {
    for (int k = 0; k < count; ++k) node_release(kept[k]);
}

bool bridge_take(BridgeCall& call, BuiltinCall& args, const char* classes) {
    int n = int(std::strlen(classes));
    VORN_ASSERT(n <= BRIDGE_MAX_ARGS);
    call.args = &args;
    call.count = n;
    i64 small[BRIDGE_MAX_ARGS];
    for (int k = 0; k < n; ++k) {
        call.text_length[k] = -1;
        call.kept[k] = nullptr;
        call.arg[k] = const_cast<Node*>(call_peek(args, k, n, &small[k]));
    }
    for (int k = 0; k < n; ++k)
        if (call.arg[k] ? !bridge_test(classes[k], noderef_wrap(call.arg[k])) : !bridge_test_small(classes[k], small[k]))
            return false;
    for (int k = 0; k < n; ++k) {
        if (call.arg[k])
            bridge_convert(call, classes[k], k);
        else
            call.word[k] = bridge_convert_small(classes[k], small[k]);
    }
    return true;
}

// The first page, below which no host maps anything.
static constexpr u64 BRIDGE_FIRST_PAGE_BYTES = 4096;
// The lowest address when the host will not say: Linux's default.
static constexpr u64 BRIDGE_DEFAULT_LOWEST_ADDRESS = 65536;

// vm.mmap_min_addr as the host reports it; BRIDGE_DEFAULT_LOWEST_ADDRESS
// when it cannot be read. Keeps errno.
static u64 bridge_read_lowest_address() {
    ErrnoGuard keep;
    unsigned long long value = BRIDGE_DEFAULT_LOWEST_ADDRESS;
    if (std::FILE* file = std::fopen("/proc/sys/vm/mmap_min_addr", "r")) {
        if (std::fscanf(file, "%llu", &value) != 1) value = BRIDGE_DEFAULT_LOWEST_ADDRESS;
        std::fclose(file);
    }
    return std::max<u64>(value, BRIDGE_FIRST_PAGE_BYTES);
}

u64 bridge_lowest_address() {
    static const u64 lowest = bridge_read_lowest_address();
    return lowest;
}

bool bridge_stray_address(const BridgeCall& call, int k) {
    if (!bridge_is_stray(call.word[k])) return false;
    errno = EFAULT;
    return true;
}

bool bridge_text_holds(const BridgeCall& call, int k, u64 count) {
    i64 length = call.text_length[k];
    if (length < 0 || count <= u64(length)) return true;
    errno = EINVAL;
    return false;
}

void bridge_pin_text(BridgeCall& call, int k) {
    NodeRef flat(call.kept[k]);
    call.kept[k] = nullptr;
    if (!flat.node || bridge_pin_find(call.arg[k], flat.node) == flat.node) return;
    BridgePins& pins = bridge_pins();
    if (pins.by_source.size() >= pins.sweep_count || pins.bytes >= pins.sweep_bytes) bridge_pin_sweep();
    pins.bytes += leaf_node_byte_length(flat.node);
    pins.by_source.emplace(call.arg[k], BridgePin{noderef_wrap(call.arg[k]), std::move(flat)});
}

i64 bridge_pinned_count() { return i64(bridge_pins().by_source.size()); }

NodeRef bridge_error() { return noderef_from_cstr("Z"); }

NodeRef bridge_unit() { return noderef_from_cstr("I"); }

NodeRef bridge_truth(bool value) { return noderef_from_cstr(value ? "K" : "H"); }

NodeRef bridge_signed(const BuiltinCall& args, i64 value) { return call_integer(args, value); }

NodeRef bridge_unsigned(const BuiltinCall& args, u64 value) {
    return value <= u64(CALL_SMALL_LIMIT) ? call_integer(args, i64(value)) : integer_make_leaf_u64(value);
}

// The builtin's own results for a call that bridge_take has not seen: a
// leaf each.
static const BuiltinCall& bridge_caller(const BridgeCall& call) {
    static const BuiltinCall NO_CALLER{};
    return call.args ? *call.args : NO_CALLER;
}

NodeRef bridge_signed(const BridgeCall& call, i64 value) { return bridge_signed(bridge_caller(call), value); }

NodeRef bridge_unsigned(const BridgeCall& call, u64 value) { return bridge_unsigned(bridge_caller(call), value); }

NodeRef bridge_address(const BridgeCall& call, const void* p) { return bridge_address(bridge_caller(call), p); }

NodeRef bridge_address(const BuiltinCall& args, const void* p) {
    return bridge_unsigned(args, u64(reinterpret_cast<uintptr_t>(p)));
}

NodeRef bridge_real(double value) { return real_make_leaf(value); }
