// The compiled evaluator's machine: runs the code of compile.cpp on a stack
// of its own (never the C stack), applies heads found at run time by what
// they are, and hands the term machine what code cannot do exactly. The
// term machine, in turn, runs a compiled function's code when it contracts
// a call of it with values (MachineHook), so one handoff does not keep the
// rest of a recursion on the machine.
#include <sys/mman.h>
#include <unistd.h>
#ifdef VORN_SANITIZED
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "access.h"
#include "arithmetic.h"
#include "binders.h"
#include "compile.h"
#include "comparisons.h"
#include "compiled.h"
#include "ends.h"
#include "errno_guard.h"
#include "globals.h"
#include "heads.h"
#include "fail.h"
#include "integer.h"
#include "real.h"
#include "stack.h"
#include "registry.h"
#include "tables.h"
#include "tag.h"
#include "views.h"

namespace {

Node* closure_term(Run& run, Closure* c);

// A closure's term as a node handle, taking over the closure's reference.
[[gnu::noinline]] NodeRef closure_box(Run& run, Value v) {
    NodeRef term = noderef_wrap(closure_term(run, value_closure(v)));
    value_release(v);
    return term;
}

// A small integer boxed as its digit leaf.
[[gnu::noinline]] Node* small_box(i64 number) {
    Node* leaf = integer_small_leaf_kept(number);  // read again without a parse wherever it is stored
    node_set_arity(leaf, 1);  // the tag of every digit leaf, set now: it is sure to be read
    return leaf;
}

// The same, the leaf boxed before for the same integer when the run keeps
// it (see Run::boxes).
[[gnu::noinline]] Node* small_box_again(Run& run, i64 number) {
    size_t slot = size_t(number) & (Run::BOXES - 1);
    Node*& kept = run.boxes[slot];
    if (kept == nullptr || run.box_numbers[slot] != number) {
        node_release(kept);
        kept = small_box(number);
        run.box_numbers[slot] = number;
    }
    node_retain(kept);
    return kept;
}

// The value as a node handle, taking over its reference: a small integer
// boxed as its digit leaf, a closure as its term.
[[gnu::always_inline]] inline NodeRef value_box(Run& run, Value v) {
    if ((v.bits & 3) == 0) return NodeRef(reinterpret_cast<Node*>(v.bits));
    if ((v.bits & 3) == 2) return closure_box(run, v);
    return NodeRef(small_box_again(run, value_number(v)));
}

[[gnu::always_inline]] inline Node* value_box_raw(Run& run, Value v) {
    NodeRef r = value_box(run, v);
    Node* n = r.node;
    r.node = nullptr;
    return n;
}

// The values boxed for one term, each taken over: an integer the term
// holds in several places is one leaf in all of them, as substitution puts
// one leaf wherever its letter stood. Unless fresh, a new one is the leaf
// boxed before for the same integer when the run keeps it (see Run::boxes).
class TermBoxes {
public:
    TermBoxes(Run& run, bool fresh) : run_(run), fresh_(fresh) {}
    Node* box(Value v) {
        if (!(v.bits & 1)) return value_box_raw(run_, v);
        i64 number = value_number(v);
        for (int i = 0; i < count_; ++i)
            if (numbers_[i] == number) {
                node_retain(leaves_[i]);
                return leaves_[i];
            }
        Node* leaf = fresh_ ? small_box(number) : small_box_again(run_, number);
        if (count_ < KEPT) {
            numbers_[count_] = number;
            leaves_[count_++] = leaf;  // borrowed: the term holds it
        }
        return leaf;
    }

private:
    static constexpr int KEPT = 8;
    Run& run_;
    bool fresh_;
    int count_ = 0;
    i64 numbers_[KEPT];
    Node* leaves_[KEPT];
};

// A partial application's term: the name's spine over its values, taken
// from the record when move, else copied.
NodeRef partial_spine(Run& run, Closure* d, bool move) {
    TermBoxes boxes(run, false);
    NodeRef spine = noderef_wrap(d->head);
    for (uint32_t i = 0; i < d->count; ++i) {
        Value v = move ? d->values[i] : value_copy(d->values[i]);
        spine = node_make_tagged_app(std::move(spine), NodeRef(boxes.box(v)));
    }
    return spine;
}

// A closure's term: its site's lambda with its values for its letters,
// taken from the record when move, else copied.
NodeRef closure_instance(Run& run, Closure* d, bool move) {
    TermBoxes boxes(run, false);
    u8 letters[26];
    Node* args[26];
    for (uint32_t i = 0; i < d->count; ++i) {
        letters[i] = d->site->param_letters[i];
        args[i] = boxes.box(move ? d->values[i] : value_copy(d->values[i]));
    }
    NodeRef term = instantiate(noderef_wrap(d->site->term), letters, args, int(d->count), run.scratch);
    for (uint32_t i = 0; i < d->count; ++i) node_release(args[i]);
    return term;
}

// The term of a record (borrowed from it): made once, from its values,
// which it then holds in their place; without recursion however deep
// records nest in its values. A record inside that nothing else holds
// gives its values to its term, the term takes its place in the record
// that held it, and its memory goes to the pairs made next: a chain of
// records turns into its term link by link, the two never both whole.
Node* closure_term(Run& run, Closure* c) {
    if (c->boxed) return value_node(c->values[0]);
    Value root = value_of_closure(c);
    // Where each record to make is held, the innermost last: root, or a
    // value of the record below it.
    std::vector<Value*> pending{&root};
    while (!pending.empty()) {
        Value* place = pending.back();
        Closure* d = value_closure(*place);
        bool ready = true;
        for (uint32_t i = 0; !d->boxed && i < d->count; ++i)
            if (Closure* inner = value_closure(d->values[i]); inner != nullptr && !inner->boxed) {
                pending.push_back(&d->values[i]);
                ready = false;
            }
        if (!ready) continue;
        pending.pop_back();
        if (d->boxed) continue;
        bool alone = place != &root && d->refs == 1;
        NodeRef term = closure_head(d) != nullptr ? partial_spine(run, d, alone) : closure_instance(run, d, alone);
        if (alone) {
            *place = value_from_node(std::move(term));
            closure_free(d, true);
            continue;
        }
        for (uint32_t i = 0; i < d->count; ++i) value_release(d->values[i]);
        d->values[0] = value_from_node(std::move(term));
        d->boxed = 1;
    }
    return value_node(c->values[0]);
}

// A local the code reads must hold a value: under the sanitizers a read of
// one moved out or never set stops the run.
inline Value checked(Value v) {
#ifdef VORN_SANITIZED
    VORN_ASSERT(v.bits != UNSET_LOCAL.bits);
#endif
    return v;
}

// Whether a comparison of a and b is same or diff of a small integer and
// a longer integer leaf: numbers that differ.
bool long_beside_small(Arith kind, Value a, Value b) {
    if (kind != Arith::SAME && kind != Arith::DIFF) return false;
    Node* n = (a.bits & 1) ? value_node(b) : (b.bits & 1) ? value_node(a) : nullptr;
    return n != nullptr && compare_long_integer_leaf(n);
}

// A small integer boxed in a leaf that keeps its value (a number code
// boxed, read back from a list, say): a test of bytes, no parse, no call.
[[gnu::always_inline]] inline bool kept_leaf(Value v, i64* out) {
    Node* n = value_node(v);
    return n != nullptr && node_is_leaf(n) && integer_kept_value(n, out);
}

// A small integer held unboxed, or in a leaf that keeps it: no parse.
[[gnu::always_inline]] inline bool small_or_kept(Value v, i64* out) {
    if ((v.bits & 1) && v.bits != UNSET_LOCAL.bits) {
        *out = value_number(v);
        return true;
    }
    return kept_leaf(v, out);
}

bool small_of(Value v, i64* out) {
    if (v.bits & 1) {
        *out = value_number(v);
        return true;
    }
    Node* n = value_node(v);
    return n != nullptr && arith_small_integer(n, out);
}

// over's and cent's short ways: division rounding toward minus infinity,
// and the remainder of the magnitudes, counted back from the divisor's
// when the signs differ.
[[gnu::noinline]] bool arith_small_division(Arith kind, i64 a, i64 b, i64* out) {
    if (b == 0) return false;
    if (kind == Arith::OVER) {
        i64 q = a / b;
        if (a % b != 0 && (a < 0) != (b < 0)) --q;
        *out = q;
        return true;
    }
    i64 m = b < 0 ? -b : b;
    i64 r = (a < 0 ? -a : a) % m;
    if (r != 0 && (a < 0) != (b < 0)) r = m - r;
    *out = r;
    return true;
}

// Small integers a and b: true with the result when the builtin would
// take its short way; the truth of a comparison as 1 or 0.
[[gnu::always_inline]] inline bool arith_small(Arith kind, i64 a, i64 b, i64* out) {
    switch (kind) {
    case Arith::PLUS: *out = a + b; return true;
    case Arith::DASH: *out = a - b; return true;
    case Arith::MULT: return !__builtin_mul_overflow(a, b, out);
    case Arith::OVER:
    case Arith::CENT: return arith_small_division(kind, a, b, out);
    case Arith::LESS: *out = a < b; return true;
    case Arith::GTEQ: *out = a >= b; return true;
    case Arith::SAME: *out = a == b; return true;
    case Arith::DIFF: *out = a != b; return true;
    case Arith::BUCK: *out = a >= 0; return true;
    }
    return false;
}

// The loop's jump: the label of an instruction by its op and its kind,
// read together as one 16-bit word, the op its low byte: the jump table
// has a row of OP_ROW labels per arithmetic kind (see Executor::loop).
constexpr size_t OP_ROW = 256;
static_assert(offsetof(Instr, kind) == offsetof(Instr, op) + 1 && sizeof(Op) == 1 && sizeof(Arith) == 1);
[[gnu::always_inline]] inline size_t instr_label(const Instr* in) {
    uint16_t word;
    std::memcpy(&word, &in->op, sizeof word);  // the host is little-endian
    return word;
}

// The first text byte of a value that is a leaf, which tells a real (a
// blank, whatever else the leaf holds: see value_kind) and a digit leaf;
// 0 for a small integer held unboxed, a closure and a pair.
[[gnu::always_inline]] inline u8 value_lead(Value v) {
    Node* n = value_node(v);
    return n != nullptr && node_is_leaf(n) ? leaf_head(n)[0] : 0;
}

// Operand v (its lead byte lead) on the builtins' real path, read as the
// frame converts it: a real's double, read in place; with integers, a
// small integer held unboxed, rounded to the nearest double as the decimal
// conversion the builtins take rounds it. False for anything else (a numb
// or a longer integer among them), which is the builtin's.
[[gnu::always_inline]] inline bool real_operand(Value v, u8 lead, bool integers, double* out) {
    if (lead == ' ') {
        std::memcpy(out, leaf_head(value_node(v)) + 1, sizeof *out);
        return true;
    }
    if (!integers || !(v.bits & 1) || v.bits == UNSET_LOCAL.bits) return false;
    *out = double(value_number(v));
    return true;
}

// The real operation of arithmetic kind K, as its builtin computes it on
// two doubles (the same expression, so the same rounding and infinities);
// a comparison's truth as 1 or 0. False for a NaN result, left to the
// builtin: which of two NaNs a sum or product carries depends on the order
// the compiler gave the operands, here and in the builtin alike. False
// for BUCK, whose builtin reads a real its own way.
template <Arith K>
[[gnu::always_inline]] inline bool real_arith(double a, double b, double* out) {
    if constexpr (K == Arith::PLUS) *out = a + b;
    else if constexpr (K == Arith::DASH) *out = a - b;
    else if constexpr (K == Arith::MULT) *out = a * b;
    else if constexpr (K == Arith::OVER) *out = a / b;
    else if constexpr (K == Arith::CENT) *out = std::fmod(a, b);
    else if constexpr (K == Arith::LESS) *out = a < b;
    else if constexpr (K == Arith::GTEQ) *out = a >= b;
    else if constexpr (K == Arith::SAME) *out = a == b;
    else if constexpr (K == Arith::DIFF) *out = a != b;
    else return false;
    return *out == *out;
}

// A stack of plain words (values, frames) in pages of its own, grown by
// remapping them, so that a deep recursion's stack moves without being
// copied and leaves no old block behind. A push is one store and a test.
// It grows within the bound on the run's stacks (stack_growth_granted),
// where each entry past the first FREE counts CHARGE bytes (see
// STACK_LEVEL_BYTES for what each stack counts); one that counts nothing
// grows until the host refuses it.
//
// The pages a deep recursion touched can be given back once it has
// returned, so that the values it returns (a list built on the way back,
// say) take their place: writes go no higher than limit_, which the slow
// path raises a step at a time, so no page above it was touched since pages
// were last given back. Sanitized builds give back everything above the top
// whenever asked, and poison it until a push asks for it again, so that a
// read above the top is caught.
template <class T, size_t CHARGE, size_t FREE = 0>
class GrowStack {
public:
    GrowStack() : capacity_(INITIAL) {
        ErrnoGuard keep;
        void* p = mmap(nullptr, INITIAL * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) fail_out_of_memory(INITIAL * sizeof(T));
        data_ = static_cast<T*>(p);
        top_ = data_;
        limit_ = data_ + INITIAL;
        if (CHARGE != 0) stack_held(0, charged(counted_));
        watch(true);
        usable(INITIAL, capacity_, false);
    }
    ~GrowStack() {
        watch(false);
        usable(0, capacity_, true);
        munmap(data_, capacity_ * sizeof(T));
        if (CHARGE != 0) stack_held(charged(counted_), 0);
    }
    GrowStack(const GrowStack&) = delete;
    GrowStack& operator=(const GrowStack&) = delete;

    [[gnu::always_inline]] void push_back(T v) {
        if (top_ == limit_) grow(1);
        *top_++ = v;
    }
    void pop_back() { --top_; }
    T& back() { return top_[-1]; }
    size_t size() const { return size_t(top_ - data_); }
    bool empty() const { return top_ == data_; }
    // Only ever shrinks: the entries past n are gone (already released).
    void resize(size_t n) { top_ = data_ + n; }
    // Makes room for k more entries above the top, left for the caller to
    // write.
    [[gnu::always_inline]] void open(size_t k) {
        if (size_t(limit_ - top_) < k) grow(k);
        top_ += k;
    }
    // Makes room for k more entries above the top, each fill.
    [[gnu::always_inline]] void extend(size_t k, T fill) {
        if (size_t(limit_ - top_) < k) grow(k);
        for (size_t i = 0; i < k; ++i) top_[i] = fill;
        top_ += k;
    }
    T& operator[](size_t i) { return data_[i]; }

    // The room counted above the top no longer counts: the next push asks
    // for room again. Near the bound, another stack sharing it (the levels
    // and cells the executor counts ahead) takes what this one held ahead
    // and did not use, so that it is not that much short of the bound.
    [[gnu::noinline, gnu::cold]] void trim() {
        size_t size = this->size(), limit = size_t(limit_ - data_);
        usable(size, limit, false);
        count(size);
        limit_ = top_;
    }

    // The whole pages above the top (with KEEP entries kept above it) go
    // back to the system, when they are more than KEEP entries' worth; they
    // read as zeros if touched again.
    [[gnu::noinline, gnu::cold]] void give_back() {
        size_t size = this->size(), limit = size_t(limit_ - data_);
        if (limit - size <= 2 * KEEP && !SANITIZED) return;
        ErrnoGuard keep;
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        uintptr_t from = (reinterpret_cast<uintptr_t>(data_ + size + KEEP) + page - 1) & ~(page - 1);
        uintptr_t to = reinterpret_cast<uintptr_t>(data_ + limit) & ~(page - 1);
        if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        limit_ = data_ + size + KEEP;
        usable(size + KEEP, limit, false);
        count(size + KEEP);
    }

private:
    static constexpr size_t INITIAL = 1024;
#ifdef VORN_SANITIZED
    // Everything above the top goes back whenever the node store asks.
    static constexpr bool SANITIZED = true;
    static constexpr size_t KEEP = 0;
#else
    static constexpr bool SANITIZED = false;
    // Entries kept above the top when pages are given back.
    static constexpr size_t KEEP = (size_t(1) << 20) / sizeof(T);
#endif

    // The bytes entries count against the bound.
    static size_t charged(size_t entries) { return entries > FREE ? (entries - FREE) * CHARGE : 0; }

    // Counts the stack as holding entries up to limit, the most it may have
    // touched: the mapping past it (grown by doubling) holds no memory yet,
    // so a deep stack counts what it holds, and not up to twice that, beside
    // the cells made ahead that share the bound with it.
    void count(size_t limit) {
        if (CHARGE != 0) stack_held(charged(counted_), charged(limit));
        counted_ = limit;
    }

    [[gnu::noinline, gnu::cold]] void grow(size_t k) {
        size_t size_ = size(), old = size_t(limit_ - data_);
        size_t limit = size_ + k + std::max(KEEP, INITIAL);
        bool moved = size_ + k > capacity_;
        ErrnoGuard keep;
        size_t larger = capacity_;
        while (larger < size_ + k) larger *= 2;
        if (CHARGE != 0) {  // the mapping and the limit within what the bound leaves
            size_t room = FREE + stack_growth_shared(charged(counted_), charged(size_ + k), charged(std::max(larger, limit))) / CHARGE;
            larger = std::min(larger, room);
            limit = std::min(limit, room);
        }
        if (moved) {
            watch(false);
            usable(0, capacity_, true);
            void* p = mremap(data_, capacity_ * sizeof(T), larger * sizeof(T), MREMAP_MAYMOVE);
            if (p == MAP_FAILED) fail_out_of_memory(larger * sizeof(T));
            data_ = static_cast<T*>(p);
            top_ = data_ + size_;
            capacity_ = larger;
            watch(true);
        }
        limit = std::min(capacity_, limit);
        count(limit);
        limit_ = data_ + limit;
        if (moved)
            usable(limit, capacity_, false);
        else
            usable(old, limit, true);
        if (limit > old) node_heap_trim((limit - old) * sizeof(T));
    }

    // LeakSanitizer looks for references on the heap and on threads'
    // stacks only: these pages are named to it, so that the nodes a run
    // holds when the program ends through exit do not count as leaked.
    void watch([[maybe_unused]] bool on) {
#ifdef VORN_SANITIZED
        if (on)
            __lsan_register_root_region(data_, capacity_ * sizeof(T));
        else
            __lsan_unregister_root_region(data_, capacity_ * sizeof(T));
#endif
    }

    // Tells AddressSanitizer whether entries from..to may be read or
    // written: nothing at or above limit_ may.
    void usable([[maybe_unused]] size_t from, [[maybe_unused]] size_t to, [[maybe_unused]] bool yes) {
#ifdef VORN_SANITIZED
        if (from >= to) return;
        if (yes)
            ASAN_UNPOISON_MEMORY_REGION(data_ + from, (to - from) * sizeof(T));
        else
            ASAN_POISON_MEMORY_REGION(data_ + from, (to - from) * sizeof(T));
#endif
    }

    // The top and the limit are pointers, never integers, so that the
    // compiler knows no entry stored aliases them.
    T* data_;
    T* top_;
    T* limit_;  // no entry at or above it was written since pages were last given back
    size_t capacity_;
    size_t counted_ = INITIAL;  // the entries the bound counts (count)
};

struct Frame {
    const Code* code;
    uint32_t pc;  // with FOLDED and where its holes were while it is folded
    uint32_t base;
};

// A deep recursion keeps no holes: once the stack has grown by FOLD_DEPTH
// values, the frames that wait for a call made since are folded: the
// locals among the first FOLD_SLOTS of each that its code leaves unset
// where it waits (Instr::unset) are taken out and the values above moved
// down, and the frame's pc holds FOLDED and a mask of where the holes were,
// above its PC_BITS. do_return puts them back, unset, before the frame runs
// on, unless what it runs then touches no local (quiet): its stack just
// starts lower. A frame whose holes would come back is folded only where
// that pays (see fold_holes). Only frames waiting at the loop's level are
// folded: what the C++ code holds across a call never moves.
constexpr uint32_t FOLDED = uint32_t(1) << 31;
constexpr uint32_t FOLDED_SHIFT = 20;
constexpr uint32_t PC_BITS = (uint32_t(1) << FOLDED_SHIFT) - 1;
constexpr size_t FOLD_DEPTH = 4096;

// The holes a mask of FOLD_SLOTS bits stands for.
constexpr std::array<u8, size_t(1) << FOLD_SLOTS> HOLE_COUNTS = [] {
    std::array<u8, size_t(1) << FOLD_SLOTS> counts{};
    for (size_t m = 1; m < counts.size(); ++m) counts[m] = u8(counts[m >> 1] + (m & 1));
    return counts;
}();

// What a head found at run time is, for applying it.
struct HeadView {
    enum Kind : u8 { TRUE, FALSE, IDENTITY, ERROR, CONSTANT, CELL, PAIR, WRAPPED, CALLABLE, LAZY, OTHER } kind = OTHER;
    int remaining = 0;  // CALLABLE, LAZY: the arguments it still takes
    Node* a = nullptr;  // CONSTANT: y of (K y); CELL, PAIR: the fields; WRAPPED: v of ((B I) v)
    Node* b = nullptr;
    // CALLABLE: what a call runs, a builtin or global function (maybe
    // partly applied: head_leaf, stored) or a lambda (closure when code
    // made it).
    const BuiltinEntry* builtin = nullptr;
    Function* function = nullptr;
    bool lambda = false;
    Closure* closure = nullptr;  // a lambda made by code
    Node* head_leaf = nullptr;  // the leaf of a builtin or global, partial or not
    int stored = 0;             // arguments a partial application holds
};

// How deep calls of compiled code from the machine may nest on the C stack;
// past it the machine instantiates the function itself.
constexpr int MAX_HOOK_NESTING = 64;
// Nor where less C stack than this is left (a run's stack may be small
// under a memory limit).
constexpr size_t HOOK_STACK_RESERVE = size_t(512) << 10;

struct Outcome {
    NodeRef value;
    bool aborted;
};

class Executor final : public MachineHook {
    // What a name's leaf calls (see leaf_meaning).
    struct LeafSlot {
        const Node* leaf = nullptr;
        char text[24] = {};
        const BuiltinEntry* builtin = nullptr;
        Function* function = nullptr;
    };

public:
    explicit Executor(Run& run)
        : run_(run), session_(this), reclaim_was_(node_heap_reclaim_set({give_back_stacks, this})) {}
    ~Executor() {
        node_heap_reclaim_set(reclaim_was_);
        for (size_t i = 0; i < values_.size(); ++i) value_release(values_[i]);
        stack_held(chain_held_, 0);
    }

    // The value of f on the arguments (taken over).
    NodeRef run_function(Function& f, std::vector<Value>& args) {
        for (Value a : args) values_.push_back(a);
        args.clear();
        return execute(f, uint32_t(values_.size())).value;
    }

    bool call_global(const Node* head, Node* definition, Node* const* args, int n, bool waiting,
                     Contractum* out) override {
        if (nesting_ >= MAX_HOOK_NESTING || stack_room() < HOOK_STACK_RESERVE) return false;
        Function& f = compile_global(run_, definition, const_cast<Node*>(head));
        if (f.arity != n || !compile_function(run_, f)) return false;
        if (waiting && !core_settled(run_, f)) return false;
        for (int i = 0; i < n; ++i) {
            node_retain(args[i]);
            values_.push_back(value_of_node(args[i]));
        }
        ++nesting_;
        Outcome r = execute(f, uint32_t(n));
        --nesting_;
        *out = Contractum{std::move(r.value), r.aborted};
        return true;
    }

    u64 handoffs = 0;
    u64 by_design = 0;  // among them, those the language's rules put on the machine

private:
    NodeRef box(Value v) { return value_box(run_, v); }
    Node* box_raw(Value v) { return value_box_raw(run_, v); }

    // Runs f on the n values on top of the stack until its frame returns.
    Outcome execute(Function& f, uint32_t n) {
        size_t saved = stop_, folded = folded_, ahead = ahead_stop_;
        stop_ = frames_.size();
        ahead_stop_ = chain_bytes_;
        enter(f.code, uint32_t(values_.size() - n));
        Outcome r = loop();
        stop_ = saved;
        folded_ = folded;
        ahead_stop_ = ahead;
        return r;
    }

    [[gnu::always_inline]] void enter(const Code& code, uint32_t base) {
        values_.extend(code.locals - code.params, UNSET_LOCAL);
        frames_.push_back(Frame{&code, 0, base});
    }

    Value pop() {
        Value v = values_.back();
        values_.pop_back();
        return v;
    }

    Value& slot(uint32_t base, uint32_t i) { return values_[base + i]; }

    [[gnu::always_inline]] Value take(uint32_t base, uint32_t i) {
        Value v = values_[base + i];
        values_[base + i] = UNSET_LOCAL;
        return v;
    }

    [[gnu::always_inline]] void drop(uint32_t base, uint32_t i) { value_release(take(base, i)); }

    // An operand's value: popped from the stack (owning its reference), or
    // read from a local or the code (borrowed).
    [[gnu::always_inline]] Value peek(const Operand& o, uint32_t base) {
        switch (o.source) {
        case Source::STACK: return pop();
        case Source::LOCAL:
        case Source::MOVED: return checked(values_[base + o.slot]);
        case Source::NUMBER: break;
        }
        return value_small(o.number);
    }

    // Done with a value from peek.
    [[gnu::always_inline]] void done(const Operand& o, Value v, uint32_t base) {
        if (o.source == Source::STACK) value_release(v);
        if (o.source == Source::MOVED) drop(base, o.slot);
    }

    // A value from peek with a reference of its own.
    [[gnu::always_inline]] Value own(const Operand& o, Value v, uint32_t base) {
        if (o.source == Source::STACK) return v;
        if (o.source == Source::MOVED) return take(base, o.slot);
        return value_copy(v);
    }

    // Drops the values and frames of the innermost execution: the run ends
    // with v.
    Outcome abort_run(NodeRef v) {
        chains_drop(stop_);
        ahead_discharge(chain_bytes_ - ahead_stop_);  // the levels of its frames (levels_charge)
        uint32_t base = frames_[stop_].base;
        for (size_t i = base; i < values_.size(); ++i) value_release(values_[i]);
        values_.resize(base);
        frames_.resize(stop_);
        return Outcome{std::move(v), true};
    }

    // Pushes the machine's value of term; false after an abort, with *final
    // the run's value.
    [[gnu::noinline]] bool push_reduced(NodeRef term, Outcome* final) {
        return hand_over(std::move(term), false, final) != Step::ABORTED;
    }

    // push_reduced of a term that the language's rules put on the machine
    // (see CompileCounts::by_design).
    [[gnu::noinline]] bool push_reduced_by_design(NodeRef term, Outcome* final) {
        ++by_design;
        return push_reduced(std::move(term), final);
    }

    // The value of term by the term machine; false after an abort, with
    // *result then the run's value.
    bool reduce(NodeRef term, NodeRef* result) {
        ++handoffs;
        if (node_is_value(term.node)) {
            *result = std::move(term);
            return true;
        }
        bool aborted = false;
        *result = session_.evaluate(std::move(term), aborted);
        return !aborted;
    }

    // Template i of the code of the frame on top.
    const Template& template_of(uint32_t i) { return frames_.back().code->templates[i]; }

    // The template's term with the locals' values, and the value given for
    // its letter without a slot, or applied to its arms.
    [[gnu::noinline]] NodeRef instantiate_template(const Template& tpl, uint32_t base, Value given = UNSET_LOCAL) {
        int k = int(tpl.letters.size());
        if (k == 0 && tpl.arms.empty()) return noderef_wrap(tpl.term);
        Node* args[26];
        TermBoxes boxes(run_, false);
        for (int i = 0; i < k; ++i) {
            uint32_t s = tpl.slots[i];
            if (s != NO_SLOT && (s & FRESH_SLOT))
                args[i] = value_node(value_from_node(core_copy_made(run_, tpl.fresh[s & ~FRESH_SLOT])));
            else
                args[i] = boxes.box(value_copy(checked(s == NO_SLOT ? given : values_[base + s])));
        }
        NodeRef r = tpl.arms.empty() ? instantiate(noderef_wrap(tpl.term), tpl.letters.data(), args, k, run_.scratch)
                                     : applied_to_arms(tpl, boxes.box(value_copy(given)), args);
        for (int i = 0; i < k; ++i) node_release(args[i]);
        return r;
    }

    // The value v (taken over) applied to the template's arms, each with
    // the values args for its letters: the term instantiation makes of
    // (v a b ...), the letter v replaced.
    NodeRef applied_to_arms(const Template& tpl, Node* v, Node* const* args) {
        NodeRef r(v);
        int k = int(tpl.letters.size());
        for (Node* arm : tpl.arms)
            r = node_make_tagged_app(std::move(r), instantiate(noderef_wrap(arm), tpl.letters.data(), args, k, run_.scratch));
        return r;
    }

    // 1 for the leaf K, 0 for H, -1 for anything else.
    static int truth_of(Value v) {
        Node* n = value_node(v);
        if (n == nullptr || !node_is_leaf(n) || node_tag(n) == TAG_DATA) return -1;
        const u8* text = leaf_head(n);
        if (text[1] != 0) return -1;
        return text[0] == 'K' ? 1 : text[0] == 'H' ? 0 : -1;
    }

    const BuiltinEntry* arith_entry(Arith kind) {
        const BuiltinEntry*& e = run_.arith_entries[int(kind)];
        if (e == nullptr) e = &builtin_registry().find(string_from_cstr(arith_name(kind)))->second;
        return e;
    }

    static const char* arith_name(Arith kind) {
        static const char* const NAMES[] = {"plus", "dash", "mult", "over", "cent", "less", "gteq", "same", "diff", "buck"};
        return NAMES[int(kind)];
    }

    // The test of a BRANCH on values other than two small integers: 1 for
    // K, 0 for H; BRANCH_APPLIED when the value was applied to the arms
    // (template c), its value pushed; BRANCH_STOPPED when the run ended,
    // *final its outcome. Takes what the operands hold.
    static constexpr int BRANCH_APPLIED = -1, BRANCH_STOPPED = -2;
    [[gnu::noinline]] int branch_values(const Instr& in, Value a, Value b, uint32_t base, Outcome* final) {
        if (long_beside_small(in.kind, a, b)) {  // a number against a longer one
            done(in.x, a, base);
            done(in.y, b, base);
            return in.kind == Arith::SAME ? 0 : 1;
        }
        Value ob = own(in.y, b, base), oa = own(in.x, a, base);
        NodeRef t = arith_builtin(in.kind, oa, ob);
        if (machine_result_aborts(t.node)) {
            *final = abort_run(abort_value(std::move(t)));
            return BRANCH_STOPPED;
        }
        int truth = truth_of(value_of_node(t.node));
        if (truth >= 0) return truth;
        // Neither truth: the value is applied to both arms.
        NodeRef term = instantiate_template(template_of(in.c), base, value_of_node(t.node));
        t = nullptr;
        return push_reduced_by_design(std::move(term), final) ? BRANCH_APPLIED : BRANCH_STOPPED;
    }

    // s/v and s-n on an array held alone, as a stack is pushed and popped:
    // grown or shrunk in place as the quick ways of over and dash do it,
    // without their call; v a small integer (boxed as they box it) or a
    // leaf that keeps one. False, a and b untouched, for anything else.
    bool stack_step(Arith kind, Value a, Value b) {
        Node* s = value_node(a);
        if (s == nullptr || !node_is_leaf(s) || leaf_head(s)[0] != 0x0A || node_refcount(s) != 1) return false;
        i64 n = 0;
        if (!small_or_kept(b, &n)) return false;
        Node* leaf = value_node(b);
        NodeRef stack(s), out(nullptr);
        bool done = kind == Arith::DASH ? dash_cray_alone(stack, n, &out)
                                        : over_cray_alone(stack, leaf != nullptr ? noderef_wrap(leaf)
                                                                                 : NodeRef(small_box_again(run_, n)),
                                                          &out);
        if (!done) {
            stack.node = nullptr;  // still a's
            return false;
        }
        value_release(b);
        values_.push_back(value_from_node(std::move(out)));
        return true;
    }

    // Whether operand o's value v is a real's leaf this step may write its
    // result into: its own reference (popped, or moved out of its local)
    // and no other, so that no program can tell the leaf from a new one.
    static bool real_leaf_free(const Operand& o, Value v) {
        Node* n = value_node(v);
        return (o.source == Source::STACK || o.source == Source::MOVED) && n != nullptr && node_refcount(n) == 1;
    }

    // Pushes the real r, the result of an instruction on the real operands
    // a and b (either a small integer beside a real), and is done with
    // them: r goes into the leaf of an operand that real_leaf_free allows,
    // else into a new leaf, as the builtin makes one.
    [[gnu::always_inline]] void push_real(double r, const Instr& in, Value a, Value b, uint32_t base) {
        Node* leaf;
        if (real_leaf_free(in.x, a)) {
            leaf = value_node(a);
            if (in.x.source == Source::MOVED) take(base, in.x.slot);
            done(in.y, b, base);
        } else if (real_leaf_free(in.y, b)) {
            leaf = value_node(b);
            if (in.y.source == Source::MOVED) take(base, in.y.slot);
            done(in.x, a, base);
        } else {
            leaf = value_node(value_from_node(real_make_leaf(r)));
            done(in.x, a, base);
            done(in.y, b, base);
        }
        std::memcpy(leaf_head(leaf) + 1, &r, sizeof r);
        values_.push_back(value_of_node(leaf));
    }

    // Two small integers or two reals (a real and a small integer, for
    // arithmetic), compared or computed as kind K's builtin would: 1 or 0
    // for a comparison's truth, with the operands done with and for
    // arithmetic its result pushed; -1, nothing done, where the builtin
    // must answer (a product past 64 bits, a zero divisor, other kinds).
    template <Arith K>
    [[gnu::always_inline]] int arith_step(const Instr& in, Value a, Value b, uint32_t base) {
        i64 x = value_number(a), y = value_number(b), r = 0;
        if (!(a.bits & b.bits & 1)) {
            u8 la = value_lead(a), lb = value_lead(b);
            if (la == ' ' || lb == ' ') {
                double p = 0, q = 0, d = 0;
                bool mixed = !is_comparison(K);  // a comparison tells kinds apart first
                if (!real_operand(a, la, mixed, &p) || !real_operand(b, lb, mixed, &q) || !real_arith<K>(p, q, &d))
                    return -1;
                if constexpr (K == Arith::SAME || K == Arith::DIFF)
                    if (a.bits == b.bits) d = K == Arith::SAME;  // one node: the same, NaN or not
                if constexpr (!is_comparison(K)) {
                    push_real(d, in, a, b, base);
                    return 1;
                }
                done(in.x, a, base);
                done(in.y, b, base);
                return d != 0;
            }
            bool digits = ((a.bits & 1) || unsigned(la) - '0' <= 9) && ((b.bits & 1) || unsigned(lb) - '0' <= 9);
            if (!digits) return -1;  // a text, an array, a function: the builtin's
            i64 leaf_x = 0, leaf_y = 0;  // read from digit leaves out of line, apart from x and y
            if (!small_of(a, &leaf_x) || !small_of(b, &leaf_y)) return -1;
            x = leaf_x;
            y = leaf_y;
        }
        if (!arith_small(K, x, y, &r)) return -1;
        done(in.x, a, base);
        done(in.y, b, base);
        if constexpr (is_comparison(K)) return int(r);
        if (fits_small(r))
            values_.push_back(value_small(r));
        else
            values_.push_back(value_from_node(integer_make_leaf(r)));
        return 1;
    }

    // ARITH_LN's way with kind K: a small integer in the local, held
    // unboxed or in a leaf that keeps it, with the code's: no source to
    // look at, no reference to count. True with the result pushed; false,
    // nothing done, for anything else.
    template <Arith K>
    [[gnu::always_inline]] bool arith_local_step(const Instr& in, uint32_t base) {
        if constexpr (is_comparison(K)) return false;
        Value& a = values_[base + in.x.slot];
        i64 x = 0, r = 0;
        if ((a.bits & 1) && a.bits != UNSET_LOCAL.bits) {
            if (!arith_small(K, value_number(a), in.y.number, &r) || !fits_small(r)) return false;
            if (in.x.source == Source::MOVED) a = UNSET_LOCAL;
        } else {
            if (!kept_leaf(a, &x) || !arith_small(K, x, in.y.number, &r) || !fits_small(r)) return false;
            if (in.x.source == Source::MOVED) drop(base, in.x.slot);
        }
        values_.push_back(value_small(r));
        return true;
    }

    // BRANCH_LN's test with kind K of a small integer in the local, held
    // unboxed or in a leaf that keeps it: 1 or 0, the local done with; -1,
    // nothing done, for anything else.
    template <Arith K>
    [[gnu::always_inline]] int branch_local_step(const Instr& in, uint32_t base) {
        Value& a = values_[base + in.x.slot];
        i64 x = 0, r = 0;
        if ((a.bits & 1) && a.bits != UNSET_LOCAL.bits) {
            arith_small(K, value_number(a), in.y.number, &r);
            if (in.x.source == Source::MOVED) a = UNSET_LOCAL;
            return int(r);
        }
        if (!kept_leaf(a, &x)) return -1;
        arith_small(K, x, in.y.number, &r);
        if (in.x.source == Source::MOVED) drop(base, in.x.slot);
        return int(r);
    }

    // The builtin's own result on the operands (taken over): by its quick
    // way where it has one that takes them.
    NodeRef arith_builtin(Arith kind, Value a, Value b) {
        const BuiltinEntry& entry = *arith_entry(kind);
        if (entry.quick != nullptr && kind != Arith::BUCK) {
            BuiltinQuick q;
            Value args[2] = {a, b};
            bool closure = false;
            for (int k = 0; k < 2; ++k) {
                q.nodes[k] = value_node(args[k]);
                q.smalls[k] = value_number(args[k]);
                q.kept[k] = false;
                closure = closure || value_closure(args[k]) != nullptr;
            }
            q.box = box_for_builtin;
            q.context = &run_;
            builtin_texts_settle(entry);
            if (!closure && entry.quick(q)) {
                release_untaken(q, args, 2);
                return q.node != nullptr ? NodeRef(q.node) : NodeRef(small_box(q.small));
            }
        }
        values_.push_back(a);
        if (kind == Arith::BUCK)
            value_release(b);
        else
            values_.push_back(b);
        i64 small = 0;
        NodeRef r = invoke(entry, entry.arity, &small);
        return r.node != nullptr ? std::move(r) : NodeRef(small_box(small));
    }

    // The term of a call of f, whose code could not be made, on the n
    // values on top of the stack (popped): the name applied to them, or a
    // block's term with them for its letters, its made nodes made anew.
    [[gnu::noinline]] NodeRef uncompiled_call(const Function& f, uint32_t n) {
        if (f.kind != FunctionKind::BLOCK) return spine(noderef_wrap(f.name), n);
        Node* args[MAX_ARGS];
        size_t first = values_.size() - n;
        TermBoxes boxes(run_, false);
        for (uint32_t i = 0; i < n; ++i) args[i] = boxes.box(values_[first + i]);
        values_.resize(first);
        NodeRef term = instantiate(core_copy_made(run_, f.term), f.param_letters.data(), args, int(n), run_.scratch);
        for (uint32_t i = 0; i < n; ++i) node_release(args[i]);
        return term;
    }

    // Pops the n arguments of a call into a spine over head.
    NodeRef spine(NodeRef head, uint32_t n) {
        size_t first = values_.size() - n;
        TermBoxes boxes(run_, false);
        for (size_t i = first; i < values_.size(); ++i)
            head = node_make_tagged_app(std::move(head), NodeRef(boxes.box(values_[i])));
        values_.resize(first);
        return head;
    }

    // A closed value: its pair with a head above it needs no reduction below
    // and frees no letter.
    static bool quiet(Node* n) {
        // A tagged node (not data) is read off its header: no redex below
        // and an arity of 1 or more.
        unsigned tag = node_tag(n);
        if (tag != 0 && tag != TAG_DATA)
            return !node_has_redex_below(n) && i64(tag & 0x3F) - ARITY_BIAS >= 1 && node_free_mask(n) == 0;
        return node_is_value(n) && node_free_mask(n) == 0;
    }

    // Pops the n arguments of an application that needs more into a spine
    // over head, a name of the given arity that frees no letter. While the
    // arguments are closed values, every pair's tag is known without
    // reading its children: the arity falls by one a pair, nothing below
    // needs reducing, no letter is free.
    [[gnu::noinline]] Node* build(Node* head, uint32_t n, i64 arity) {
        size_t first = values_.size() - n;
        node_retain(head);
        Node* spine = head;
        bool known = arity < ARITY_MAX && node_tag(head) != 0 && node_tag(head) != TAG_DATA &&
                     !node_has_redex_below(head) && node_free_mask(head) == 0;
        TermBoxes boxes(run_, true);  // the hot road: no leaf kept across terms
        for (uint32_t i = 0; i < n; ++i) {
            Value v = values_[first + i];
            Node* arg = boxes.box(v);
            known = known && ((v.bits & 1) || quiet(arg));  // a boxed small integer is a closed value
            if (!known) {
                spine = node_make_tagged_pair(spine, arg);
                continue;
            }
            PairNode* pair = pair_block_new();
            pair->left = spine;
            pair->right = arg;
            pair->head.header = 1;
            node_set_arity(&pair->head, arity - 1 - i);
            spine = &pair->head;
        }
        values_.resize(first);
        return spine;
    }

    // Enters f's code with the top n values as its parameters.
    [[gnu::always_inline]] void call(const Code& code, uint32_t n, bool tail) {
        uint32_t base = uint32_t(values_.size() - n);
        if (!tail) {
            if (values_.size() >= fold_mark_) base = fold_frames(base);
            enter(code, base);
            return;
        }
        // The arguments replace the frame's locals, and the frame runs the
        // callee from its start.
        reuse_frame(code, base, n);
        values_.extend(code.locals - code.params, UNSET_LOCAL);
    }

    // A tail call's frame: the n values from first on replace the locals it
    // held, released, and it runs code from its start.
    [[gnu::always_inline]] void reuse_frame(const Code& code, uint32_t first, uint32_t n) {
        Frame& frame = frames_.back();
        uint32_t old = frame.base;
        for (uint32_t i = old; i < first; ++i) value_release(values_[i]);
        for (uint32_t i = 0; i < n; ++i) values_[old + i] = values_[first + i];
        values_.resize(old + n);
        if (frame.code->once != nullptr && frame.code != &code) compile_let_go(*frame.code->once);
        frame.code = &code;
        frame.pc = 0;
    }

    // Folds the frames of this execution not folded yet, the caller on top
    // about to call with the values from args up as the arguments; returns
    // where those are now.
    [[gnu::noinline]] uint32_t fold_frames(uint32_t args) {
        Frame* f = &frames_[std::max(folded_, stop_)];
        Frame* last = &frames_.back();
        Value* v = &values_[0];
        Value* top = v + values_.size();
        Value* out = v + f->base;
        for (;; ++f) {
            Value* from = v + f->base;
            Value* end = f == last ? top : v + f[1].base;
            uint32_t size = uint32_t(end - from);
            // Only locals are holes; a frame folded for good may hold
            // fewer values than its locals.
            uint32_t slots = std::min({f->code->locals, FOLD_SLOTS, size});
            uint32_t holes = fold_holes(*f, from, size, slots);
            f->base = uint32_t(out - v);
            if (holes == 0 && out == from) {
                out = end;
            } else {
                for (uint32_t i = 0; i < slots; ++i)
                    if (!(holes >> i & 1)) *out++ = from[i];
                for (Value* p = from + slots; p < end; ++p) *out++ = *p;
            }
            if (f == last) break;
        }
        uint32_t shift = uint32_t(top - out);
        values_.resize(values_.size() - shift);
        folded_ = frames_.size();
        fold_mark_ = values_.size() + FOLD_DEPTH;
        return args - shift;
    }

    // The holes frame f folds away, holding size values from `from`, the
    // first slots of them locals: the locals its code leaves unset where
    // it waits. Where they come back on return (what it runs then touches
    // locals) it pays only if at most one value stays; the pc then says
    // which. A frame folded for good before has its values moved down: of
    // those, only the ones unset go.
    static uint32_t fold_holes(Frame& f, const Value* from, uint32_t size, uint32_t slots) {
        const Instr& at = f.code->instrs[f.pc & PC_BITS];
        uint32_t unset = at.unset;
        if (unset == 0) return 0;
        if (at.refold) {
            uint32_t holes = 0;
            for (uint32_t i = 0; i < slots; ++i)
                if (from[i].bits == UNSET_LOCAL.bits) holes |= uint32_t(1) << i;
            return holes;
        }
#ifdef VORN_SANITIZED
        for (uint32_t i = 0; i < FOLD_SLOTS; ++i) VORN_ASSERT(!(unset >> i & 1) || from[i].bits == UNSET_LOCAL.bits);
#endif
        if (!at.quiet) {
            if (size > HOLE_COUNTS[unset] + 1u) return 0;
            f.pc |= FOLDED | (unset << FOLDED_SHIFT);
        }
        return unset;
    }

    // A folded frame's holes back among its locals, unset: what stands
    // above each moves up by the holes below it.
    [[gnu::noinline]] void unfold_caller(Frame& caller) {
        uint32_t holes = (caller.pc & ~FOLDED) >> FOLDED_SHIFT;
        caller.pc &= PC_BITS;
        if (values_.size() == caller.base) {  // all it held were holes
            values_.extend(HOLE_COUNTS[holes], UNSET_LOCAL);
            return;
        }
        unfold_among(caller, holes);
    }

    // The same where values stay among the holes.
    [[gnu::noinline]] void unfold_among(const Frame& caller, uint32_t holes) {
        values_.open(HOLE_COUNTS[holes]);
        Value* v = &values_[caller.base];
        Value* to = &values_[values_.size() - 1];
        Value* from = to - HOLE_COUNTS[holes];
        while (to != from) {
            size_t i = size_t(to - v);
            if (i < FOLD_SLOTS && (holes >> i & 1))
                *to = UNSET_LOCAL;
            else
                *to = *from--;
            --to;
        }
    }

    // Puts copies of the k values below the top n values of the stack.
    void insert_values_below(const Value* stored, int k, uint32_t n) {
        size_t top = values_.size();
        values_.extend(size_t(k), UNSET_LOCAL);
        for (size_t i = 0; i < n; ++i) values_[top + k - 1 - i] = values_[top - 1 - i];
        for (int i = 0; i < k; ++i) values_[top - n + size_t(i)] = value_copy(stored[i]);
    }

    // The same for nodes (borrowed).
    void insert_below(Node* const* stored, int k, uint32_t n) {
        Value values[MAX_ARGS * 2];
        VORN_ASSERT(k <= MAX_ARGS * 2);
        for (int i = 0; i < k; ++i) values[i] = value_of_node(stored[i]);
        insert_values_below(values, k, n);
    }

    // ---- heads -----------------------------------------------------------

    static bool spine_of(Node* v, Node** head, Node** args, int* n) { return core_spine_parts(v, head, args, n); }

    HeadView view_head(Value value) {
        HeadView view;
        if (Closure* c = value_closure(value)) {
            if (closure_head(c) != nullptr) {  // a partial application
                const LeafSlot& named = leaf_meaning(c->head);
                view.kind = HeadView::CALLABLE;
                view.builtin = named.builtin;
                view.function = named.function;
                view.head_leaf = c->head;
                view.stored = int(c->count);
                view.remaining = int(node_tagged_arity(c->head)) - int(c->count);
                return view;
            }
            view.kind = HeadView::CALLABLE;
            view.lambda = true;
            view.closure = c;
            view.remaining = c->site->chain;
            return view;
        }
        Node* v = value_node(value);
        if (v == nullptr) return view;
        node_compute_tag(v);
        const PreludeMeanings& m = run_.prelude;
        if (node_is_leaf(v)) {
            // A leaf tagged data stays data when applied, as on the machine,
            // whatever bytes were written over its text since.
            if (node_tag(v) == TAG_DATA) return view;
            const u8* text = leaf_head(v);
            if (text[1] == 0 && m.truth) {
                if (text[0] == 'K') return view.kind = HeadView::TRUE, view;
                if (text[0] == 'H') return view.kind = HeadView::FALSE, view;
                if (text[0] == 'I') return view.kind = HeadView::IDENTITY, view;
            }
            if (text[0] == 'Z' && text[1] == 0 && m.error) return view.kind = HeadView::ERROR, view;
            return callable_leaf(v, v, 0, view);
        }
        if (node_tag(v) == TAG_DATA) return view;
        if (node_binder_kind(v) == 'u') {
            view.kind = HeadView::CALLABLE;
            view.lambda = true;
            view.remaining = core_binders(v);
            return view;
        }
        Node* head = nullptr;
        Node* args[MAX_ARGS];
        int n = 0;
        if (!spine_of(v, &head, args, &n) || !node_is_leaf(head)) return view;
        const u8* text = leaf_head(head);
        if (text[1] == 0) {
            if (text[0] == 'J' && n == 2 && m.lists) return view.kind = HeadView::CELL, view.a = args[0], view.b = args[1], view;
            if (text[0] == 'V' && n == 2 && m.lists) return view.kind = HeadView::PAIR, view.a = args[0], view.b = args[1], view;
            if (text[0] == 'K' && n == 1 && m.truth) return view.kind = HeadView::CONSTANT, view.a = args[0], view;
            if (text[0] == 'B' && n == 2 && m.wrapper && core_leaf_is(args[0], 'I'))
                return view.kind = HeadView::WRAPPED, view.a = args[1], view;
        }
        return callable_leaf(head, v, n, view);
    }

    // A value whose head is the leaf head with n arguments stored.
    HeadView& callable_leaf(Node* head, Node* v, int n, HeadView& view) {
        i64 remaining = node_tagged_arity(v);
        if (remaining < 1 || remaining >= ARITY_MAX) return view;
        view.remaining = int(remaining);
        view.stored = n;
        view.head_leaf = head;
        if (core_lazy_leaf(head)) {
            view.kind = HeadView::LAZY;
            return view;
        }
        const LeafSlot& named = leaf_meaning(head);
        if (named.builtin != nullptr || named.function != nullptr) {
            view.kind = HeadView::CALLABLE;
            view.builtin = named.builtin;
            view.function = named.function;
        }
        return view;
    }

    // What a name's leaf calls, a builtin or a global function, found again
    // cheaply: leaves of one name are met over and over. A slot takes no
    // reference, so a hit is confirmed by the text.
    const LeafSlot& leaf_meaning(Node* leaf) {
        constexpr size_t SLOTS = 64;
        if (leaf_cache_.empty()) leaf_cache_.resize(SLOTS);
        LeafSlot& s = leaf_cache_[(u64(reinterpret_cast<uintptr_t>(leaf)) * 0x9E3779B97F4A7C15u) >> 58];
        const char* text = reinterpret_cast<const char*>(leaf_bytes(leaf));
        if (s.leaf == leaf && std::strncmp(text, s.text, sizeof s.text) == 0) return s;
        s.leaf = nullptr;
        s.builtin = nullptr;
        s.function = nullptr;
        if (text[0] >= 'a' && text[0] <= 'z') s.builtin = core_builtin(leaf);
        if (s.builtin == nullptr) s.function = compile_global_of_leaf(run_, leaf);
        if (std::strlen(text) < sizeof s.text) {  // longer names are looked up each time
            std::strcpy(s.text, text);
            s.leaf = leaf;
        }
        return s;
    }

    // Whether a callable head's code may be called with arguments left
    // over for its value. For a lambda node, *shape is its shape (or null),
    // its holes left in run_.hole_scratch.
    bool callable_settled(const HeadView& view, Value head, Function** shape) {
        if (view.builtin != nullptr) return true;
        if (view.function != nullptr) return compile_function(run_, *view.function) && core_settled(run_, *view.function);
        if (view.closure != nullptr) return compile_function(run_, *view.closure->site) && core_settled(run_, *view.closure->site);
        if (view.lambda) {
            Function* f = shape_of(run_, value_node(head), &run_.hole_scratch);
            *shape = f;
            return f != nullptr && compile_function(run_, *f) && core_settled(run_, *f);
        }
        return false;
    }

    // ---- applying a head found at run time ---------------------------------

    enum class Step { GO_ON, RETURNED, ABORTED };

    // Applies the head on top of the stack to the n values below it, all
    // of which it needs at most (APPLY). Its value is pushed, or its frame
    // entered; in tail position the frame is the caller's.
    [[gnu::noinline]] Step apply(uint32_t n, bool tail, Outcome* final) {
        for (;;) {
            Value head = values_.back();
            if (Closure* c = value_closure(head); c != nullptr && closure_forwarded(c)) {
                values_.back() = forwarded_term(head);
                continue;
            }
            HeadView view = view_head(head);
            if (view.kind == HeadView::WRAPPED) {
                node_retain(view.a);
                values_.back() = value_of_node(view.a);
                value_release(head);
                continue;
            }
            if (view.kind == HeadView::ERROR) {  // Z swallows every argument
                value_release(pop());
                for (uint32_t i = 0; i < n; ++i) value_release(pop());
                return give(noderef_wrap(run_.prelude.error_body), tail, final);
            }
            if (select_head(view, &n)) {
                if (n == 0) return give(pop(), tail, final);
                continue;
            }
            if (view.kind == HeadView::CALLABLE) {
                if (int(n) > view.remaining && view.remaining > 0) {
                    // More values than it takes: its value, applied to the rest.
                    if (view.function != nullptr && !view.lambda) {
                        if (Function* over = compile_over(run_, *view.function, int(n) - view.remaining);
                            over != nullptr && compile_function(run_, *over))
                            return apply_over(view, *over, n, tail);
                    } else if (defer_rest(view, &n, tail)) {
                        tail = false;
                        continue;
                    }
                } else {
                    if (view.lambda) return apply_lambda(n, view.remaining, tail, final);
                    if (int(n) < view.remaining) return push_built(n, tail, final);
                    if (int(n) == view.remaining) return apply_call(view, n, tail, final);
                }
            } else if (view.kind == HeadView::FALSE) {  // H x is I, what H's body gives: n is 1 here
                value_release(pop());
                value_release(pop());
                node_retain(run_.prelude.false_body);
                values_.push_back(value_of_node(run_.prelude.false_body));
                if (--n == 0) return give(pop(), tail, final);
                continue;
            } else if ((view.kind == HeadView::LAZY || view.kind == HeadView::TRUE) && int(n) < lazy_remaining(view)) {
                return push_built(n, tail, final);
            } else if (view.kind == HeadView::LAZY || view.kind == HeadView::CELL) {
                if (apply_lazy(n, tail)) return Step::GO_ON;
            } else if (view.kind == HeadView::OTHER && data_head(head)) {
                // The machine's contraction of the head and its first
                // value; what it gives is applied to the rest.
                pop();
                size_t first = values_.size() - n;
                Value a1 = values_[first];
                for (size_t i = first; i + 1 < values_.size(); ++i) values_[i] = values_[i + 1];
                values_.resize(values_.size() - 1);
                // Data applied to data is a data pair, a value the machine
                // never contracts.
                NodeRef h = box(head), x = box(a1);
                node_compute_tag(x.node);
                NodeRef r = node_tag(h.node) == TAG_DATA && node_tag(x.node) == TAG_DATA
                                ? node_make_tagged_app(std::move(h), std::move(x))
                                : head_data_apply(std::move(h), std::move(x));
                --n;
                if (!node_is_value(r.node)) {
                    if (uint32_t k = spread_application(r.node, first)) {
                        n += k;
                        continue;
                    }
                    if (!reduce(std::move(r), &r)) {
                        *final = abort_run(std::move(r));
                        return Step::ABORTED;
                    }
                }
                if (n == 0) return give(std::move(r), tail, final);
                values_.push_back(value_from_node(std::move(r)));
                continue;
            }
            // Anything else: the machine applies it.
            pop();
            NodeRef term = spine(box(head), n);
            return hand_over(std::move(term), tail, final);
        }
    }

    // K, H, I or (K y) on top of the stack, given at least the values it
    // takes: the one it keeps becomes the head of the rest (n less those
    // taken), the others are released. A pair (V x y) given g: g becomes
    // the head of x, y and the rest (n one more). False, with nothing
    // changed, for any other head or too few values.
    bool select_head(const HeadView& view, uint32_t* n) {
        // ((J h) t) x g: the pair (V h t) given g, which nothing else holds;
        // (V h t) g: g applied to h, t and the rest, in place of x or g.
        bool cell = view.kind == HeadView::CELL && *n >= 2;
        if (cell || (view.kind == HeadView::PAIR && *n >= 1)) {
            Value head = pop();
            size_t first = values_.size() - *n;
            Value g = values_[first + (cell ? 1 : 0)];
            if (cell) {
                value_release(values_[first]);
            } else {
                values_.extend(1, Value{});
                for (size_t i = values_.size() - 1; i > first + 1; --i) values_[i] = values_[i - 1];
                *n += 1;
            }
            node_retain(view.a);  // both borrowed from the head
            node_retain(view.b);
            values_[first] = value_of_node(view.a);
            values_[first + 1] = value_of_node(view.b);
            value_release(head);
            values_.push_back(g);
            return true;
        }
        uint32_t taken = 1;
        int kept = 0;  // the index among those taken, or -1 for y
        switch (view.kind) {
        case HeadView::TRUE: taken = 2; break;
        case HeadView::FALSE: taken = 2, kept = 1; break;
        case HeadView::IDENTITY: break;
        case HeadView::CONSTANT: kept = -1; break;
        default: return false;
        }
        if (*n < taken) return false;
        Value head = pop();
        size_t first = values_.size() - *n;
        if (kept < 0) node_retain(view.a);  // borrowed from the head
        Value keep = kept < 0 ? value_of_node(view.a) : values_[first + size_t(kept)];
        for (uint32_t i = 0; i < taken; ++i)
            if (int(i) != kept) value_release(values_[first + i]);
        for (size_t i = first; i + taken < values_.size(); ++i) values_[i] = values_[i + taken];
        values_.resize(values_.size() - taken);
        value_release(head);
        *n -= taken;
        values_.push_back(keep);
        return true;
    }

    // A contraction's result t that is a value applied to k values (the
    // bits of a real, a text's parts given to a function): its arguments
    // go in at first, before those left over, and its head on top, for
    // the loop to apply; k, or 0 (nothing pushed) for anything else.
    uint32_t spread_application(Node* t, size_t first) {
        Node* args[MAX_ARGS];
        uint32_t k = 0;
        for (; !node_is_leaf(t) && !node_is_value(t); t = pair_left(t)) {
            if (k == MAX_ARGS || !node_is_value(pair_right(t))) return 0;
            args[k++] = pair_right(t);
        }
        if (k == 0 || !node_is_value(t)) return 0;
        values_.extend(k, Value{});
        for (size_t i = values_.size(); i-- > first + k;) values_[i] = values_[i - k];
        for (uint32_t i = 0; i < k; ++i) {
            node_retain(args[k - 1 - i]);
            values_[first + i] = value_of_node(args[k - 1 - i]);
        }
        node_retain(t);
        values_.push_back(value_of_node(t));
        return k;
    }

    // Whether a head is data applied to one argument by the machine's own
    // contraction: a small integer, or a node head_is_data tells.
    static bool data_head(Value v) {
        Node* n = value_node(v);
        return (v.bits & 1) || (n != nullptr && head_is_data(n));
    }

    // A boxed record's term in place of the record (taken over).
    static Value forwarded_term(Value v) {
        Node* term = value_node(value_closure(v)->values[0]);
        node_retain(term);
        value_release(v);
        return value_of_node(term);
    }

    static int lazy_remaining(const HeadView& view) { return view.kind == HeadView::TRUE ? 2 : view.remaining; }

    // The value v of a step: pushed, or returned in tail position.
    Step give(Value v, bool tail, Outcome* final) {
        values_.push_back(v);
        if (!tail) return Step::GO_ON;
        return do_return(final);
    }
    Step give(NodeRef v, bool tail, Outcome* final) { return give(value_from_node(std::move(v)), tail, final); }

    Step hand_over(NodeRef term, bool tail, Outcome* final) {
        NodeRef v = nullptr;
        if (!reduce(std::move(term), &v)) {
            *final = abort_run(std::move(v));
            return Step::ABORTED;
        }
        return give(std::move(v), tail, final);
    }

    // The head on top applied to n values it needs more than: the spine, or
    // for a function's partial application made by code, a longer one.
    Step push_built(uint32_t n, bool tail, Outcome* final) {
        Value head = pop();
        if (Closure* c = value_closure(head); c != nullptr && extends_as_record(c, n)) {
            Closure* longer = closure_new_partial(c->head, c->count + n);
            for (uint32_t i = 0; i < c->count; ++i) longer->values[i] = value_copy(c->values[i]);
            size_t first = values_.size() - n;
            for (uint32_t i = 0; i < n; ++i) longer->values[c->count + i] = values_[first + i];
            values_.resize(first);
            value_release(head);
            return give(value_of_closure(longer), tail, final);
        }
        NodeRef h = box(head);
        NodeRef v = spine(std::move(h), n);
        return give(std::move(v), tail, final);
    }

    // Whether partial application c given n more values may become a longer
    // record of its own. A builtin that writes through its applying pair
    // (access_writes_through_pair) may not: the machine's longer spine
    // shares the pair that applies the name to its first value, and so must
    // the term code builds, so that the written value is held by that pair
    // alone and every holder of the partial application sees the write.
    bool extends_as_record(Closure* c, uint32_t n) {
        if (closure_head(c) == nullptr || c->count + n > MAX_ARGS) return false;
        const BuiltinEntry* b = leaf_meaning(c->head).builtin;
        return b == nullptr || !access_writes_through_pair(b->fn);
    }

    // A builtin or global function, maybe partly applied, given the rest.
    Step apply_call(const HeadView& view, uint32_t n, bool tail, Outcome* final) {
        Value head = pop();
        if (view.builtin != nullptr && view.stored == 0) {
            value_release(head);
            bool quick = view.builtin->quick != nullptr && quick_call(*view.builtin, n);
            if (!quick && !call_values(*view.builtin, n, final)) return Step::ABORTED;
            return tail ? do_return(final) : Step::GO_ON;
        }
        if (view.builtin != nullptr) {
            // The head's own term applied to the values, as the machine
            // applies it: a partial application kept and applied again
            // shares the pair that applies the name to its first argument,
            // which decides the in-place writes (see call_argument_alone).
            NodeRef app = spine(box(head), n);
            builtin_texts_settle(*view.builtin);
            FailBuiltinRunning running(view.builtin->name);
            NodeRef r = view.builtin->fn(std::move(app));
            node_compute_tag(r.node);
            if (machine_result_aborts(r.node)) {
                *final = abort_run(abort_value(std::move(r)));
                return Step::ABORTED;
            }
            return give(std::move(r), tail, final);
        }
        Function& f = *view.function;
        Value stored[MAX_ARGS];
        int k = view.stored > 0 ? stored_arguments(head, stored) : 0;
        if (!compile_function(run_, f)) {
            // The whole application: the name's leaf, the arguments it
            // holds and the n values.
            NodeRef term = noderef_wrap(view.head_leaf);
            for (int i = 0; i < k; ++i) term = node_make_tagged_app(std::move(term), box(value_copy(stored[i])));
            term = spine(std::move(term), n);
            value_release(head);
            return hand_over(std::move(term), tail, final);
        }
        insert_values_below(stored, k, n);
        value_release(head);
        call(f.code, n + uint32_t(k), tail);
        return Step::GO_ON;
    }

    // A global function, maybe partly applied, given n values more than it
    // binds: the code of its body applied to the values past its binders.
    Step apply_over(const HeadView& view, Function& over, uint32_t n, bool tail) {
        Value head = pop();
        Value stored[MAX_ARGS];
        int k = view.stored > 0 ? stored_arguments(head, stored) : 0;
        insert_values_below(stored, k, n);
        value_release(head);
        call(over.code, n + uint32_t(k), tail);
        return Step::GO_ON;
    }

    // A builtin or lambda given *n values more than it takes, whose value
    // applied to the rest is what the machine gives: the rest wait below in
    // a frame of their own (in tail position in place of the caller's),
    // whose code applies the value coming back to them, and the head is
    // left on top with the values it takes (*n). False, nothing changed,
    // for a head whose code's value may not be so applied, or too many.
    bool defer_rest(const HeadView& view, uint32_t* n, bool tail) {
        uint32_t rest = *n - uint32_t(view.remaining);
        Function* shape = nullptr;
        if (rest > uint32_t(MAX_ARGS) || !callable_settled(view, values_.back(), &shape)) return false;
        Value head = pop();
        wait_with_rest(uint32_t(view.remaining), rest, tail);
        values_.push_back(head);
        *n = uint32_t(view.remaining);
        return true;
    }

    // The top used + rest values, [u1 .. u_used r1 .. r_rest], become
    // [r1 .. r_rest | u1 .. u_used]: the rest the parameters of a frame
    // that waits for a value to apply to them (compile_continuation), the
    // others on its stack. In tail position that frame takes the place of
    // the caller's.
    void wait_with_rest(uint32_t used, uint32_t rest, bool tail) {
        uint32_t count = used + rest;
        uint32_t first = uint32_t(values_.size()) - count;
        Value* at = &values_[first];
        std::rotate(at, at + used, at + count);
        const Code& code = compile_continuation(run_, rest);
        if (!tail) {
            frames_.push_back(Frame{&code, 0, first});
            return;
        }
        reuse_frame(code, first, count);
    }

    // A lazy combinator (or a list cell, J with two values) given all it
    // takes, and maybe more: the block of its body on the values, as the
    // machine contracts it, its arguments already values. False, nothing
    // changed, for a combinator whose body has no such block.
    bool apply_lazy(uint32_t n, bool tail) {
        Node* v = value_node(values_.back());
        Node* head = nullptr;
        Node* stored[MAX_ARGS];
        int k = 0;
        if (v == nullptr || !spine_of(v, &head, stored, &k)) return false;
        int binders = 0;
        int extra = k + int(n) - int(node_tagged_arity(head));
        Function* block = extra >= 0 ? compile_lazy_block(run_, head, extra, &binders) : nullptr;
        if (block == nullptr || binders + extra != k + int(n) || !compile_function(run_, *block)) return false;
        Value h = pop();
        insert_below(stored, k, n);
        value_release(h);
        call(block->code, n + uint32_t(k), tail);
        return true;
    }

    // A lambda of chain binders given n values: its shape's code on the
    // closure's holes and the values when they are all its binders take;
    // fewer give the inner lambda the machine would make.
    Step apply_lambda(uint32_t n, int chain, bool tail, Outcome* final) {
        Value head = values_.back();
        if (Closure* c = value_closure(head)) return apply_closure(c, n, tail, final);
        Node* v = value_node(head);  // tagged by view_head
        Function* f_tried = nullptr;  // the shape that did not compile, if any
        if (int(n) == chain) {
            // A lambda of the program text itself has a site of its own.
            if (node_free_mask(v) == 0) {
                auto it = run_.sites_by_lambda.find(v);
                if (it != run_.sites_by_lambda.end() && compile_function(run_, *it->second)) {
                    pop();
                    value_release(head);
                    call(it->second->code, n, tail);
                    return Step::GO_ON;
                }
            }
            std::vector<Node*>& holes = run_.hole_scratch;
            Function* f = shape_of(run_, v, &holes);
            if (f != nullptr && compile_function(run_, *f)) {
                pop();
                insert_below(holes.data(), int(holes.size()), n);
                value_release(head);
                call(f->code, n + uint32_t(holes.size()), tail);
                return Step::GO_ON;
            }
            f_tried = f;
        } else if (int(n) < chain && n <= uint32_t(MAX_ARGS)) {
            u8 letters[MAX_ARGS];
            const Node* inner = v;
            bool letters_ok = true;
            for (uint32_t i = 0; i < n; ++i, inner = pair_right(inner)) {
                letters[i] = core_letter(pair_right(pair_left(inner)));
                letters_ok = letters_ok && letters[i] != 0;
            }
            if (letters_ok) {
                Node* args[MAX_ARGS];
                size_t first = values_.size() - 1 - n;
                for (uint32_t i = 0; i < n; ++i) args[i] = box_raw(values_[first + i]);
                pop();
                NodeRef r = instantiate(noderef_wrap(const_cast<Node*>(inner)), letters, args, int(n), run_.scratch);
                for (uint32_t i = 0; i < n; ++i) node_release(args[i]);
                values_.resize(first);
                value_release(head);
                return give(std::move(r), tail, final);
            }
        }
        if (writes_captured(f_tried)) ++by_design;
        pop();
        NodeRef term = spine(box(head), n);
        return hand_over(std::move(term), tail, final);
    }

    // Whether f is a closure's shape or site that the machine runs because
    // it writes into a text it captured (core_writes_captured).
    bool writes_captured(const Function* f) {
        return f != nullptr && f->kind == FunctionKind::SHAPE && core_writes_captured(run_, *f);
    }

    // A closure given n values: its site's code on its values and them, when
    // they are all its binders take; fewer make the closure of the lambda
    // inside, as the machine's contraction makes its term.
    Step apply_closure(Closure* c, uint32_t n, bool tail, Outcome* final) {
        Function& site = *c->site;
        Value head = values_.back();
        if (int(n) == site.chain && compile_function(run_, site)) {
            uint32_t count = c->count;
            pop();
            insert_values_below(c->values, int(count), n);
            value_release(head);  // may free c
            call(site.code, n + count, tail);
            return Step::GO_ON;
        }
        if (int(n) < site.chain) {
            Function& inner = shape_inner_site(run_, site, int(n));
            uint32_t count = uint32_t(inner.param_letters.size()) - uint32_t(inner.chain);
            Closure* made = closure_new(&inner, count);
            size_t first = values_.size() - 1 - n;
            for (uint32_t i = 0; i < count; ++i) made->values[i] = value_copy(letter_value(c, inner.param_letters[i], first, n));
            pop();
            for (uint32_t i = 0; i < n; ++i) value_release(values_[first + i]);
            values_.resize(first);
            value_release(head);
            return give(value_of_closure(made), tail, final);
        }
        if (writes_captured(&site)) ++by_design;
        pop();
        NodeRef term = spine(box(head), n);
        return hand_over(std::move(term), tail, final);
    }

    // The value of letter x for the lambda inside closure c after the n
    // values at first: the last of its binders of that letter takes one of
    // them, else c's own value of x.
    Value letter_value(Closure* c, u8 x, size_t first, uint32_t n) {
        const Function& site = *c->site;
        for (uint32_t i = n; i-- > 0;)
            if (site.param_letters[c->count + i] == x) return values_[first + i];
        for (uint32_t i = 0; i < c->count; ++i)
            if (site.param_letters[i] == x) return c->values[i];
        VORN_ASSERT(false);  // the inner lambda names only these letters
        return UNSET_LOCAL;
    }

    // A builtin's abort result, reduced as the machine reduces it when the
    // run ends with it.
    NodeRef abort_value(NodeRef r) {
        bool aborted = false;
        return session_.evaluate(std::move(r), aborted);
    }

    // ---- lists made ahead of the calls that give their tails ---------------

    // A list whose cells a frame made ahead of the tail calls that give
    // their tails (TAIL_CONS): its first cell (the chain's one reference)
    // and its last, whose tail is a hole (a leaf standing in, quiet as any
    // tail a list ends with) for the value the frame returns. That value
    // goes to a frame that waits just below (compile_close_cells), which
    // fills the hole and returns the first cell in its place. Every cell is
    // tagged as if that value were quiet; one that is not, or a head that
    // was not, has the chain tagged again when it closes.
    // Four words, kept in a stack that moves without copying as the frames'
    // does: a recursion that alternates cells and frames keeps one a level.
    struct ConsChain {
        Node* first;
        Node* last;
        size_t frames : 63;  // the frames up to the one that waits for the last tail
        size_t retag : 1;
        size_t cells;  // each counts STACK_LEVEL_BYTES against the bound (chain_charge)
    };

    // Each cell a chain holds open stands for a frame that would wait for
    // its tail, so it counts against the bound on the run's stacks as that
    // frame, one level: a recursion that builds a list and never ends meets
    // the bound as a recursion that waits does, at the same depth as on the
    // term machine and with no more memory than its frames hold there (a
    // cell, its head's pair and the head, against a slot, that pair and the
    // head).
    static constexpr size_t CHAIN_CELL_BYTES = STACK_LEVEL_BYTES;
    // Cells are counted in the stacks' bytes a step of this many at a time.
    static constexpr size_t CHAIN_CHARGE_STEP = size_t(1) << 20;

    // Counts one more cell of the top frame's chain; ends the run at the
    // bound.
    [[gnu::always_inline]] void chain_charge(ConsChain& chain) {
        ++chain.cells;
        chain_bytes_ += CHAIN_CELL_BYTES;
        if (chain_bytes_ > chain_held_) chain_hold();
    }

    // Counts the open chains' bytes, a step ahead, in the run's stacks. Where
    // they would pass the bound, the frames' stack first gives back the
    // room it holds ahead of its top (a recursion whose frames each count
    // levels fills the bound with levels much faster than with frames).
    [[gnu::noinline]] void chain_hold() {
        if (fail_run_stack_bytes - chain_held_ + chain_bytes_ > stack_bound_bytes()) frames_.trim();
        size_t held = stack_growth_shared(chain_held_, chain_bytes_, chain_bytes_ + CHAIN_CHARGE_STEP);
        stack_held(chain_held_, held);
        chain_held_ = held;
    }

    // A chain closed or dropped: its cells no longer count.
    void chain_discharge(const ConsChain& chain) { ahead_discharge(chain.cells * CHAIN_CELL_BYTES); }

    // Bytes counted ahead (cells, levels) that no longer count.
    [[gnu::always_inline]] void ahead_discharge(size_t bytes) {
        chain_bytes_ -= bytes;
        if (chain_held_ - chain_bytes_ > 2 * CHAIN_CHARGE_STEP) [[unlikely]]
            ahead_release();
    }

    // What the run's stacks count for the bytes counted ahead comes down to
    // a step above them.
    [[gnu::noinline]] void ahead_release() {
        size_t held = chain_bytes_ == 0 ? 0 : chain_bytes_ + CHAIN_CHARGE_STEP;
        stack_held(chain_held_, held);
        chain_held_ = held;
    }

    // A frame that waits at a call where the term machine would hold more
    // frames than one (CALL_LEVELS) counts their bytes, the levels past its
    // own, beside the cells made ahead, until it returns to LEVELS_BACK or
    // an abort drops it: a recursion that waits under a sum of its locals
    // meets the bound at the term machine's depth, not that many times
    // deeper with its locals held at each level.
    [[gnu::always_inline]] void levels_charge(size_t bytes) {
        chain_bytes_ += bytes;
        if (chain_bytes_ > chain_held_) chain_hold();
    }

    // TAIL_CONS: the cell of the value below the c arguments, as build
    // makes it, then the call in tail position.
    [[gnu::noinline]] Step tail_cons(const Instr& in, Outcome* final) {
        size_t at = values_.size() - in.c - 1;
        Value head = values_[at];
        for (size_t i = at; i + 1 < values_.size(); ++i) values_[i] = values_[i + 1];
        values_.back() = head;
        chain_append(cons_cell(build(in.node, 1, in.imm), in.imm - 2));
        Function& f = *in.function;
        if (!f.compiled && !compile_function(run_, f)) return hand_over(uncompiled_call(f, in.c), true, final);
        call(f.code, in.c, true);
        return Step::GO_ON;
    }

    // The cell (head hole), head a spine build made that takes arity more
    // arguments after the hole: tagged as build tags it, the hole's leaf
    // (I, quiet as any list's tail) read off no header.
    Node* cons_cell(Node* head, i64 arity) {
        Node* hole = run_.prelude.false_body;
        node_retain(hole);
        if (node_tag(head) == 0 || node_tag(head) == TAG_DATA || node_has_redex_below(head) ||
            node_free_mask(head) != 0 || node_tagged_arity(head) != arity + 1)
            return node_make_tagged_pair(head, hole);
        PairNode* pair = pair_block_new();
        pair->left = head;
        pair->right = hole;
        pair->head.header = 1;
        node_set_arity(&pair->head, arity);
        return &pair->head;
    }

    // The cell made the last of the top frame's chain: a frame that makes
    // its first gets a frame below it that waits for its value.
    void chain_append(Node* cell) {
        bool retag = !quiet(pair_right(pair_left(cell)));
        if (!chains_.empty() && chains_.back().frames == frames_.size() - 1) {
            ConsChain& chain = chains_.back();
            chain_fill(chain.last, cell);
            chain.last = cell;
            chain.retag = chain.retag || retag;
            chain_charge(chain);
            return;
        }
        Frame top = frames_.back();
        frames_.back() = Frame{&compile_close_cells(run_), 0, top.base};
        frames_.push_back(top);
        chains_.push_back(ConsChain{cell, cell, frames_.size() - 1, retag, 0});
        chain_charge(chains_.back());
    }

    // The hole of the last cell filled with x (taken over).
    static void chain_fill(Node* last, Node* x) {
        PairNode* pair = reinterpret_cast<PairNode*>(last);
        node_release(pair->right);
        pair->right = x;
    }

    // The top frame returns v, the value of its chain's hole: the hole is
    // filled and the chain's first cell is the value returned in its place.
    [[gnu::noinline]] Value chain_close(Value v) {
        ConsChain chain = chains_.back();
        chains_.pop_back();
        chain_discharge(chain);
        Node* x = box_raw(v);  // v's reference moves into the hole
        chain_fill(chain.last, x);
        if (chain.retag || !quiet(x)) chain_retag(chain.first, chain.last);
        return value_of_node(chain.first);
    }

    // Tags every cell of a chain again from its children, the last first.
    static void chain_retag(Node* first, Node* last) {
        std::vector<Node*> cells{first};
        while (cells.back() != last) cells.push_back(pair_right(cells.back()));
        node_compute_tag(pair_right(last));
        for (size_t i = cells.size(); i-- > 0;) {
            Node* c = cells[i];
            c->header &= ~((u64(0x7F) << TAG_SHIFT) | AUX_MASK);
            node_tag_pair(c);
        }
    }

    // Releases the chains of frames at or above frame (an abort unwinds them).
    void chains_drop(size_t frame) {
        while (!chains_.empty() && chains_.back().frames > frame) {
            chain_discharge(chains_.back());
            node_release(chains_.back().first);
            chains_.pop_back();
        }
    }

    // ---- dispatch -------------------------------------------------------------

    // Hands the site's blocks the passed locals, moved or copied, then the
    // values the path found; drops what dies at the site.
    void pass_on(const DispatchSite& site, uint32_t base, const Value* found, int k, Value head, bool head_found) {
        for (const PassedSlot& p : site.pass)
            values_.push_back(checked(p.move ? take(base, p.slot) : value_copy(values_[base + p.slot])));
        if (head_found) {
            values_.push_back(head);
            slot(base, site.head_slot) = UNSET_LOCAL;
        }
        for (int i = 0; i < k; ++i) values_.push_back(value_copy(found[i]));
        for (uint32_t d : site.drops) drop(base, d);
    }

    // Releases what a path that does not go through a block consumes: the
    // head, the moved locals and the dropped ones.
    void consume_site(const DispatchSite& site, uint32_t base) {
        drop(base, site.head_slot);
        for (const PassedSlot& p : site.pass)
            if (p.move) drop(base, p.slot);
        for (uint32_t d : site.drops) drop(base, d);
    }

    [[gnu::noinline]] Step dispatch(const DispatchSite& site, Outcome* final) {
        uint32_t base = frames_.back().base;
        Value& head_slot = slot(base, site.head_slot);
        value_release(head_slot);
        head_slot = pop();
        int n = int(site.n);
        for (;;) {
            Value head = head_slot;
            if (Closure* c = value_closure(head); c != nullptr && closure_forwarded(c)) {
                head_slot = forwarded_term(head);
                continue;
            }
            HeadView view = view_head(head);
            switch (view.kind) {
            case HeadView::TRUE:
                if (n >= 2) return jump_arm(site, base, site.k_arm);
                return strict_path(site, base, final);
            case HeadView::FALSE:
                if (n >= 2) return jump_arm(site, base, site.h_arm);
                return site_value(site, base, noderef_wrap(run_.prelude.false_body), final);
            case HeadView::IDENTITY:
                return take_block(site, {BlockPath::IDENTITY}, base, nullptr, 0, false, final);
            case HeadView::ERROR:  // Z swallows every argument
                return site_value(site, base, noderef_wrap(run_.prelude.error_body), final);
            case HeadView::CONSTANT:
                if (n == 1) return site_value(site, base, noderef_wrap(view.a), final);
                {
                    Value y = value_of_node(view.a);
                    return take_block(site, {BlockPath::CONSTANT}, base, &y, 1, false, final);
                }
            case HeadView::CELL: {
                if (n == 1) {
                    NodeRef pair = node_make_tagged_app(
                        node_make_tagged_app(noderef_from_cstr("V"), noderef_wrap(view.a)), noderef_wrap(view.b));
                    return site_value(site, base, std::move(pair), final);
                }
                Value fields[2] = {value_of_node(view.a), value_of_node(view.b)};
                return take_block(site, {BlockPath::CELL}, base, fields, 2, false, final);
            }
            case HeadView::PAIR: {
                // (V a b) K is a and (V a b) H is b: the field itself.
                if (n == 1 && run_.prelude.truth && (core_leaf_is(site.args[0], 'K') || core_leaf_is(site.args[0], 'H')))
                    return site_value(site, base, noderef_wrap(core_leaf_is(site.args[0], 'K') ? view.a : view.b), final);
                Value fields[2] = {value_of_node(view.a), value_of_node(view.b)};
                return take_block(site, {BlockPath::PAIR}, base, fields, 2, false, final);
            }
            case HeadView::WRAPPED:
                node_retain(view.a);
                head_slot = value_of_node(view.a);
                value_release(head);
                continue;
            case HeadView::CALLABLE: {
                int remaining = view.remaining;
                if (remaining >= n) return strict_path(site, base, final);
                Function* shape = nullptr;
                if (callable_settled(view, head, &shape))
                    return take_block(site, {BlockPath::OVER, remaining}, base, nullptr, 0, true, final);
                // The body in place (past the depth bound, a block made before
                // for it, else the machine): a global's with the arguments it
                // holds, a closure's shape with its holes.
                Value held[MAX_ARGS];
                if (view.function != nullptr) {
                    int m = view.stored > 0 ? stored_arguments(head, held) : 0;
                    return take_block(site, {BlockPath::INLINE, m, view.function}, base, held, m, false, final);
                }
                if (Closure* c = view.closure)
                    return take_block(site, {BlockPath::INLINE, int(c->count), c->site}, base, c->values,
                                      int(c->count), false, final);
                std::vector<Node*>& holes = run_.hole_scratch;  // shape's, from callable_settled
                if (shape != nullptr && holes.size() <= 26) {
                    Value found[26];
                    for (size_t i = 0; i < holes.size(); ++i) found[i] = value_of_node(holes[i]);
                    return take_block(site, {BlockPath::INLINE, int(holes.size()), shape}, base, found,
                                      int(holes.size()), false, final);
                }
                break;
            }
            case HeadView::LAZY: {
                if (view.remaining > n) return strict_path(site, base, final);
                Value held[MAX_ARGS];
                int m = view.stored > 0 ? stored_arguments(head, held) : 0;
                u8 byte = leaf_head(view.head_leaf)[0];
                return take_block(site, {BlockPath::LAZY, m, nullptr, byte}, base, held, m, false, final);
            }
            case HeadView::OTHER:
                // Data takes its one argument's value; what that gives is
                // applied to the rest.
                if (data_head(head))
                    return n == 1 ? strict_path(site, base, final)
                                  : take_block(site, {BlockPath::OVER, 1}, base, nullptr, 0, true, final);
                break;
            }
            return site_machine(site, base, final);
        }
    }

    // The arguments a partial application holds (borrowed), into held.
    static int stored_arguments(Value head, Value* held) {
        if (Closure* c = value_closure(head)) {
            for (uint32_t i = 0; i < c->count; ++i) held[i] = c->values[i];
            return int(c->count);
        }
        Node* h = nullptr;
        Node* args[MAX_ARGS];
        int m = 0;
        spine_of(value_node(head), &h, args, &m);
        for (int i = 0; i < m; ++i) held[i] = value_of_node(args[i]);
        return m;
    }

    // The head needs every argument: the inline strict arm, or its block.
    Step strict_path(const DispatchSite& site, uint32_t base, Outcome* final) {
        if (site.strict_arm != NO_SLOT) {
            frames_.back().pc = site.strict_arm;
            return Step::GO_ON;
        }
        return take_block(site, {BlockPath::STRICT}, base, nullptr, 0, true, final);
    }

    Step jump_arm(const DispatchSite& site, uint32_t base, uint32_t arm) {
        drop(base, site.head_slot);
        frames_.back().pc = arm;
        return Step::GO_ON;
    }

    // A value the site knows without a block or the machine.
    Step site_value(const DispatchSite& site, uint32_t base, NodeRef v, Outcome* final) {
        consume_site(site, base);
        if (!site.tail) frames_.back().pc = site.end;
        return give(std::move(v), site.tail, final);
    }

    // The whole application handed to the machine.
    Step site_machine(const DispatchSite& site, uint32_t base, Outcome* final) {
        NodeRef term = instantiate_template(template_of(site.whole), base);
        consume_site(site, base);
        if (!site.tail) frames_.back().pc = site.end;
        return hand_over(std::move(term), site.tail, final);
    }

    Step take_block(const DispatchSite& site, const BlockKey& key, uint32_t base, const Value* found, int k,
                    bool with_head, Outcome* final) {
        Function& b = compile_block(run_, const_cast<DispatchSite&>(site), key);
        if (!compile_function(run_, b)) {
            if (key.path == BlockPath::INLINE && writes_captured(static_cast<const Function*>(key.what))) ++by_design;
            return site_machine(site, base, final);
        }
        Value head = slot(base, site.head_slot);
        // The found values are read from the head, which goes after them.
        size_t before = values_.size();
        pass_on(site, base, found, k, head, with_head);
        if (!with_head) drop(base, site.head_slot);
        uint32_t n = uint32_t(values_.size() - before);
        if (!site.tail) frames_.back().pc = site.end;
        call(b.code, n, site.tail);
        return Step::GO_ON;
    }

    [[gnu::always_inline]] Step do_return(Outcome* final) {
        Value v = pop();
        uint32_t base = frames_.back().base;
        for (size_t i = base; i < values_.size(); ++i) value_release(values_[i]);
        values_.resize(base);
        if (Function* once = frames_.back().code->once) compile_let_go(*once);
        frames_.pop_back();
        if (frames_.size() == stop_) {
            *final = Outcome{box(v), false};
            return Step::RETURNED;
        }
        if (frames_.back().pc & FOLDED) unfold_caller(frames_.back());
        if (folded_ >= frames_.size()) folded_ = frames_.size() - 1;  // it runs again
        values_.push_back(v);
        return Step::GO_ON;
    }

    // Asked by the node store before it takes a new slab: the pages a deep
    // recursion's frames and values took, once it has returned, go back to
    // the system, for the values it returns to use.
    static void give_back_stacks(void* context) {
        auto* self = static_cast<Executor*>(context);
        self->values_.give_back();
        self->frames_.give_back();
        self->chains_.give_back();
        // A recursion that has returned has its next one folded as soon.
        self->fold_mark_ = std::min(self->fold_mark_, self->values_.size() + FOLD_DEPTH);
    }

    // ---- the loop ---------------------------------------------------------------

    [[gnu::noinline]] void make_closure(const Instr& in, uint32_t base) {
        const Template& tpl = template_of(in.a);
        Closure* c = closure_new(in.function, uint32_t(tpl.slots.size()));
        size_t made = values_.size() - in.c;
        for (size_t i = 0; i < tpl.slots.size(); ++i) {
            uint32_t s = tpl.slots[i];
            c->values[i] = s & STACK_SLOT ? values_[made + (s & ~STACK_SLOT)] : value_copy(checked(values_[base + s]));
        }
        values_.resize(made);
        values_.push_back(value_of_closure(c));
    }

    // A local's small integer as its digit leaf.
    [[gnu::noinline]] static void box_local(Value& v) {
        if ((v.bits & 1) && v.bits != UNSET_LOCAL.bits) v = value_of_node(small_box(value_number(v)));
    }

    [[gnu::noinline]] void make_partial(const Instr& in) {
        Closure* c = closure_new_partial(in.node, in.c);
        size_t first = values_.size() - in.c;
        for (uint32_t i = 0; i < in.c; ++i) c->values[i] = values_[first + i];
        values_.resize(first);
        values_.push_back(value_of_closure(c));
    }

    // The value of a constant whose entry holds no value yet, pushed.
    [[gnu::noinline]] Step constant(const Instr& in, uint32_t base, Outcome* final) {
        Node* d = in.definition->node;
        bool pending = core_lead_byte(d) == ')';  // being computed: a value that needs itself
        if (!pending && node_binder_kind(d) != 'u') {
            Step computed = compute_constant(in, final);
            if (computed != Step::RETURNED) return computed;
        }
        NodeRef term = instantiate_template(template_of(in.a), base);
        bool handed = pending ? push_reduced_by_design(std::move(term), final) : push_reduced(std::move(term), final);
        return handed ? Step::GO_ON : Step::ABORTED;
    }

    // A constant met for the first time: marked pending, its body computed
    // by code of its own, its value stored and pushed, as the machine's
    // contraction and cache head do. RETURNED (nothing pushed) for the
    // machine to take instead: a body code cannot run, a constant evaluated
    // at each use.
    [[gnu::noinline]] Step compute_constant(const Instr& in, Outcome* final) {
        Node* name = template_of(in.a).term;
        DefsMap& defs = definitions_instance();
        auto entry = defs.find(leaf_node_text(name));
        if (entry == defs.end()) return Step::RETURNED;
        Function* f = constant_function(entry->second.node);
        if (f == nullptr) return Step::RETURNED;
        GlobalsWork work;
        Contractum marked = global_name_contract(name, entry, nullptr, 0, work);
        Node* t = marked.term.node;
        if (marked.abort || node_is_leaf(t) || !node_is_leaf(pair_left(t)) || core_lead_byte(pair_left(t)) != ')') {
            // Not a first meeting after all: the machine takes what it gave.
            if (!push_reduced(std::move(marked.term), final)) return Step::ABORTED;
            return Step::GO_ON;
        }
        Outcome r = execute(*f, 0);
        if (r.aborted) {
            *final = abort_run(std::move(r.value));
            return Step::ABORTED;
        }
        Contractum stored = cache_head_contract(noderef_wrap(pair_left(t)), std::move(r.value), work);
        values_.push_back(value_from_node(std::move(stored.term)));
        return Step::GO_ON;
    }

    // The code of a constant's body (kept for the run), or null.
    Function* constant_function(Node* body) {
        auto it = run_.constants.find(body);
        if (it == run_.constants.end()) {
            Function f;
            f.kind = FunctionKind::MAIN;
            f.term = body;
            run_.functions.push_back(std::move(f));
            run_.terms.push_back(noderef_wrap(body));  // the key stays this body's
            it = run_.constants.emplace(body, &run_.functions.back()).first;
        }
        return compile_function(run_, *it->second) ? it->second : nullptr;
    }

    // A small integer's digit leaf as the run shares it, for a builtin that
    // needs an argument as a node.
    static Node* box_for_builtin(void* run, i64 n) { return small_box_again(*static_cast<Run*>(run), n); }

    // The builtin called on the n values on top of the stack (taken over):
    // its result, or a null handle with a small integer result in *small.
    NodeRef invoke(const BuiltinEntry& entry, uint32_t n, i64* small) {
        BuiltinCall call;
        size_t first = values_.size() - n;
        for (uint32_t k = 0; k < n; ++k) {
            Value v = values_[first + k];
            if (v.bits & 1) {
                call.nodes[k] = nullptr;
                call.smalls[k] = value_number(v);
            } else {
                call.nodes[k] = box_raw(v);
            }
        }
        call.count = int(n);
        values_.resize(first);
        call.box = box_for_builtin;
        call.context = &run_;
        call.small_result = small;
        builtin_texts_settle(entry);
        FailBuiltinRunning running(entry.name);
        return entry.fn(std::move(call));
    }

    // The builtin's quick way on the n values on top of the stack: true,
    // with them released and its answer pushed, when it takes the call.
    [[gnu::always_inline]] bool quick_call(const BuiltinEntry& entry, uint32_t n) {
        BuiltinQuick q;
        size_t first = values_.size() - n;
        for (uint32_t k = 0; k < n; ++k) {
            Value v = values_[first + k];
            q.nodes[k] = value_node(v);
            q.smalls[k] = value_number(v);
            q.kept[k] = false;
            if (value_closure(v) != nullptr) return false;  // the builtin boxes it
        }
        q.box = box_for_builtin;
        q.context = &run_;
        builtin_texts_settle(entry);
        if (!entry.quick(q)) return false;
        release_untaken(q, &values_[first], n);
        values_.resize(first);
        if (q.node == nullptr) {
            values_.push_back(value_small(q.small));
            return true;
        }
        node_compute_tag(q.node);  // as a builtin's result is (see call_values)
        values_.push_back(value_of_node(q.node));
        return true;
    }

    // Releases the arguments of a quick call but those it took over.
    static void release_untaken(const BuiltinQuick& q, const Value* args, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k)
            if (value_node(args[k]) == nullptr || q.nodes[k] != nullptr) value_release(args[k]);
    }

    // Done with an operand of a quick call, which may have taken its
    // reference over (only from an operand read for the last time).
    void done_quick(const Operand& o, Value v, bool taken, uint32_t base) {
        if (!taken || value_node(v) == nullptr) return done(o, v, base);
        if (o.source == Source::MOVED) take(base, o.slot);
    }

    // rank of an array or a text, read in place without the call.
    [[gnu::always_inline]] bool rank_step(const Instr& in, Value a, uint32_t base) {
        Node* v = value_node(a);
        i64 n = 0;
        if (v == nullptr || !rank_of(v, &n)) return false;
        done(in.x, a, base);
        values_.push_back(value_small(n));
        return true;
    }

    // look at a small index, the commonest quick call, read in place
    // without the call: what look's quick way gives (a number unboxed).
    // False, nothing done, for anything else.
    [[gnu::always_inline]] bool look_step(const Instr& in, Value a, Value b, uint32_t base) {
        Node* v = value_node(a);
        i64 i = 0, small = 0;
        Node* element = nullptr;
        if (v == nullptr || !small_or_kept(b, &i)) return false;
        if (!look_at(v, i, &element, &small)) return false;
        Value out = value_small(small);
        if (element != nullptr) {
            node_retain(element);
            out = value_of_node(element);
        }
        done(in.x, a, base);
        done(in.y, b, base);
        values_.push_back(out);
        return true;
    }

    // cork of an array or a byte string that nothing else holds, at a small
    // index, on the three values on top of the stack, written in place
    // without the call: what cork's quick way writes (a value stored into
    // an array with the stack's reference, a small integer boxed as the
    // builtin boxes it). False, nothing done, for anything else.
    [[gnu::always_inline]] bool cork_step() {
        size_t first = values_.size() - 3;
        Value x = values_[first + 2];
        Node* v = value_node(values_[first]);
        i64 i = 0, byte = 0;
        if (v == nullptr || !node_is_leaf(v) || node_refcount(v) != 1 || !small_or_kept(values_[first + 1], &i))
            return false;
        if (leaf_head(v)[0] == 0x0A) {
            if (value_closure(x) != nullptr) return false;  // the builtin boxes it
            Node* element = (x.bits & 1) ? small_box_again(run_, value_number(x)) : value_node(x);
            if (!cork_slot_at(v, i, element)) {
                if (x.bits & 1) node_release(element);
                return false;
            }
        } else {
            if (!small_or_kept(x, &byte) || !cork_byte_at(v, i, byte)) return false;
            value_release(x);
        }
        value_release(values_[first + 1]);
        values_.resize(first + 1);
        node_compute_tag(v);  // as a builtin's result is (see call_values)
        return true;
    }

    // QUICK: the builtin's quick way on its operands (and a third argument
    // on the stack): true, with them done with and its answer pushed, when
    // it takes the call; else false, with every argument on the stack in
    // order for the builtin.
    [[gnu::always_inline]] bool quick_operands(const Instr& in, uint32_t base) {
        Value third = in.c == 3 ? pop() : Value{1};
        Value b = in.c >= 2 ? peek(in.y, base) : Value{1};
        Value a = peek(in.x, base);
        builtin_texts_settle(*in.builtin);
        if (in.builtin->quick == look_quick && look_step(in, a, b, base)) return true;
        if (in.builtin->quick == rank_quick && rank_step(in, a, base)) return true;
        BuiltinQuick q;
        Value args[3] = {a, b, third};
        for (uint32_t k = 0; k < 3; ++k) {
            q.nodes[k] = value_node(args[k]);
            q.smalls[k] = value_number(args[k]);
        }
        q.kept[0] = in.x.source == Source::LOCAL;
        q.kept[1] = in.y.source == Source::LOCAL;
        q.kept[2] = false;
        q.box = box_for_builtin;
        q.context = &run_;
        bool closure = value_closure(a) != nullptr || value_closure(b) != nullptr || value_closure(third) != nullptr;
        if (!closure && in.builtin->quick(q)) {
            done_quick(in.x, a, q.nodes[0] == nullptr, base);
            if (in.c >= 2) done_quick(in.y, b, q.nodes[1] == nullptr, base);
            value_release(third);
            if (q.node == nullptr) {
                values_.push_back(value_small(q.small));
            } else {
                node_compute_tag(q.node);  // as a builtin's result is (see call_values)
                values_.push_back(value_of_node(q.node));
            }
            return true;
        }
        Value oa = own(in.x, a, base);
        Value ob = in.c >= 2 ? own(in.y, b, base) : Value{1};
        values_.push_back(oa);
        if (in.c >= 2) values_.push_back(ob);
        if (in.c == 3) values_.push_back(third);
        return false;
    }

    // The value of a builtin's call on the n values on top of the stack,
    // pushed; false after an abort, with *final the run's value.
    [[gnu::noinline]] bool call_values(const BuiltinEntry& entry, uint32_t n, Outcome* final) {
        i64 small = 0;
        NodeRef r = invoke(entry, n, &small);
        if (r.node == nullptr) {
            values_.push_back(value_small(small));
            return true;
        }
        // What the result is (a name, a number, data) is fixed now, as the
        // machine fixes it when the result comes into its focus: bytes
        // written over a data text later never make it a name.
        node_compute_tag(r.node);
        if (machine_result_aborts(r.node)) {
            *final = abort_run(abort_value(std::move(r)));
            return false;
        }
        values_.push_back(value_from_node(std::move(r)));
        return true;
    }

    // The frame on top is read into the loop's own variables (its code, its
    // next instruction and its base) and written back only around what
    // changes frames: a call, a return, a dispatch.
    Outcome loop() {
        Outcome final{nullptr, false};
        const Code* code = nullptr;
        const Instr* instrs = nullptr;
        const Instr* pc = nullptr;  // the next instruction
        uint32_t base = 0;
        auto load = [&] {
            const Frame& f = frames_.back();
            code = f.code;
            instrs = f.code->instrs.data();
            pc = instrs + f.pc;
            base = f.base;
        };
        auto save = [&] { frames_.back().pc = uint32_t(pc - instrs); };
        load();
        // Each instruction's code jumps to the next one's itself, through
        // the table of their labels (the compiler's labels as values), so
        // that the branch to the next instruction is predicted from the
        // kind of the one before, as it could not be from one shared
        // dispatch. Such a jump leaves a block without running destructors:
        // no code jumps on while a handle of its own holds a reference.
        // A row per arithmetic kind, each labelling the four arithmetic
        // instructions (ARITH, ARITH_LN, BRANCH, BRANCH_LN) for its kind;
        // every other label is the same in every row. A test is by a
        // comparison or the sign alone.
#define VORN_ROW(K, BRANCH, BRANCH_LN)                                                                               \
    {                                                                                                                \
        &&op_local, &&op_move, &&op_drop, &&op_const_int, &&op_const_node, &&op_const_real, &&op_store, &&op_pop,    \
            &&op_arith_##K, &&op_arith_ln_##K, &&BRANCH, &&BRANCH_LN, &&op_jump, &&op_call, &&op_tail_call,          \
            &&op_apply, &&op_tail_apply, &&op_return, &&op_builtin, &&op_quick, &&op_build, &&op_generic,            \
            &&op_constant, &&op_closure, &&op_const_closure, &&op_partial, &&op_dispatch, &&op_listcase,             \
            &&op_unpair, &&op_box, &&op_tail_cons, &&op_close_cells, &&op_switch_ln, &&op_enter_once, &&op_call_levels,  \
            &&op_levels_back,                                                                                        \
    }
#define VORN_ROW_TESTS(K) VORN_ROW(K, op_branch_##K, op_branch_ln_##K)
#define VORN_ROW_NO_TESTS(K) VORN_ROW(K, op_no_test, op_no_test)
        static void* const CODE[][OP_ROW] = {  // by Arith, then by Op (see instr_label)
            VORN_ROW_NO_TESTS(PLUS), VORN_ROW_NO_TESTS(DASH), VORN_ROW_NO_TESTS(MULT), VORN_ROW_NO_TESTS(OVER),
            VORN_ROW_NO_TESTS(CENT), VORN_ROW_TESTS(LESS),    VORN_ROW_TESTS(GTEQ),    VORN_ROW_TESTS(SAME),
            VORN_ROW_TESTS(DIFF),    VORN_ROW_TESTS(BUCK),
        };
#undef VORN_ROW
#undef VORN_ROW_TESTS
#undef VORN_ROW_NO_TESTS
        static_assert(std::size(CODE) == size_t(Arith::BUCK) + 1, "a row for every Arith, BUCK the last");
        void* const* const LABELS = &CODE[0][0];  // the rows one after the other
        static_assert(size_t(Op::LEVELS_BACK) + 1 <= OP_ROW, "a label for every Op, LEVELS_BACK the last");
        // BRANCH_LN by kind, for a switch whose local holds no small integer.
        static void* const BRANCH_LN[] = {
            &&op_no_test,       &&op_no_test,       &&op_no_test,       &&op_no_test,       &&op_no_test,
            &&op_branch_ln_LESS, &&op_branch_ln_GTEQ, &&op_branch_ln_SAME, &&op_branch_ln_DIFF, &&op_branch_ln_BUCK,
        };
        const Instr* in = nullptr;
        Step step = Step::GO_ON;
        std::array<Value, 2> general{};  // ARITH's operands on the way to op_arith_general
#define VORN_NEXT()                                 \
    do {                                            \
        if (step != Step::GO_ON) goto stopped;      \
        in = pc++;                                  \
        goto* LABELS[instr_label(in)];              \
    } while (0)
        VORN_NEXT();
        {
            op_local:
                values_.push_back(value_copy(checked(values_[base + in->a])));
                VORN_NEXT();
            op_move:
                values_.push_back(checked(take(base, in->a)));
                VORN_NEXT();
            op_drop:
                drop(base, in->a);
                VORN_NEXT();
            op_const_int:
                values_.push_back(value_small(in->imm));
                VORN_NEXT();
            op_const_node:
                node_retain(in->node);
                values_.push_back(value_of_node(in->node));
                VORN_NEXT();
            op_const_real: {
                double d;
                std::memcpy(&d, &in->imm, sizeof d);
                values_.push_back(value_from_node(real_make_leaf(d)));
                VORN_NEXT();
            }
            op_box:
                box_local(values_[base + in->a]);
                VORN_NEXT();
            op_store: {
                Value v = pop();
                value_release(values_[base + in->a]);
                values_[base + in->a] = v;
                VORN_NEXT();
            }
            op_pop:
                value_release(pop());
                VORN_NEXT();
            op_enter_once: {
                // Entered again while its first frame runs, or by its own
                // tail call: a frame may still be in it, so it stays.
                Function& f = *in->function;
                if (f.entered) {
                    f.once = false;
                    f.code.once = nullptr;
                }
                f.entered = true;
                VORN_NEXT();
            }
            op_switch_ln: {
                // A small integer in the local: one jump, where the chain
                // of tests would take it; anything else runs the chain.
                i64 x = 0;
                if (!small_or_kept(values_[base + in->x.slot], &x)) goto* BRANCH_LN[int(in->kind)];
                const Switch& table = code->switches[in->a];
                uint64_t i = uint64_t(x) - uint64_t(table.low);
                pc = instrs + (i < table.targets.size() ? table.targets[i] : table.otherwise);
                VORN_NEXT();
            }
            // Each arithmetic instruction has a label per kind, which the
            // jump to it picks (CODE is by kind, then by op): the step on
            // small integers and reals is made for its kind, with no test
            // of the kind left; the builtin's way past it is shared.
#define VORN_ARITH_LABELS(K)                                                     \
    op_arith_ln_##K:                                                             \
        if (arith_local_step<Arith::K>(*in, base)) VORN_NEXT();                  \
        /* Anything else: on to ARITH's way, just below. */                      \
    op_arith_##K: {                                                              \
        Value b = peek(in->y, base), a = peek(in->x, base);                      \
        int r = arith_step<Arith::K>(*in, a, b, base);                           \
        if (r < 0) {                                                             \
            general = {a, b};                                                    \
            goto op_arith_general;                                               \
        }                                                                        \
        if (is_comparison(Arith::K))                                             \
            values_.push_back(value_from_node(noderef_from_cstr(r ? "K" : "H"))); \
        VORN_NEXT();                                                             \
    }
#define VORN_BRANCH_LABELS(K)                                                    \
    op_branch_ln_##K: {                                                          \
        int r = branch_local_step<Arith::K>(*in, base);                          \
        if (r >= 0) {                                                            \
            if (!r) pc = instrs + in->b;                                         \
            VORN_NEXT();                                                         \
        }                                                                        \
    } /* Anything else: on to BRANCH's way, just below. */                       \
    op_branch_##K: {                                                             \
        Value b = peek(in->y, base), a = peek(in->x, base);                      \
        int truth = arith_step<Arith::K>(*in, a, b, base);                       \
        if (truth < 0) truth = branch_values(*in, a, b, base, &final);           \
        if (truth == BRANCH_STOPPED) return final;                               \
        if (truth == BRANCH_APPLIED) pc = instrs + in->imm;                      \
        if (truth == 0) pc = instrs + in->b;                                     \
        VORN_NEXT();                                                             \
    }
            VORN_ARITH_LABELS(PLUS)
            VORN_ARITH_LABELS(DASH)
            VORN_ARITH_LABELS(MULT)
            VORN_ARITH_LABELS(OVER)
            VORN_ARITH_LABELS(CENT)
            VORN_ARITH_LABELS(LESS)
            VORN_ARITH_LABELS(GTEQ)
            VORN_ARITH_LABELS(SAME)
            VORN_ARITH_LABELS(DIFF)
            VORN_ARITH_LABELS(BUCK)
            VORN_BRANCH_LABELS(LESS)
            VORN_BRANCH_LABELS(GTEQ)
            VORN_BRANCH_LABELS(SAME)
            VORN_BRANCH_LABELS(DIFF)
            VORN_BRANCH_LABELS(BUCK)
#undef VORN_ARITH_LABELS
#undef VORN_BRANCH_LABELS
            op_arith_general: {
                // ARITH's way past its kind's step, on the operands from
                // peek (general): the builtin's answer, or a stack's step
                // in place.
                Value ob = own(in->y, general[1], base), oa = own(in->x, general[0], base);
                if ((in->kind == Arith::OVER || in->kind == Arith::DASH) && stack_step(in->kind, oa, ob)) VORN_NEXT();
                {  // the handle's scope ends before the jump on
                    NodeRef t = arith_builtin(in->kind, oa, ob);
                    if (machine_result_aborts(t.node)) return abort_run(abort_value(std::move(t)));
                    values_.push_back(value_from_node(std::move(t)));
                }
                VORN_NEXT();
            }
            op_no_test:
                VORN_ASSERT(false);  // the compiler tests by comparisons and the sign alone
                VORN_NEXT();
            op_listcase: {
                Node* l = value_node(values_[base + in->a]);
                if (l != nullptr && node_is_leaf(l)) {
                    if (core_leaf_is(l, 'K')) VORN_NEXT();
                } else if (l != nullptr && node_tag(l) != TAG_DATA) {
                    const Node* jh = pair_left(l);
                    if (!node_is_leaf(jh) && core_leaf_is(pair_left(jh), 'J')) {
                        if (in->x.source == Source::MOVED && node_refcount(l) == 1 && node_refcount(jh) == 1)
                            take_fields(l, base, *in);
                        else
                            bind_fields(pair_right(jh), pair_right(l), base, *in);
                        pc = instrs + in->b;
                        VORN_NEXT();
                    }
                }
                pc = instrs + in->imm;
                if (in->c == NO_SLOT) VORN_NEXT();  // the list is applied by what it is
                if (!push_reduced_by_design(instantiate_template(code->templates[in->c], base), &final)) return final;
                VORN_NEXT();
            }
            op_unpair: {
                // A J cell ((J f) g) or a V pair ((V f) g): f and g in place.
                Node* p = value_node(values_[base + in->a]);
                if (p == nullptr || node_is_leaf(p) || node_tag(p) == TAG_DATA) VORN_NEXT();
                const Node* head = pair_left(p);
                if (node_is_leaf(head) || !core_leaf_is(pair_left(head), in->imm ? 'J' : 'V')) VORN_NEXT();
                bind_fields(pair_right(head), pair_right(p), base, *in);
                pc = instrs + in->b;
                VORN_NEXT();
            }
            op_jump:
                pc = instrs + in->b;
                VORN_NEXT();
            op_constant: {
                // A value stored already; a constant met for the first time
                // is computed by its own code and stored as the machine
                // stores it. Anything else (a constant being computed, which
                // ends the run on its cycle mark, an entry evaluated at each
                // use) goes to the machine.
                if (Node* d = core_stored_value(in->definition)) {
                    node_retain(d);
                    values_.push_back(value_of_node(d));
                    VORN_NEXT();
                }
                save();
                step = constant(*in, base, &final);
                if (step == Step::GO_ON) load();
                VORN_NEXT();
            }
            op_generic:
                if (!push_reduced(instantiate_template(code->templates[in->a], base), &final)) return final;
                VORN_NEXT();
            op_closure:
                make_closure(*in, base);
                VORN_NEXT();
            op_const_closure:
                ++in->closure->refs;
                values_.push_back(value_of_closure(in->closure));
                VORN_NEXT();
            op_build:
                values_.push_back(value_of_node(build(in->node, in->c, in->imm)));
                VORN_NEXT();
            op_partial:
                make_partial(*in);
                VORN_NEXT();
            op_builtin:
                if (in->builtin->quick == cork_quick && cork_step()) VORN_NEXT();
                if (in->builtin->quick != nullptr && quick_call(*in->builtin, in->c)) VORN_NEXT();
                if (!call_values(*in->builtin, in->c, &final)) return final;
                VORN_NEXT();
            op_quick:
                if (quick_operands(*in, base)) VORN_NEXT();
                if (!call_values(*in->builtin, in->c, &final)) return final;
                VORN_NEXT();
            op_call_levels:
                levels_charge(size_t(in->imm));  // then the call itself
            op_call:
            op_tail_call: {
                Function& f = *in->function;
                bool tail = in->op == Op::TAIL_CALL;
                save();
                if (!f.compiled && !compile_function(run_, f)) {
                    if (writes_captured(&f)) ++by_design;
                    step = hand_over(uncompiled_call(f, in->c), tail, &final);
                } else {
                    call(f.code, in->c, tail);
                }
                if (step == Step::GO_ON) load();
                VORN_NEXT();
            }
            op_tail_cons:
                save();
                step = tail_cons(*in, &final);
                if (step == Step::GO_ON) load();
                VORN_NEXT();
            op_close_cells:
                values_.push_back(chain_close(pop()));
                VORN_NEXT();
            op_levels_back:
                ahead_discharge(size_t(in->imm));
                VORN_NEXT();
            op_apply:
            op_tail_apply:
                save();
                step = apply(in->c, in->op == Op::TAIL_APPLY, &final);
                if (step == Step::GO_ON) load();
                VORN_NEXT();
            op_dispatch: {
                // A truth with both arms inline: straight to its arm.
                const DispatchSite& site = run_.sites[in->a];
                int truth = site.h_arm != NO_SLOT ? truth_of(values_.back()) : -1;
                if (truth >= 0) {
                    value_release(pop());
                    drop(base, site.head_slot);
                    pc = instrs + (truth ? site.k_arm : site.h_arm);
                    VORN_NEXT();
                }
                save();
                step = dispatch(site, &final);
                if (step == Step::GO_ON) load();
                VORN_NEXT();
            }
            op_return:
                step = do_return(&final);
                if (step == Step::GO_ON) load();
                VORN_NEXT();
        }
    stopped:
#undef VORN_NEXT
        return Outcome{std::move(final.value), final.aborted};
    }

    // The two fields f and g of a cell or pair (borrowed) into the locals
    // in.x and in.y of the frame at base (unless the code keeps them nowhere).
    void bind_fields(Node* f, Node* g, uint32_t base, const Instr& in) {
        if (in.x.slot == NO_SLOT) return;
        node_retain(f);
        node_retain(g);
        store_fields(f, g, base, in);
    }

    // The references f and g (owned) into the locals in.x and in.y of the
    // frame at base, dropping what those held.
    void store_fields(Node* f, Node* g, uint32_t base, const Instr& in) {
        Value& x = values_[base + in.x.slot];
        value_release(x);
        x = value_of_node(f);
        Value& y = values_[base + in.y.slot];
        value_release(y);
        y = value_of_node(g);
    }

    // The fields of the unshared cell ((J h) t) held by local in.a into the
    // locals in.x and in.y, its records given back: the cell's references
    // move into the locals.
    void take_fields(Node* cell, uint32_t base, const Instr& in) {
        Node* jh = pair_left(cell);
        Node* h = pair_right(jh);
        Node* t = pair_right(cell);
        node_release(pair_left(jh));
        pair_block_free(jh);
        pair_block_free(cell);
        values_[base + in.a] = UNSET_LOCAL;
        store_fields(h, t, base, in);
    }

    Run& run_;
    MachineSession session_;
    GrowStack<Value, 0> values_;  // counted in their frames' levels
    GrowStack<Frame, STACK_LEVEL_BYTES, STACK_LEVELS_FREE> frames_;
    std::vector<LeafSlot> leaf_cache_;
    GrowStack<ConsChain, 0> chains_;  // by frame, the innermost last; counted in their cells
    size_t chain_bytes_ = 0;  // what the open chains and levels_ count against the bound
    size_t chain_held_ = 0;  // what the run's stacks count for them (stack_held)
    size_t stop_ = 0;  // the frames below the innermost execution
    // chain_bytes_ when the innermost execution began: its own chains
    // dropped, what it counts past that is its frames' levels.
    size_t ahead_stop_ = 0;
    size_t folded_ = 0;  // the frames below it were folded, or had no holes, and wait still
    size_t fold_mark_ = FOLD_DEPTH;  // the stack's size at which frames are folded next
    int nesting_ = 0;  // executions started by the machine, one inside the other
    NodeReclaim reclaim_was_;  // what the node store asked before this run
};

}  // namespace

NodeRef compile_evaluate_main(const NodeRef& main, const NodeRef& argument, CompileCounts* counts) {
    CompileCounts ignored;
    if (counts == nullptr) counts = &ignored;
    Run run;
    run.prelude = core_read_prelude();
    run.code_limit = counts->code_limit != 0 ? counts->code_limit : CODE_PER_TEXT_NODE * core_text_size() + CODE_BASE;
    Function* f = nullptr;
    if (run.prelude.frames) {
        // (main a) with a bound to the argument: main is closed, so any
        // letter will do.
        Node* a = core_letter_leaf(run, 'a');
        Function m;
        m.kind = FunctionKind::MAIN;
        m.term = core_apply(run, main.node, &a, 1);
        m.param_letters = {'a'};
        m.arity = 1;
        m.once = true;
        run.functions.push_back(std::move(m));
        f = &run.functions.back();
        if (!compile_function(run, *f)) f = nullptr;
    }
    if (f == nullptr) {
        ++counts->handoffs;
        return machine_evaluate(node_make_app(main, argument));
    }
    Executor executor(run);
    std::vector<Value> args{value_copy(value_of_node(argument.node))};
    NodeRef value = executor.run_function(*f, args);
    counts->handoffs += executor.handoffs;
    counts->by_design += executor.by_design;
    counts->blocks += run.compiled;
    counts->code += run.code_size;
    counts->bounded = counts->bounded || run.bounded;
    return value;
}
