// The compiled evaluator's compiler: from a function's body, read in its
// core form (compile_core.cpp), to code for the stack machine of
// compile_exec.cpp.
//
// Locals are released at their last use on every path: a read that is the
// last one moves the local's reference out, and where a path leaves a local
// unread (a branch not taken, a value nothing reads) the path drops it as it
// begins. So a frame holds no more than the term machine's instantiated body
// would.
#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "arithmetic.h"
#include "binders.h"
#include "call.h"
#include "comparisons.h"
#include "compiled.h"
#include "convert.h"
#include "ends.h"
#include "globals.h"
#include "heads.h"
#include "order.h"
#include "real.h"
#include "stack.h"
#include "tables.h"
#include "tag.h"
#include "values.h"
#include "views.h"

namespace {

// How deep one function's code follows the nesting of its body, and how
// many instructions it grows to, before what is nested further is compiled
// as a block of its own (see expression): a body of any depth and size is
// compiled, a block at a time, its C stack and its code bounded.
constexpr int MAX_NESTING = 200;
constexpr size_t MAX_FUNCTION_CODE = 50000;
// The C stack left below which the compiler goes no deeper, whatever the
// nesting: a run's stack may be small under a memory limit.
constexpr size_t STACK_RESERVE = size_t(256) << 10;
constexpr uint32_t MAX_LOCALS = 512;
// How deep a term that only reads (see Compiler::reads_only) is followed.
constexpr int READS_DEPTH = 16;

using Slots = std::bitset<MAX_LOCALS>;

// The locals in scope: letter to slot.
struct Scope {
    int slot[26];
    Scope() {
        for (int& s : slot) s = -1;
    }
    int of(u8 letter) const { return slot[letter - 'a']; }
};

// Gives up on a body the compiler cannot place every letter of.
struct CannotCompile {};

uint32_t free_letters(const Node* t) {
    node_compute_tag(const_cast<Node*>(t));
    return uint32_t(node_free_mask(t));
}

uint32_t bit(u8 letter) { return uint32_t(1) << (letter - 'a'); }

bool arith_of(BuiltinFn fn, Arith* kind) {
    if (fn == builtin_plus) *kind = Arith::PLUS;
    else if (fn == builtin_dash) *kind = Arith::DASH;
    else if (fn == builtin_mult) *kind = Arith::MULT;
    else if (fn == builtin_over) *kind = Arith::OVER;
    else if (fn == builtin_cent) *kind = Arith::CENT;
    else if (fn == builtin_less) *kind = Arith::LESS;
    else if (fn == builtin_gteq) *kind = Arith::GTEQ;
    else if (fn == builtin_same) *kind = Arith::SAME;
    else if (fn == builtin_diff) *kind = Arith::DIFF;
    else return false;
    return true;
}

// Every letter that stands anywhere in t, bound or free.
uint32_t letters_in(const Node* t) {
    uint32_t used = 0;
    std::vector<const Node*> pending{t};
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (node_is_leaf(n)) {
            if (u8 x = core_letter(n)) used |= bit(x);
            continue;
        }
        if (node_tag(n) == TAG_DATA) continue;
        pending.push_back(pair_left(n));
        pending.push_back(pair_right(n));
    }
    return used;
}

class Compiler {
public:
    Compiler(Run& run, Function& f) : run_(run), f_(f), code_(f.code) {}

    void compile() {
        if (f_.once) {
            Instr in(Op::ENTER_ONCE);
            in.function = &f_;
            emit(in);
        }
        body();
        mark_resumes();
    }

private:
    void body() {
        switch (f_.kind) {
        case FunctionKind::GLOBAL: return global();
        case FunctionKind::SHAPE: return shape();
        case FunctionKind::BLOCK: return block();
        case FunctionKind::MAIN:
        case FunctionKind::OVER: return whole_body();
        }
    }

    // ---- where frames wait --------------------------------------------------

    // The next instruction is where the frame waits while a call runs.
    void resume_here() { resumes_.push_back({here(), held_}); }

    // Each instruction a frame waits at learns the locals that every path
    // to it leaves unset.
    void mark_resumes() {
        std::sort(resumes_.begin(), resumes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        uint32_t slots = std::min(code_.locals, FOLD_SLOTS);
        for (size_t i = 0; i < resumes_.size();) {
            uint32_t pc = resumes_[i].first;
            Slots held;
            for (; i < resumes_.size() && resumes_[i].first == pc; ++i) held |= resumes_[i].second;
            if (pc >= code_.instrs.size()) continue;
            uint16_t unset = 0;
            for (uint32_t j = 0; j < slots; ++j)
                if (!held.test(j)) unset = uint16_t(unset | 1u << j);
            code_.instrs[pc].unset = unset;
        }
    }

    // ---- frames and locals ------------------------------------------------

    // Parameters: letters[i] in slot i; of two equal letters the later binds.
    Scope parameters(const std::vector<u8>& letters) {
        Scope scope;
        for (size_t i = 0; i < letters.size(); ++i) {
            if (letters[i] < 'a' || letters[i] > 'z') throw CannotCompile{};
            scope.slot[letters[i] - 'a'] = int(i);
            held_.set(i);
        }
        code_.params = uint32_t(letters.size());
        code_.locals = code_.params;
        if (code_.params > MAX_LOCALS / 2) throw CannotCompile{};
        return scope;
    }

    // A local for a binding: one whose binding has ended if there is one.
    // Every path releases a binding's local by the end of its scope (the
    // last read moves it, or a path that does not read it drops it), so
    // the next binding finds it unset.
    uint32_t new_slot() {
        if (!free_slots_.empty()) {
            uint32_t s = free_slots_.back();
            free_slots_.pop_back();
            return s;
        }
        if (code_.locals == MAX_LOCALS) throw CannotCompile{};
        return code_.locals++;
    }

    // The scope of the binding in slot s has ended.
    void end_binding(uint32_t s) {
        held_.reset(s);
        free_slots_.push_back(s);
    }

    Slots slots_of(uint32_t letters, const Scope& scope) const {
        Slots s;
        for (int i = 0; letters != 0 && i < 26; ++i)
            if (letters & (uint32_t(1) << i)) {
                if (scope.slot[i] < 0) throw CannotCompile{};
                s.set(size_t(scope.slot[i]));
            }
        return s;
    }

    Slots needs(const Node* t, const Scope& scope) const { return slots_of(free_letters(t), scope); }

    Slots needs(Node* const* terms, int n, const Scope& scope) const {
        return slots_of(free_letters_of(terms, n), scope);
    }

    uint32_t emit(Instr in) {
        code_.instrs.push_back(in);
        return uint32_t(code_.instrs.size() - 1);
    }

    uint32_t here() const { return uint32_t(code_.instrs.size()); }

    void finish(bool tail) {
        if (tail) emit(Instr(Op::RETURN));
    }

    // Drops every held local that keep does not name.
    void release_except(const Slots& keep) {
        Slots dead = held_ & ~keep;
        for (uint32_t i = 0; i < code_.locals && dead.any(); ++i)
            if (dead.test(i)) {
                emit(Instr(Op::DROP, i));
                dead.reset(i);
                held_.reset(i);
            }
    }

    // Pushes a local: moved out when nothing in live reads it again.
    void read_local(uint32_t slot, const Slots& live) {
        if (live.test(slot)) {
            emit(Instr(Op::LOCAL, slot));
        } else {
            emit(Instr(Op::MOVE, slot));
            held_.reset(slot);
        }
    }

    void store(uint32_t slot) {
        emit(Instr(Op::STORE, slot));
        held_.set(slot);
    }

    // The template of t; the letter value, if given, stands for a value the
    // instruction hands over itself (NO_SLOT in the template).
    uint32_t make_template(const Node* t, const Scope& scope, u8 value = 0) {
        Template tpl;
        tpl.term = const_cast<Node*>(t);
        template_letters(&tpl, free_letters(t), scope, value);
        if (core_made(run_, t)) fresh_points(tpl, value);
        return add_template(std::move(tpl));
    }

    // The letters of free in a template, each with its local's slot (the
    // letter value, if given, with none).
    static void template_letters(Template* tpl, uint32_t free, const Scope& scope, u8 value) {
        for (int i = 0; i < 26; ++i)
            if (free & (uint32_t(1) << i)) {
                bool given = value == u8('a' + i);
                if (scope.slot[i] < 0 && !given) throw CannotCompile{};
                tpl->letters.push_back(u8('a' + i));
                tpl->slots.push_back(given ? NO_SLOT : uint32_t(scope.slot[i]));
            }
    }

    uint32_t add_template(Template tpl) {
        code_.templates.push_back(std::move(tpl));
        return uint32_t(code_.templates.size() - 1);
    }

    // The closed subterms the compiler made in a template's term, each put
    // under a letter of its own that stands nowhere in the term, so that
    // every instantiation copies them anew (the program's own nodes hold
    // none: only made nodes are walked).
    void fresh_points(Template& tpl, u8 value) {
        std::vector<Node*> points;
        std::vector<Node*> pending{tpl.term};
        while (!pending.empty()) {
            Node* n = pending.back();
            pending.pop_back();
            if (!core_made(run_, n) || node_is_leaf(n)) continue;
            if (node_free_mask(n) == 0) {
                points.push_back(n);
                continue;
            }
            pending.push_back(pair_right(n));
            pending.push_back(pair_left(n));
        }
        if (points.empty()) return;
        uint32_t taken = letters_in(tpl.term) | (value != 0 ? bit(value) : 0);
        std::vector<Node*> leaves;
        for (size_t i = 0; i < points.size(); ++i) {
            u8 x = core_free_letter(taken);
            if (x == 0) throw CannotCompile{};
            taken |= bit(x);
            leaves.push_back(core_letter_leaf(run_, x));
            tpl.letters.push_back(x);
            tpl.slots.push_back(FRESH_SLOT | uint32_t(i));
        }
        tpl.term = core_keep(run_, replace_nodes(tpl.term, points, leaves));
        tpl.fresh = std::move(points);
    }

    // t with each node of points (subterms of t naming a letter, or made
    // ones) replaced by the leaf of the same index: the nodes above them
    // are rebuilt, the rest shared.
    // With each_place, a node that points holds k times (a subterm the
    // text shares between k places) takes a leaf of its own at each of its
    // first k places, as substitution builds each place anew.
    NodeRef replace_nodes(Node* t, const std::vector<Node*>& points, const std::vector<Node*>& leaves,
                          bool each_place = false) {
        std::vector<bool> taken(points.size());
        auto stand_for = [&](Node* n) -> Node* {
            auto at = std::find(points.begin(), points.end(), n);
            if (at != points.end()) {
                size_t i = size_t(at - points.begin());
                if (each_place) {
                    size_t j = i;
                    while (j < points.size() && (points[j] != n || taken[j])) ++j;
                    if (j < points.size()) i = j;
                    taken[i] = true;
                }
                return leaves[i];
            }
            if (node_is_leaf(n) || node_tag(n) == TAG_DATA || (node_free_mask(n) == 0 && !core_made(run_, n))) return n;
            return nullptr;
        };
        return core_rebuild(t, stand_for, true);
    }

    // Where a path that handed its term to the machine goes on with the
    // machine's value: it drops what the other paths dropped, then joins
    // them at end (or returns, in tail position).
    uint32_t exit_stub(const Slots& before, const Slots& live, bool tail, std::vector<uint32_t>* jumps) {
        uint32_t at = here();
        if (tail) {
            // Every path in tail position returns the same way: one RETURN
            // serves them all (a long chain of choices has one, not one
            // each).
            if (exit_return_ == NO_SLOT) exit_return_ = emit(Instr(Op::RETURN));
            return exit_return_;
        }
        Slots dead = before & ~live;
        for (uint32_t i = 0; i < code_.locals; ++i)
            if (dead.test(i)) emit(Instr(Op::DROP, i));
        jumps->push_back(emit(Instr(Op::JUMP)));
        return at;
    }

    void patch_jumps(const std::vector<uint32_t>& jumps, uint32_t to) {
        for (uint32_t j : jumps) code_.instrs[j].b = to;
    }

    // ---- function bodies ---------------------------------------------------

    void global() {
        std::vector<u8> letters;
        const Node* body = f_.term;
        for (int i = 0; i < f_.arity; ++i) {
            letters.push_back(core_letter(pair_right(pair_left(body))));
            body = pair_right(body);
        }
        Scope scope = parameters(letters);
        expression(body, scope, Slots(), true);
    }

    void shape() {
        if (core_writes_captured(run_, f_)) throw CannotCompile{};
        Scope scope = parameters(f_.param_letters);
        const Node* body = f_.term;
        for (int i = 0; i < f_.chain; ++i) body = pair_right(body);
        expression(body, scope, Slots(), true);
    }

    void whole_body() {
        Scope scope = parameters(f_.param_letters);
        expression(f_.term, scope, Slots(), true);
    }

    // A dispatch block: its body, or for the strict and over paths the head
    // found at the site (the letter heading the body) on the site's
    // arguments, read from the body alone: a block serves every site whose
    // body and parameters are its own.
    void block() {
        Scope scope = parameters(f_.param_letters);
        if (f_.key.path != BlockPath::STRICT && f_.key.path != BlockPath::OVER)
            return expression(f_.term, scope, Slots(), true);
        Node* head_leaf = nullptr;
        Node* args[MAX_ARGS];
        int n = 0;
        core_spine_parts(f_.term, &head_leaf, args, &n);
        u8 letter = core_letter(head_leaf);
        uint32_t head = uint32_t(scope.of(letter));
        if (f_.key.path == BlockPath::STRICT) {
            Slots keep;
            keep.set(head);
            arguments(args, n, scope, keep);
            read_local(head, Slots());
            emit(Instr(Op::TAIL_APPLY, 0, 0, uint32_t(n)));
            return;
        }
        int c = f_.key.count;
        Slots keep = needs(args + c, n - c, scope);
        keep.set(head);
        arguments(args, c, scope, keep);
        read_local(head, needs(args + c, n - c, scope));
        emit(Instr(Op::APPLY, 0, 0, uint32_t(c)));
        resume_here();
        uint32_t r = new_slot();
        store(r);
        // The head's letter, free in no argument, names the result.
        Scope inner = scope;
        inner.slot[letter - 'a'] = int(r);
        Node* rest = core_apply(run_, head_leaf, args + c, n - c);
        expression(rest, inner, Slots(), true);
    }

    // ---- expressions --------------------------------------------------------

    // The code of t, in scope, with live the locals that what follows reads;
    // in tail position the value is the frame's. Every held local that
    // neither t nor live needs is dropped first. The compiler follows the
    // nesting of a body on the C stack: past MAX_NESTING, past the stack it
    // has room for or past MAX_FUNCTION_CODE instructions, t is a call of a
    // block of its own, compiled when first called with a depth and a size
    // of its own. A table of two thousand elements, a sum of a thousand
    // terms or a main of thousands of statements is so a chain of blocks.
    // Where arms of choices meet one term, it compiles once: in tail
    // position, a term compiled in tail position before with the same
    // locals held, the same live ones and in the same slots is a jump to
    // that code; elsewhere, an argument both arms of a choice compute
    // (share_between_arms) is a call of its block.
    void expression(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        ++depth_;
        around_ = std::exchange(waiting_, 0);
        release_except(needs(t, scope) | live);
        if (tail && join_to(t, scope, live)) {
        } else if (cut_here(t) || (!tail && shared_.count(t) != 0)) {
            term_block(t, scope, live, tail);
        } else {
            if (tail && !node_is_leaf(t)) joins_.emplace(t, Join{here(), held_, live, scope});
            form(t, scope, live, tail);
        }
        around_ = 0;
        --depth_;
    }

    // The code of a term in tail position: where it starts, and the locals
    // held, the live ones and the slots it was compiled with.
    struct Join {
        uint32_t pc;
        Slots held, live;
        Scope scope;
    };

    // A jump to t's code compiled before in tail position with what t
    // reads where it is now; false, nothing emitted, when there is none.
    bool join_to(const Node* t, const Scope& scope, const Slots& live) {
        uint32_t free = free_letters(t);
        for (auto [at, end] = joins_.equal_range(t); at != end; ++at) {
            const Join& j = at->second;
            if (j.held != held_ || j.live != live) continue;
            bool same = true;
            for (int i = 0; i < 26 && same; ++i)
                same = !(free & (uint32_t(1) << i)) || j.scope.slot[i] == scope.slot[i];
            if (!same) continue;
            emit(Instr(Op::JUMP, 0, j.pc));
            held_ = Slots();
            return true;
        }
        return false;
    }

    // The arguments after a choice's two arms go with each arm: each of
    // them that both arms may compile and that is no small term is a block
    // of its own, which both call where it is not in tail position, so
    // that choices nested in such arguments compile once each rather than
    // once for every path that reaches them (in tail position, the arms
    // join).
    void share_between_arms(const Node* first, const Node* second, Node* const* rest, int n) {
        for (int i = 0; i < n; ++i)
            if (!small_term(rest[i]) && std::bitset<26>(free_letters(rest[i])).count() <= size_t(MAX_ARGS) &&
                reaches(first, rest[i]) && reaches(second, rest[i]))
                shared_.insert(rest[i]);
    }

    // Whether compiling t may compile x, one of the terms it was made of:
    // x stands in t's core form, or heads it with the arguments after it
    // (read to a bound; past it, it may).
    bool reaches(const Node* t, const Node* x) {
        Spine s, sx;
        if (!core_spine(run_, t, &s) || !core_spine(run_, x, &sx)) return true;
        if (sx.head == s.head && sx.n <= s.n && std::equal(sx.args, sx.args + sx.n, s.args)) return true;
        std::vector<const Node*> pending;
        if (s.whole != nullptr && s.whole != t) {
            pending.push_back(s.whole);
        } else {
            pending.push_back(s.head);
            pending.insert(pending.end(), s.args, s.args + s.n);
        }
        for (int budget = 4096; !pending.empty(); --budget) {
            const Node* n = pending.back();
            pending.pop_back();
            if (n == x || budget == 0) return true;
            if (node_is_leaf(n) || node_tag(n) == TAG_DATA) continue;
            pending.push_back(pair_left(n));
            pending.push_back(pair_right(n));
        }
        return false;
    }

    // Whether t goes to a block of its own: a term that is no leaf (a leaf
    // is read in place, as the block's call reads its letters), met past
    // the bounds on nesting, stack or code.
    bool cut_here(const Node* t) const {
        if (node_is_leaf(t)) return false;
        return depth_ > MAX_NESTING || stack_room() < STACK_RESERVE || code_.instrs.size() > MAX_FUNCTION_CODE;
    }

    void form(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        node_compute_tag(const_cast<Node*>(t));
        if (u8 x = core_letter(t)) {
            read_local(uint32_t(scope.of(x) < 0 ? throw CannotCompile{} : scope.of(x)), live);
            return finish(tail);
        }
        if (node_free_mask(t) == 0 && node_is_value(const_cast<Node*>(t)))
            return core_made(run_, t) ? made_value(t, scope, live, tail) : constant_value(t, tail);
        if (node_binder_kind(t) == 'u') return closure(t, scope, live, tail);
        if (node_binder_kind(t) == 'i' && pattern(t, scope, live, tail)) return;
        Spine s;
        if (!core_spine(run_, t, &s, true, 4)) return generic(t, scope, live, tail);
        // What a contraction gave back is read as a term of its own: a
        // lambda stays a lambda, a closed value the program's own node.
        if (s.whole != t && s.whole != nullptr) return expression(s.whole, scope, live, tail);
        if (s.n == 0) return lone_head(t, scope, live, tail);
        application(t, s, scope, live, tail);
    }

    // A closed value of the program's own: the node itself, the value the
    // machine takes from the text.
    void constant_value(const Node* t, bool tail) {
        i64 v = 0;
        if (arith_small_integer(t, &v)) {
            Instr in(Op::CONST_INT);
            in.imm = v;
            emit(in);
        } else if (node_binder_kind(t) == 'u') {
            Instr in(Op::CONST_CLOSURE);
            in.closure = shape_static_closure(run_, const_cast<Node*>(t));
            emit(in);
        } else {
            own_node(t);
            lambda_sites_within(t);
        }
        finish(tail);
    }

    // Pushes a node of the program's own. Every node code pushes as it is
    // comes through here: the compiler's own nodes never reach a program.
    void own_node(const Node* t) {
        VORN_ASSERT(!core_made(run_, t));
        Instr in(Op::CONST_NODE);
        in.node = const_cast<Node*>(t);
        emit(in);
    }

    // A closed value the compiler made (a contraction's result, an arm
    // applied to the arguments after it): built anew at each run, as the
    // machine's contraction builds it, sharing what that shares. Its spine
    // is the longest prefix that is the program's own, applied to the
    // arguments above it, each the program's own node or built the same way.
    void made_value(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        Node* args[MAX_ARGS];
        int n = 0;
        const Node* prefix = t;
        while (core_made(run_, prefix)) {
            // A made lambda or leaf has no spine to build it by.
            if (node_is_leaf(prefix) || node_binder_kind(prefix) == 'u' || n == MAX_ARGS) throw CannotCompile{};
            args[n++] = pair_right(prefix);
            prefix = pair_left(prefix);
        }
        std::reverse(args, args + n);
        for (int i = 0; i < n; ++i) {
            if (core_made(run_, args[i])) expression(args[i], scope, live, false);
            else own_node(args[i]);
        }
        Instr in(Op::BUILD, 0, 0, uint32_t(n));
        in.node = const_cast<Node*>(prefix);
        in.imm = node_tagged_arity(const_cast<Node*>(prefix));
        emit(in);
        finish(tail);
    }

    // The closed lambdas of a program value (as the fields of a pair of
    // functions) get sites of their own, so that applying one of them runs
    // its code without reading its shape. A bounded walk.
    void lambda_sites_within(const Node* t) {
        constexpr int MAX_NODES = 4096;
        std::vector<const Node*> stack{t};
        for (int seen = 0; !stack.empty() && seen < MAX_NODES; ++seen) {
            const Node* n = stack.back();
            stack.pop_back();
            if (node_is_leaf(n)) continue;
            node_compute_tag(const_cast<Node*>(n));
            if (node_binder_kind(n) == 'u') {
                if (node_free_mask(n) == 0) shape_of_site(run_, const_cast<Node*>(n));
                continue;
            }
            stack.push_back(pair_right(n));
            stack.push_back(pair_left(n));
        }
    }

    // A term the machine reduces, rebuilt from the locals it names.
    void generic(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        emit(Instr(Op::GENERIC, make_template(t, scope)));
        release_except(live | (held_ & ~needs(t, scope)));
        finish(tail);
    }

    // A lambda with letters of the scope in it: the lambda the machine's
    // instantiation would have made, not yet applied. The values inside it
    // that a local reaches but none of its binders (a pair it returns, a
    // lambda inside it) the machine made when it substituted the locals,
    // once, and every call hands back that one node: the code makes them
    // with the closure, which holds them under letters of their own.
    void closure(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        std::vector<Node*> parts;
        closure_parts(t, &parts);
        Node* lambda = const_cast<Node*>(t);
        std::vector<u8> held;
        if (!parts.empty()) {
            uint32_t taken = letters_in(t);
            std::vector<Node*> leaves;
            for (Node* part : parts) {
                u8 x = core_free_letter(taken);
                if (x == 0) throw CannotCompile{};
                taken |= bit(x);
                held.push_back(x);
                leaves.push_back(core_letter_leaf(run_, x));
                expression(part, scope, live | needs(t, scope), false);
            }
            lambda = core_keep(run_, replace_nodes(lambda, parts, leaves, true));
        }
        if (holds_made_value(lambda)) throw CannotCompile{};
        Template tpl;
        tpl.term = lambda;
        uint32_t free = free_letters(lambda);
        // Every value made for a part goes into the closure: none is left
        // on the stack unowned.
        for (u8 x : held)
            if (!(free & bit(x))) throw CannotCompile{};
        for (int i = 0; i < 26; ++i) {
            if (!(free & (uint32_t(1) << i))) continue;
            u8 x = u8('a' + i);
            auto at = std::find(held.begin(), held.end(), x);
            if (at == held.end() && scope.slot[i] < 0) throw CannotCompile{};
            tpl.letters.push_back(x);
            tpl.slots.push_back(at != held.end() ? STACK_SLOT | uint32_t(at - held.begin()) : uint32_t(scope.slot[i]));
        }
        Instr in(Op::CLOSURE, add_template(std::move(tpl)), 0, uint32_t(parts.size()));
        in.function = &shape_of_site(run_, lambda);
        emit(in);
        release_except(live | (held_ & ~needs(t, scope)));
        finish(tail);
    }

    // The values inside lambda t that no binder on the way to them reaches
    // (t's own or one inside it) but a local does, outermost first, in the
    // order the code makes them: the body, a let's value, an argument, and
    // whatever a binder's scope holds. A head is applied, never handed
    // back, and no place of its own.
    void closure_parts(const Node* t, std::vector<Node*>* parts) const {
        struct Place {
            const Node* n;
            uint32_t bound;
            bool whole;  // the place may hand its value back: a part, if it is one
        };
        std::vector<Place> pending{{t, 0, false}};
        while (!pending.empty()) {
            Place p = pending.back();
            pending.pop_back();
            const Node* n = p.n;
            uint32_t free = free_letters(n);
            if (free == 0 || node_is_leaf(n) || node_tag(n) == TAG_DATA) continue;
            if (p.whole && (free & p.bound) == 0 && hoistable(n)) {
                parts->push_back(const_cast<Node*>(n));
                continue;
            }
            u8 x = 0;
            const Node *body = nullptr, *e = nullptr, *c = nullptr;
            if (core_lambda_parts(n, &x, &body)) {
                pending.push_back({body, p.bound | (x != 0 ? bit(x) : 0), true});
            } else if (core_let_parts(n, &x, &e, &c)) {
                pending.push_back({c, p.bound | bit(x), true});
                pending.push_back({e, p.bound, true});
            } else if (node_binder_kind(n) == 'o') {
                Node* head = nullptr;
                Node* args[MAX_ARGS];
                int k = 0;
                if (!core_spine_parts(const_cast<Node*>(n), &head, args, &k)) continue;
                for (int i = k; i-- > 0;) pending.push_back({args[i], p.bound, true});
                pending.push_back({head, p.bound, false});
            }
        }
    }

    // Whether t, which names a local, is a value whatever values the
    // locals hold: a lambda, or a name short of arguments applied to
    // locals, closed values and such values.
    // A walk with its own stack: such values nest as deep as the text.
    static bool hoistable(const Node* t) {
        std::vector<const Node*> pending{t};
        while (!pending.empty()) {
            const Node* n = pending.back();
            pending.pop_back();
            if (node_binder_kind(n) == 'u') continue;
            Node* head = nullptr;
            Node* args[MAX_ARGS];
            int k = 0;
            if (node_binder_kind(n) != 'o' || !core_spine_parts(const_cast<Node*>(n), &head, args, &k) || k == 0 ||
                !node_is_leaf(head) || core_letter(head) != 0 || node_tag(head) == TAG_DATA)
                return false;
            i64 arity = node_tagged_arity(head);
            if (arity <= k || arity >= ARITY_MAX) return false;
            for (int i = 0; i < k; ++i) {
                if (core_letter(args[i]) != 0) continue;
                if (free_letters(args[i]) != 0)
                    pending.push_back(args[i]);
                else if (!node_is_value(args[i]))
                    return false;
            }
        }
        return true;
    }

    // Whether t holds a closed value the compiler made, which code would
    // build at each call: a closure holds no such node.
    bool holds_made_value(const Node* t) const {
        std::vector<const Node*> pending{t};
        while (!pending.empty()) {
            const Node* n = pending.back();
            pending.pop_back();
            if (!core_made(run_, n) || node_is_leaf(n)) continue;
            if (node_free_mask(n) == 0 && node_is_value(const_cast<Node*>(n))) return true;
            pending.push_back(pair_right(n));
            pending.push_back(pair_left(n));
        }
        return false;
    }

    // A term that is its own head: a value, a constant, a builtin of no
    // argument or a term for the machine.
    void lone_head(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        Node* h = const_cast<Node*>(t);
        if (node_is_leaf(h)) {
            if (const BuiltinEntry* b = core_name_of(run_, h).builtin; b != nullptr && b->arity == 0 && core_lead_byte(h) >= 'a') {
                Instr in(Op::BUILTIN, 0, 0, 0);
                in.node = h;
                in.builtin = b;
                emit(in);
                return finish(tail);
            }
            if (wrapped(h, scope, live, tail)) return;
            if (constant(h, scope)) return finish(tail);
        }
        generic(t, scope, live, tail);
    }

    // A name defined in the wrapped form, NAME(): its body, (I BODY) as
    // stored, is computed again at every use, by a call of its code.
    bool wrapped(Node* h, const Scope& scope, const Slots& live, bool tail) {
        const NodeRef* d = core_name_of(run_, h).definition;
        if (d == nullptr || core_letter(h) != 0 || node_tagged_arity(h) != 0 || !name_is_wrapped(leaf_node_text(h)))
            return false;
        call(compile_global(run_, d->node, h), nullptr, 0, scope, live, tail);
        return true;
    }

    // A global constant: once the machine has stored its value in the
    // definitions, that value is the read's value.
    bool constant(Node* h, const Scope& scope) {
        const NameMeaning& named = core_name_of(run_, h);
        if (core_letter(h) != 0 || named.builtin != nullptr || node_tagged_arity(h) != 0) return false;
        const NodeRef* d = named.definition;
        if (d == nullptr) return false;
        Instr in(Op::CONSTANT, make_template(h, scope));
        in.definition = d;
        emit(in);
        return true;
    }

    // ---- applications -------------------------------------------------------

    void application(const Node* t, const Spine& s, const Scope& scope, const Slots& live, bool tail) {
        uint32_t around = std::exchange(around_, 0);
        Node* h = s.head;
        int n = s.n;
        if (core_leaf_is(h, '\\') && n >= 3) return redex(s, scope, live, tail);
        if (core_leaf_is(h, '{') && n >= 3) {
            if (pattern_applied(s, scope, live, tail)) return;
            return redex(s, scope, live, tail);
        }
        if (!node_is_leaf(h)) return generic(t, scope, live, tail);
        if (u8 x = core_letter(h)) {
            if (scope.of(x) < 0) throw CannotCompile{};
            if (listcase(s, scope, live, tail)) return;
            uint32_t slot = uint32_t(scope.of(x));
            Slots after = live | needs(s.args, n, scope);
            read_local(slot, after);
            // A local read for the last time holds the head while it is
            // looked at: the frame keeps no slot it does not need.
            return dispatch(s.args, n, scope, live, tail, NO_SLOT, after.test(slot) ? NO_SLOT : slot);
        }
        if (core_leaf_is(h, 'L') && n >= 3 && run_.prelude.empty) {
            // The list is the function part of what L makes of it: its value
            // is taken first only when that changes nothing.
            if (core_letter(s.args[0]) != 0 || core_settled_term(run_, s.args[0]))
                return emptiness(s, scope, live, tail);
            // An unfolding that stopped at its limits, its head still L,
            // goes to the machine.
            Spine unfolded;
            if (!core_spine(run_, t, &unfolded, false) || core_leaf_is(unfolded.head, 'L'))
                return generic(t, scope, live, tail);
            if (unfolded.whole != nullptr) return expression(unfolded.whole, scope, live, tail);
            return application(t, unfolded, scope, live, tail);
        }
        if (const BuiltinEntry* b = core_name_of(run_, h).builtin)
            return builtin_call(t, s, b, scope, live, tail, around);
        if (n >= 4 && core_connective(run_, h) != 0) return test_choice(s, scope, live, tail);
        i64 arity = node_tagged_arity(h);
        if (core_lazy_leaf(h)) {
            if (arity > n) return build(t, s, arity, scope, live, tail);
            return generic(t, scope, live, tail);
        }
        const NodeRef* d = core_name_of(run_, h).definition;
        if (d == nullptr) {
            // Data applied as a function: the leaf's value, applied by what
            // it is, as a local holding it would be.
            if (core_letter(h) != 0 || core_made(run_, h) || !head_is_data(h)) return generic(t, scope, live, tail);
            constant_value(h, false);
            return dispatch(s.args, n, scope, live, tail);
        }
        if (arity == 0) {
            if (wrapped(h, scope, live | needs(s.args, n, scope), false)) return dispatch(s.args, n, scope, live, tail);
            if (!constant(h, scope)) return generic(t, scope, live, tail);
            return dispatch(s.args, n, scope, live, tail);
        }
        if (arity < 1 || core_binders(d->node) != arity) return generic(t, scope, live, tail);
        if (n < arity) return build(t, s, arity, scope, live, tail);
        Function& g = compile_global(run_, d->node, h);
        bool in_place = (tiny_body(d->node) || placed_in_caller(g, n > arity)) && inline_depth() < MAX_INLINE_DEPTH;
        if (n == arity && !in_place) return call(g, s.args, n, scope, live, tail, around);
        if (in_place) return inline_call(t, d->node, s, scope, live, tail);
        if (!core_settled(run_, g)) {
            if (Function* over = over_function(g, s.args + arity, n - int(arity)))
                return call(*over, s.args, n, scope, live, tail);
            return over_terms_call(t, g, s, scope, live, tail);
        }
        call(g, s.args, int(arity), scope, live | needs(s.args + arity, n - int(arity), scope), false);
        dispatch(s.args + arity, n - int(arity), scope, live, tail);
    }

    // A global function whose value the arguments it is given beyond its
    // binders could change, when each of those is an atom: its OVER
    // function, which places its body once for every call of that many
    // (the recursion inside it calls it again). An atom's value is had
    // with no effect and never fails, so taking it before the call changes
    // nothing the program can see; any other argument waits in the body
    // placed inline.
    Function* over_function(Function& g, Node* const* extra, int m) {
        for (int i = 0; i < m; ++i)
            if (!atom(extra[i])) return nullptr;
        return compile_over(run_, g, m);
    }

    // A global function given more arguments than it binds, some of them
    // no atoms, whose value those could change: the block of its body
    // applied to them (compile_over_terms). Its own arguments are evaluated
    // and handed over, as the machine evaluates them before it contracts;
    // the ones after it stay terms, whose letters' values go with them.
    // The block is found by what it computes, so a recursion inside it that
    // passes the same terms on calls it again: its code is had once, not
    // placed again at every level of every path.
    void over_terms_call(const Node* t, Function& g, const Spine& s, const Scope& scope, const Slots& live,
                         bool tail) {
        std::vector<u8> letters;
        Function* block = compile_over_terms(run_, g, s.args + g.arity, s.n - g.arity, &letters);
        if (block == nullptr || g.arity + int(letters.size()) > MAX_ARGS) return generic(t, scope, live, tail);
        Node* args[MAX_ARGS];
        int n = 0;
        for (; n < g.arity; ++n) args[n] = s.args[n];
        for (u8 x : letters) args[n++] = core_letter_leaf(run_, x);
        call(*block, args, n, scope, live, tail);
    }

    // Bodies placed inline on the way to the code being compiled.
    int inline_depth() const { return f_.inline_depth + inlined_; }

    // Whether a definition's body, under its binders, is an atom or a name
    // or letter applied to at most three atoms: cheaper in place than called.
    static bool tiny_body(Node* definition) {
        u8 x = 0;
        const Node* body = definition;
        while (core_lambda_parts(body, &x, &body)) {
        }
        return plain_atom(body) || small_call(body, plain_atom, true);
    }

    // Whether a call of g is placed in its caller, where a small body costs
    // less than a call: a small function calling no other (a test, a table
    // read); given the arguments that its value chooses between, when that
    // value is a truth, its tests then choose between them directly, with
    // no call and no truth made. A recursion is called: placed, it would be
    // placed again at every level to the depth bound.
    bool placed_in_caller(Function& g, bool choosing) {
        if (!small_term(g.term)) return false;
        int calls = function_calls(g);
        return calls == 0 && (!choosing || core_truthy(run_, g));
    }

    // Whether t has at most SMALL nodes, a shared one counted at each place:
    // its code, and all the code its choices may place again, is a few
    // instructions.
    static bool small_term(const Node* term) {
        constexpr size_t SMALL = 48;
        std::vector<const Node*> pending{term};
        size_t size = 0;
        while (!pending.empty() && size <= SMALL) {
            const Node* t = pending.back();
            pending.pop_back();
            ++size;
            if (node_is_leaf(t) || node_tag(t) == TAG_DATA) continue;
            pending.push_back(pair_left(t));
            pending.push_back(pair_right(t));
        }
        return size <= SMALL;
    }

    // How many times g's body names a global function, counted to 2.
    int function_calls(const Function& g) {
        std::vector<const Node*> pending{g.term};
        int calls = 0;
        while (!pending.empty() && calls < 2) {
            const Node* t = pending.back();
            pending.pop_back();
            if (node_tag(t) == TAG_DATA) continue;
            if (node_is_leaf(t)) {
                // A binder's leaf is no call; a lazy letter's body is placed as it is.
                if (core_leaf_is(t, '\\') || core_leaf_is(t, '{') || core_lazy_leaf(t)) continue;
                if (compile_global_of_leaf(run_, t) != nullptr) ++calls;
                continue;
            }
            pending.push_back(pair_left(t));
            pending.push_back(pair_right(t));
        }
        return calls;
    }

    // Whether t is a leaf (a letter only where letter_head) applied to at
    // most three terms that are each is_atom.
    static bool small_call(const Node* t, bool (*is_atom)(const Node*), bool letter_head) {
        Node* head = nullptr;
        Node* args[MAX_ARGS];
        int k = 0;
        if (!core_spine_parts(const_cast<Node*>(t), &head, args, &k) || k > 3 || !node_is_leaf(head) ||
            (!letter_head && core_letter(head) != 0))
            return false;
        for (int i = 0; i < k; ++i)
            if (!is_atom(args[i])) return false;
        return true;
    }

    // An atom but a lambda (a body in place would make its lambdas anew at
    // every place, and a recursion anew at every level).
    static bool plain_atom(const Node* t) { return node_binder_kind(t) != 'u' && atom(t); }

    // A global function given more arguments than it takes, whose value
    // the arguments left over could change: its body in place, as the
    // machine contracts it, with those arguments after it. Nested to a
    // bound, so that a function cannot unfold itself for ever.
    void inline_call(const Node* t, Node* definition, const Spine& s, const Scope& scope, const Slots& live,
                     bool tail) {
        if (inline_depth() >= MAX_INLINE_DEPTH) return term_block(t, scope, live, tail);
        Spine redex_spine;
        redex_spine.head = pair_left(pair_left(definition));  // the leaf \ of ((\ x) body)
        redex_spine.args[0] = pair_right(pair_left(definition));
        redex_spine.args[1] = pair_right(definition);
        if (s.n + 2 > MAX_ARGS) return generic(t, scope, live, tail);
        for (int i = 0; i < s.n; ++i) redex_spine.args[2 + i] = s.args[i];
        redex_spine.n = s.n + 2;
        ++inlined_;
        redex(redex_spine, scope, live, tail);
        --inlined_;
    }

    // t past the inline depth bound: a call of its own block, on the
    // locals it names.
    void term_block(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        uint32_t free = free_letters(t);
        std::vector<u8> letters;
        Node* args[26];
        int n = 0;
        for (u8 x = 'a'; x <= 'z'; ++x)
            if (free & bit(x)) {
                if (scope.of(x) < 0) throw CannotCompile{};
                letters.push_back(x);
                args[n++] = core_letter_leaf(run_, x);
            }
        if (n > MAX_ARGS) return generic(t, scope, live, tail);
        call(compile_term_block(run_, const_cast<Node*>(t), letters, f_.once), args, n, scope, live, tail);
    }

    // The arguments in order, each value pushed. A later argument that only
    // reads (see reads_only) a value that an earlier one, itself code, takes
    // for the last time otherwise is computed first, into a local of its
    // own: the earlier one may then change that value in place (a cork
    // nested in a cork whose later arguments look at the array it writes),
    // where the later read, still to come, would have kept it shared and
    // had it copied. The read gives what it would have given after, since
    // nothing changes a value another holds. frames: those the term machine
    // holds around the first while it computes it (see operands), or 0.
    void arguments(Node* const* args, int n, const Scope& scope, const Slots& live, uint32_t frames = 0) {
        bool first[MAX_ARGS] = {};
        int early = 0;
        for (int k = 1; k < n; ++k) early += first[k] = read_first(args, k, scope, live);
        if (early > 0 && free_slots_.size() < size_t(early) && code_.locals + uint32_t(early) >= MAX_LOCALS) {
            early = 0;
            std::fill(first, first + n, false);
        }
        Slots after_reads, temps;  // what the arguments not taken first read; the locals of those taken first
        for (int i = 0; i < n; ++i)
            if (!first[i]) after_reads |= needs(args[i], scope);
        uint32_t temp[MAX_ARGS];
        for (int k = 1; k < n; ++k) {
            if (!first[k]) continue;
            Slots later_reads;
            for (int j = k + 1; j < n; ++j)
                if (first[j]) later_reads |= needs(args[j], scope);
            expression(args[k], scope, live | after_reads | later_reads | temps, false);
            temp[k] = new_slot();
            store(temp[k]);
            temps.set(temp[k]);
        }
        for (int i = 0; i < n; ++i) {
            if (first[i]) {
                temps.reset(temp[i]);
                read_local(temp[i], Slots());
                end_binding(temp[i]);
                continue;
            }
            Slots later_reads;
            for (int j = i + 1; j < n; ++j)
                if (!first[j]) later_reads |= needs(args[j], scope);
            waiting_ = frames > uint32_t(i) ? frames - uint32_t(i) : 0;
            expression(args[i], scope, live | later_reads | temps, false);
        }
    }

    // Whether argument k is read first: it only reads, and looks into a
    // local (look's or rank's first argument) that an earlier argument,
    // code of its own, reads too and nothing after the call reads; and no
    // earlier argument writes through an address (see writes_no_address).
    bool read_first(Node* const* args, int k, const Scope& scope, const Slots& live) {
        Slots earlier;
        for (int j = 0; j < k; ++j)
            if (!in_place(args[j])) earlier |= needs(args[j], scope);
        if ((needs(args[k], scope) & earlier & ~live).none()) return false;  // the common case, at once
        Slots looked;
        if (!reads_only(args[k], scope, &looked, 0) || (looked & earlier & ~live).none()) return false;
        for (int j = 0; j < k; ++j)
            if (!writes_no_address(args[j], 0)) return false;
        return true;
    }

    // Whether leaf t, no letter, is a number or data text of the program,
    // or a global constant whose value is stored already: its read
    // computes nothing.
    bool constant_leaf(const Node* t) {
        u8 lead = core_lead_byte(t);
        if (node_free_mask(t) == 0 && ((lead >= '0' && lead <= '9') || lead == '[')) return true;
        const NameMeaning& named = core_name_of(run_, t);
        return named.builtin == nullptr && named.definition != nullptr &&
               node_tagged_arity(const_cast<Node*>(t)) == 0 && core_stored_value(named.definition) != nullptr;
    }

    // The builtin t applies, its spine in *s, for the walks of reads and
    // writes below; null for any other term (a local, a leaf, a term nested
    // past READS_DEPTH, a spine with no builtin at its head).
    const BuiltinEntry* read_walk_builtin(const Node* t, int depth, Spine* s) {
        if (depth >= READS_DEPTH || !core_spine(run_, t, s) || (s->whole != nullptr && s->whole != t)) return nullptr;
        return core_name_of(run_, s->head).builtin;
    }

    // Whether t changes no value but one it holds alone: a term reads_only
    // takes, or cork, look, rank or an arithmetic or order builtin given
    // such terms. A read may go before it. A write through an address
    // (refl into a text strchr found, redl into a number's digits, a host
    // function given a buffer) changes the value for every holder, so a
    // read before it would see the value as it was; any other term, a
    // function's body among them, may hold such a write.
    bool writes_no_address(const Node* t, int depth) {
        if (core_letter(t) != 0) return true;
        node_compute_tag(const_cast<Node*>(t));
        if (node_is_leaf(t)) return constant_leaf(t);
        Spine s;
        const BuiltinEntry* b = read_walk_builtin(t, depth, &s);
        if (b == nullptr || s.n != int(b->arity) ||
            !(b->reads_values || b->fn == builtin_cork || b->fn == builtin_look || b->fn == builtin_rank))
            return false;
        for (int i = 0; i < s.n; ++i)
            if (!writes_no_address(s.args[i], depth + 1)) return false;
        return true;
    }

    // Whether t only reads values: a local, a number or data text of the
    // program, a constant whose value is stored, or look, rank or an
    // arithmetic builtin but cent given all it takes of such terms. Such a
    // term has no effect but its value (none of those builtins writes into
    // a value another holds, each answers Z
    // where it cannot answer, and none touches errno), so it gives the same
    // value computed before the terms around it. The locals it looks into
    // (look's and rank's first argument) go to *looked.
    bool reads_only(const Node* t, const Scope& scope, Slots* looked, int depth) {
        if (core_letter(t) != 0) return true;
        node_compute_tag(const_cast<Node*>(t));
        if (node_is_leaf(t)) return constant_leaf(t);
        Spine s;
        const BuiltinEntry* b = read_walk_builtin(t, depth, &s);
        Arith kind = Arith::CENT;
        bool view = b != nullptr && (b->fn == builtin_look || b->fn == builtin_rank);
        if (b == nullptr || s.n != int(b->arity) || !(view || (arith_of(b->fn, &kind) && kind != Arith::CENT)))
            return false;
        if (view && core_letter(s.args[0]) != 0) *looked |= needs(s.args[0], scope);
        for (int i = 0; i < s.n; ++i)
            if (!reads_only(s.args[i], scope, looked, depth + 1)) return false;
        return true;
    }

    // A call; around, the frames the term machine holds around it in this
    // body (see waiting_): past the one the frame is, those count as levels
    // of their own while it waits (CALL_LEVELS, LEVELS_BACK).
    void call(Function& g, Node* const* args, int n, const Scope& scope, const Slots& live, bool tail,
              uint32_t around = 0) {
        if (tail && &g == &f_ && uint32_t(n) == code_.params) return self_tail_call(args, n, scope);
        arguments(args, n, scope, tail ? Slots() : live);
        Instr in(tail ? Op::TAIL_CALL : Op::CALL, 0, 0, uint32_t(n));
        in.function = &g;
        bool levels = !tail && around > 1;
        if (levels) {
            in.op = Op::CALL_LEVELS;
            in.imm = i64(around - 1) * i64(STACK_LEVEL_BYTES);
        }
        emit(in);
        if (tail) return;
        resume_here();
        if (levels) {
            Instr back(Op::LEVELS_BACK);
            back.imm = in.imm;
            emit(back);
        }
    }

    // The function calling itself in tail position: a loop. The arguments
    // that are the parameter in their own place stay where they are; the
    // others are computed in order, the parameters they read still the old
    // ones, then stored in their places, and the code starts again with
    // every other local unset, as a call's frame would. As for a call's
    // arguments, one that only reads a value an earlier one would change in
    // place is computed before them all (cli (cork a i v) (i+1) (look a i)
    // writes a in place, not into a copy at every step).
    void self_tail_call(Node* const* args, int n, const Scope& scope) {
        Slots kept;
        for (int i = 0; i < n; ++i)
            if (u8 x = core_letter(args[i]); x != 0 && scope.of(x) == i) kept.set(uint32_t(i));
        std::vector<uint32_t> order;
        Slots first;
        for (int k = 1; k < n; ++k)
            if (!kept.test(uint32_t(k)) && read_first(args, k, scope, kept)) {
                order.push_back(uint32_t(k));
                first.set(uint32_t(k));
            }
        for (int i = 0; i < n; ++i)
            if (!kept.test(uint32_t(i)) && !first.test(uint32_t(i))) order.push_back(uint32_t(i));
        for (size_t m = 0; m < order.size(); ++m) {
            Slots later = kept;
            for (size_t j = m + 1; j < order.size(); ++j) later |= needs(args[order[j]], scope);
            expression(args[order[m]], scope, later, false);
        }
        for (size_t k = order.size(); k-- > 0;) store(order[k]);
        for (uint32_t i = uint32_t(n); i < code_.locals; ++i)
            if (held_.test(i)) emit(Instr(Op::DROP, i));
        emit(Instr(Op::JUMP, 0, 0));
        held_ = Slots();
    }

    // A head that needs more arguments than it has: the arguments are
    // evaluated (nothing takes them unevaluated at a strict place) and the
    // spine built, on the longest prefix of t that is a closed value of the
    // program's own: the machine's instantiation shares that prefix too.
    void build(const Node* t, const Spine& s, i64 arity, const Scope& scope, const Slots& live, bool tail) {
        Node* h = s.head;
        int k = shared_prefix(t, s);
        Node* prefix = k > 0 ? prefix_node(t, s.n - k) : h;
        int n = s.n - k;
        bool stored = t == into_term_;
        box_repeated_locals(s.args + k, n, scope);
        Spine inner;
        Function* cons_call = tail && k == 0 && !stored ? cons_tail_call(s, &inner) : nullptr;
        // Each argument goes into the spine: one that is itself a partial
        // application is built as a spine at once.
        for (int i = k; i < s.n - (cons_call != nullptr ? 1 : 0); ++i) {
            // A number of the text goes in as the text's own leaf, which
            // the machine's spine shares too.
            i64 number = 0;
            if (!core_made(run_, s.args[i]) && free_letters(s.args[i]) == 0 && arith_small_integer(s.args[i], &number)) {
                own_node(s.args[i]);
                continue;
            }
            into_term_ = s.args[i];
            expression(s.args[i], scope, (tail ? Slots() : live) | needs(s.args + i + 1, s.n - i - 1, scope), false);
        }
        into_term_ = nullptr;
        if (cons_call != nullptr) return tail_cons(h, *cons_call, inner, scope);
        // A function's name given too few arguments is a record of them
        // until its term is needed, unless it goes into a term at once; a
        // lazy head's spine, or a spine over a prefix of the program's, is
        // data.
        bool record = k == 0 && n > 0 && !core_lazy_leaf(h) && !stored;
        Instr in(record ? Op::PARTIAL : Op::BUILD, 0, 0, uint32_t(n));
        in.node = prefix;
        in.imm = k == 0 ? arity : node_tagged_arity(prefix);
        emit(in);
        finish(tail);
    }

    // The function of the call in a list cell J h (g a1 ... an) built in
    // tail position, when g is a global function given its n arguments and
    // called (not placed inline): the cell can be made before the call, its
    // tail a hole for the call's value, and the call be a tail call. A list
    // made by a recursion that is not a tail call (J h (merge t b)) is then
    // made at the cost of a loop's, cell by cell as the machine's
    // instantiation makes the term, with no frame waiting for each. The
    // call's spine in *inner. Null for anything else.
    Function* cons_tail_call(const Spine& s, Spine* inner) {
        if (!run_.prelude.lists || !core_leaf_is(s.head, 'J') || s.n != 2) return nullptr;
        const Node* call = s.args[1];
        if (node_is_leaf(call) || !core_spine(run_, call, inner) || inner->whole != call) return nullptr;
        Node* h = inner->head;
        if (!node_is_leaf(h) || core_letter(h) != 0 || core_lazy_leaf(h)) return nullptr;
        const NameMeaning& named = core_name_of(run_, h);
        if (named.builtin != nullptr || named.definition == nullptr) return nullptr;
        i64 arity = node_tagged_arity(h);
        if (arity < 1 || arity != inner->n || core_binders(named.definition->node) != arity) return nullptr;
        // A tree built by both its sides, J (make d) (make d), keeps its
        // frames: each list made ahead would be a cell or two long.
        if (names_leaf(s.args[0], h)) return nullptr;
        Function& g = compile_global(run_, named.definition->node, h);
        bool in_place = (tiny_body(named.definition->node) || placed_in_caller(g, false)) &&
                        inline_depth() < MAX_INLINE_DEPTH;
        return in_place ? nullptr : &g;
    }

    // Whether t holds a leaf of the same text as the name's leaf.
    static bool names_leaf(const Node* t, const Node* name) {
        std::vector<const Node*> pending{t};
        while (!pending.empty()) {
            const Node* n = pending.back();
            pending.pop_back();
            if (node_is_leaf(n)) {
                if (n == name || std::strcmp(reinterpret_cast<const char*>(leaf_head(n)),
                                             reinterpret_cast<const char*>(leaf_head(name))) == 0)
                    return true;
                continue;
            }
            if (node_tag(n) == TAG_DATA) continue;
            pending.push_back(pair_left(n));
            pending.push_back(pair_right(n));
        }
        return false;
    }

    // The cell's head value is on the stack: the call's arguments, then the
    // cell and the tail call.
    void tail_cons(Node* cell_head, Function& g, const Spine& inner, const Scope& scope) {
        arguments(inner.args, inner.n, scope, Slots());
        Instr in(Op::TAIL_CONS, 0, 0, uint32_t(inner.n));
        in.function = &g;
        in.node = cell_head;
        in.imm = node_tagged_arity(cell_head);
        emit(in);
    }

    // A local that a spine's arguments hold twice or more (each itself, or
    // inside a spine that goes into this one) holds its small integer as
    // one leaf from here on, which every place takes, as the machine's
    // substitution puts one leaf in each. Letters in computations the
    // spine holds only the value of do not count.
    void box_repeated_locals(Node* const* args, int n, const Scope& scope) {
        int seen[26] = {};
        std::vector<const Node*> pending(args, args + n);
        while (!pending.empty()) {
            const Node* a = pending.back();
            pending.pop_back();
            if (u8 x = core_letter(a)) {
                if (++seen[x - 'a'] == 2 && scope.of(x) >= 0 && held_.test(uint32_t(scope.of(x))))
                    emit(Instr(Op::BOX, uint32_t(scope.of(x))));
                continue;
            }
            Node* head = nullptr;
            Node* inner[MAX_ARGS];
            int k = 0;
            if (node_is_leaf(a) || node_tag(a) == TAG_DATA || free_letters(a) == 0 ||
                !core_spine_parts(const_cast<Node*>(a), &head, inner, &k) || !node_is_leaf(head) ||
                core_letter(head) != 0 || node_tagged_arity(head) <= k)
                continue;
            pending.insert(pending.end(), inner, inner + k);
        }
    }

    // The node of t with its last m arguments taken off.
    static Node* prefix_node(const Node* t, int m) {
        Node* p = const_cast<Node*>(t);
        for (int i = 0; i < m; ++i) p = pair_left(p);
        return p;
    }

    // How many of s's arguments the longest prefix of t that is a closed
    // value of the program's own holds: 0 when t is not s as written (a
    // rewrite made it), or when no such prefix holds any.
    int shared_prefix(const Node* t, const Spine& s) const {
        const Node* p = t;
        for (int i = s.n; i-- > 0; p = pair_left(p))
            if (node_is_leaf(p) || node_tag(p) == TAG_DATA || pair_right(p) != s.args[i]) return 0;
        if (p != s.head) return 0;
        for (int k = s.n - 1; k > 0; --k) {
            Node* q = prefix_node(t, s.n - k);
            if (!core_made(run_, q) && node_free_mask(q) == 0 && node_is_value(q)) return k;
        }
        return 0;
    }

    void builtin_call(const Node* t, const Spine& s, const BuiltinEntry* b, const Scope& scope, const Slots& live,
                      bool tail, uint32_t around) {
        int k = int(b->arity);
        int n = s.n;
        Node* h = s.head;
        if (n < k) return build(t, s, node_tagged_arity(h), scope, live, tail);
        if (b->fn == builtin_real && real_constant(s.args[0])) {
            if (n == k) return finish(tail);
            return dispatch(s.args + k, n - k, scope, live, tail);
        }
        Arith kind;
        bool arith = k == 2 && arith_of(b->fn, &kind);
        if (arith && is_comparison(kind) && n >= 4 && run_.prelude.truth)
            return choice(s, kind, scope, live, tail, around);
        if (b->fn == builtin_buck && n >= 3 && run_.prelude.truth) return choice(s, Arith::BUCK, scope, live, tail);
        Slots after = live | needs(s.args + k, n - k, scope);
        if (arith) {
            Instr in(Op::ARITH);
            in.kind = kind;
            operands(s.args[0], s.args[1], scope, n > k || !tail ? after : Slots(), &in, around + uint32_t(k));
            if (local_and_number(in)) in.op = Op::ARITH_LN;
            emit(in);
        } else if (quick_operands(s, h, b, scope, n > k || !tail ? after : Slots())) {
        } else {
            // cork computes its arguments under frames of the term machine as
            // arithmetic does; other builtins' are not counted.
            uint32_t frames = b->fn == builtin_cork ? around + uint32_t(k) : 0;
            arguments(s.args, k, scope, n > k || !tail ? after : Slots(), frames);
            Instr in(Op::BUILTIN, 0, 0, uint32_t(k));
            // A builtin's own name, or the builtin an operator names.
            in.node = core_lead_byte(h) >= 'a' ? h : core_name_of(run_, h).definition->node;
            in.builtin = b;
            emit(in);
        }
        if (n == k) return finish(tail);
        dispatch(s.args + k, n - k, scope, live, tail);
    }

    // real of a number or a data text of the program: the real it makes,
    // read once here and pushed as a new leaf of its bytes at each run
    // (CONST_REAL), not read again from the text at each step of a loop.
    // A new leaf each time, as the builtin makes one: = tells two reals of
    // NaN apart by their nodes. False, nothing emitted, for any other
    // argument, and where reading it sets errno, which the program could
    // read after the builtin's call.
    bool real_constant(const Node* x) {
        node_compute_tag(const_cast<Node*>(x));
        if (!node_is_leaf(x) || core_made(run_, x) || node_free_mask(x) != 0) return false;
        u8 lead = core_lead_byte(x);
        if (!((lead >= '0' && lead <= '9') || lead == '[')) return false;
        BuiltinCall call;
        node_retain(const_cast<Node*>(x));
        call.nodes[0] = const_cast<Node*>(x);
        call.smalls[0] = 0;
        call.count = 1;
        int saved = errno;
        errno = 0;
        NodeRef r = builtin_real(std::move(call));
        bool quiet = errno == 0;
        errno = saved;
        if (!quiet || value_kind(r) != VALUE_KIND_REAL) return false;
        double d = real_leaf_value(r);
        Instr in(Op::CONST_REAL);
        std::memcpy(&in.imm, &d, sizeof d);
        emit(in);
        return true;
    }

    // A builtin with a quick way, of one, two or three arguments (the third
    // a small integer of the code): its first two are operands of QUICK,
    // read in place when they are locals or small integers. False, with
    // nothing emitted, for any other call.
    bool quick_operands(const Spine& s, Node* h, const BuiltinEntry* b, const Scope& scope, const Slots& live) {
        int k = int(b->arity);
        if (b->quick == nullptr || k < 1 || k > 3 || (k == 3 && !small_constant(s.args[2]))) return false;
        Instr in(Op::QUICK, 0, 0, uint32_t(k));
        in.node = core_lead_byte(h) >= 'a' ? h : core_name_of(run_, h).definition->node;
        in.builtin = b;
        if (k == 1)
            in.x = operand(s.args[0], scope, live);
        else
            operands(s.args[0], s.args[1], scope, live, &in);
        if (k == 3) expression(s.args[2], scope, live, false);
        emit(in);
        return true;
    }

    static bool small_constant(const Node* t) {
        i64 v = 0;
        node_compute_tag(const_cast<Node*>(t));
        return node_free_mask(t) == 0 && arith_small_integer(t, &v);
    }

    // The two operands of an arithmetic instruction, each read in place
    // when it is a local or a small integer. While the term machine
    // computes the first, it holds the given number of frames around it
    // (see waiting_); around the second one less, as no argument after it
    // waits.
    void operands(const Node* x, const Node* y, const Scope& scope, const Slots& live, Instr* in,
                  uint32_t frames = 0) {
        Slots after_x = live | needs(y, scope);
        waiting_ = frames;
        in->x = operand(x, scope, after_x);
        waiting_ = 0;
        // Before an operand that is code of its own (a call, perhaps), a
        // local goes on the stack: its slot can then die before the call.
        // One read again after the instruction stays where it is: the
        // code reads it there, and keeps it, as the instruction does.
        bool stays = in->x.source == Source::LOCAL && live.test(in->x.slot);
        if ((in->x.source == Source::LOCAL || in->x.source == Source::MOVED) && !stays && !in_place(y)) {
            emit(Instr(in->x.source == Source::MOVED ? Op::MOVE : Op::LOCAL, in->x.slot));
            in->x.source = Source::STACK;
        }
        waiting_ = frames > 0 ? frames - 1 : 0;
        in->y = operand(y, scope, live);
        waiting_ = 0;
        // The same local twice: the first read must not move it (the
        // second, read first, may: the first read copies what it saw).
        if (in->x.source == Source::MOVED && in->y.source != Source::STACK && in->y.source != Source::NUMBER &&
            in->y.slot == in->x.slot)
            in->x.source = Source::LOCAL;
    }

    // Whether an instruction's operands are a local and a small integer,
    // which its fast form reads without looking at their sources.
    static bool local_and_number(const Instr& in) {
        return (in.x.source == Source::LOCAL || in.x.source == Source::MOVED) && in.y.source == Source::NUMBER;
    }

    // Whether an operand is read in place: a local or a small integer.
    static bool in_place(const Node* t) {
        if (core_letter(t) != 0) return true;
        i64 v = 0;
        node_compute_tag(const_cast<Node*>(t));
        return node_free_mask(t) == 0 && arith_small_integer(t, &v);
    }

    Operand operand(const Node* t, const Scope& scope, const Slots& live) {
        Operand o;
        if (u8 x = core_letter(t)) {
            if (scope.of(x) < 0) throw CannotCompile{};
            o.slot = uint32_t(scope.of(x));
            o.source = live.test(o.slot) ? Source::LOCAL : Source::MOVED;
            if (o.source == Source::MOVED) held_.reset(o.slot);
            return o;
        }
        node_compute_tag(const_cast<Node*>(t));
        if (node_free_mask(t) == 0 && arith_small_integer(t, &o.number)) {
            o.source = Source::NUMBER;
            return o;
        }
        expression(t, scope, live, false);
        return o;
    }

    // ((cmp x y) a b c ...): (a c ...) when the comparison gives K, (b c ...)
    // when it gives H; any other value is applied to them all by the machine.
    // The sign test ($ x) chooses the same way.
    void choice(const Spine& s, Arith kind, const Scope& scope, const Slots& live, bool tail, uint32_t around = 0) {
        int k = kind == Arith::BUCK ? 1 : 2;
        Node* const* after = s.args + k;
        int m = s.n - k;
        Instr in(Op::BRANCH);
        in.kind = kind;
        if (k == 2) {
            operands(s.args[0], s.args[1], scope, live | needs(after, m, scope), &in, around + uint32_t(s.n));
        } else {
            in.x = operand(s.args[0], scope, live | needs(after, m, scope));
            in.y.source = Source::NUMBER;
            in.y.number = 0;
        }
        in.c = arms_template(after, m, scope);
        if (local_and_number(in)) in.op = Op::BRANCH_LN;
        uint32_t test = emit(in);
        const Node *first = nullptr, *second = nullptr;
        truth_arms(run_, s, k, &first, &second);
        share_between_arms(first, second, after + 2, m - 2);
        two_arms(test, first, second, scope, live, tail);
    }

    // The template of a value given applied to the m arms after (a b c ...):
    // with no made subterm in them (most choices: those of the text), the
    // arms themselves; else the term (v a b c ...), v a letter free in none
    // of them.
    uint32_t arms_template(Node* const* after, int m, const Scope& scope) {
        bool own = true;  // a term of the program's own holds no made node
        for (int i = 0; i < m; ++i) own = own && !core_made(run_, after[i]);
        if (own) {
            Template tpl;
            tpl.term = nullptr;
            tpl.arms.assign(after, after + m);
            template_letters(&tpl, free_letters_of(after, m), scope, 0);
            return add_template(std::move(tpl));
        }
        u8 v = core_free_letter(free_letters_of(after, m));
        if (v == 0) throw CannotCompile{};
        return make_template(core_apply(run_, core_letter_leaf(run_, v), after, m), scope, v);
    }

    // The arms after the test instruction at test: first, and second where
    // the test jumps to (its b). The test's machine path (its imm) joins
    // them through an exit stub.
    void two_arms(uint32_t test, const Node* first, const Node* second, const Scope& scope, const Slots& live,
                  bool tail) {
        Slots before = held_;
        std::vector<uint32_t> jumps;
        Slots after = arm(first, scope, live, tail, before, &jumps);
        code_.instrs[test].b = here();
        after |= arm(second, scope, live, tail, before, &jumps);
        code_.instrs[test].imm = exit_stub(before, live, tail, &jumps);
        patch_jumps(jumps, here());
        held_ = tail ? Slots() : after;
    }

    // ---- tests of | and & ----------------------------------------------------

    // A place in the code of a test that jumps reach before it is placed:
    // the instructions whose b goes there, the sites whose K or H arm it
    // is, and what the code may hold on the ways to it.
    struct Label {
        std::vector<uint32_t> jumps;
        std::vector<uint32_t> k_sites, h_sites;
        Slots held;
    };

    // What every part of one test shares: where it is, what follows it,
    // and the ways out of it that meet at its end (not in tail position).
    struct TestChain {
        const Scope& scope;
        const Slots& live;
        bool tail;
        std::vector<std::pair<uint32_t, Slots>> stubs;  // BRANCHes and what each holds, for their machine paths
        std::vector<uint32_t> sites;                     // dispatches whose blocks go on at the end
        std::vector<uint32_t> end_jumps;
        Slots end_held;
    };

    void place(Label& label) {
        patch_jumps(label.jumps, here());
        for (uint32_t i : label.k_sites) run_.sites[i].k_arm = here();
        for (uint32_t i : label.h_sites) run_.sites[i].h_arm = here();
        held_ = label.held;
    }

    // (p | q) a1 a2 a3 ... (or &): p's value is applied to K q a1 a2 ...
    // (to q H a1 a2 ...), which for a truth is q's test or a1 (a2) given
    // a3 ...: so p jumps to the code of a1 a3 ... or of q, and q to that
    // of a1 a3 ... or of a2 a3 ..., each arm placed once, however the
    // test nests. A test whose value may be no truth hands it the terms
    // it is applied to, as the machine would (see test_part): the value
    // is the machine's, and so is the order in which parts are evaluated.
    // The arms in tail position return; elsewhere they meet at the end.
    void test_choice(const Spine& s, const Scope& scope, const Slots& live, bool tail) {
        Node* const* ctx = s.args + 2;
        int m = s.n - 2;
        const Node* first = arm_term(ctx[0], ctx + 2, m - 2);
        const Node* second = arm_term(ctx[1], ctx + 2, m - 2);
        share_between_arms(first, second, ctx + 2, m - 2);
        TestChain c{scope, live, tail, {}, {}, {}, Slots()};
        Label yes, no;
        test_connective(s.head, s.args[0], s.args[1], ctx, m, &yes, &no, &yes, c);
        place(yes);
        Slots before = held_;
        c.end_held |= arm(first, scope, live, tail, before, &c.end_jumps);
        place(no);
        before = held_;
        c.end_held |= arm(second, scope, live, tail, before, &c.end_jumps);
        for (auto& [test, held] : c.stubs) code_.instrs[test].imm = exit_stub(held, live, tail, &c.end_jumps);
        patch_jumps(c.end_jumps, here());
        for (uint32_t i : c.sites) run_.sites[i].end = here();
        held_ = tail ? Slots() : c.end_held;
        if (!tail && !c.sites.empty()) resume_here();  // a block's call returns here
    }

    // The test p op q (op the connective's leaf) applied to the m terms at
    // ctx: K for it jumps to yes, H to no; next is the label placed right
    // after its code. q's parts are followed in a loop, p's by a call: p
    // is given two terms more than the whole, so its nesting is bounded by
    // MAX_ARGS.
    void test_connective(Node* connective, const Node* p, const Node* q, Node* const* ctx, int m, Label* yes,
                         Label* no, Label* next, TestChain& c) {
        for (;;) {
            u8 op = core_connective(run_, connective);
            if (m + 2 > MAX_ARGS) return test_handed_over(connective, p, q, ctx, m, c);
            Node* inner[MAX_ARGS];
            inner[op == '|' ? 0 : 1] = op == '|' ? run_.prelude.or_true : run_.prelude.and_false;
            inner[op == '|' ? 1 : 0] = const_cast<Node*>(q);
            std::copy(ctx, ctx + m, inner + 2);
            Label mid;
            if (op == '|') test_part(p, inner, m + 2, yes, &mid, &mid, c);
            else test_part(p, inner, m + 2, &mid, no, &mid, c);
            place(mid);
            Spine t;
            if (!test_spine(q, &t) || t.n != 2 || core_connective(run_, t.head) == 0)
                return test_part(q, ctx, m, yes, no, next, c);
            connective = t.head;
            p = t.args[0];
            q = t.args[1];
        }
    }

    // p op q given the m terms at ctx, nested too deep for a spine (its p
    // would be given more than MAX_ARGS terms, which a value that is no
    // truth takes as they are): the machine computes the whole choice from
    // here, as it would have had the test not been read.
    void test_handed_over(Node* connective, const Node* p, const Node* q, Node* const* ctx, int m, TestChain& c) {
        Node* terms[MAX_ARGS + 2] = {const_cast<Node*>(p), const_cast<Node*>(q)};
        std::copy(ctx, ctx + m, terms + 2);
        emit(Instr(Op::GENERIC, make_template(core_apply(run_, connective, terms, m + 2), c.scope)));
        release_except(c.live);
        if (c.tail) {
            emit(Instr(Op::RETURN));
        } else {
            c.end_held |= held_;
            c.end_jumps.push_back(emit(Instr(Op::JUMP)));
        }
    }

    // t's spine, connectives given two arguments left whole, read again
    // where a contraction gave back a term of its own.
    bool test_spine(const Node* t, Spine* s) {
        for (int reads = 0; reads < 16; ++reads) {
            if (!core_spine(run_, t, s, true, 2)) return false;
            if (s->whole == nullptr || s->whole == t) return true;
            t = s->whole;
        }
        return false;
    }

    // One part of a test, t, applied to the m terms at ctx: a connective's
    // parts are followed; a comparison or a sign test is a BRANCH whose
    // machine path applies any other value to ctx; any other term's value
    // is looked at by a dispatch whose arms for K and H are the jumps.
    void test_part(const Node* t, Node* const* ctx, int m, Label* yes, Label* no, Label* next, TestChain& c) {
        Spine s;
        if (!test_spine(t, &s)) return test_value(t, ctx, m, yes, no, next, c);
        if (s.n == 2 && core_connective(run_, s.head) != 0)
            return test_connective(s.head, s.args[0], s.args[1], ctx, m, yes, no, next, c);
        if (const Node* body = placed_test(s)) return test_part(body, ctx, m, yes, no, next, c);
        const BuiltinEntry* b = node_is_leaf(s.head) && core_letter(s.head) == 0 ? core_name_of(run_, s.head).builtin : nullptr;
        Arith kind;
        bool compare = b != nullptr && b->arity == 2 && s.n == 2 && arith_of(b->fn, &kind) && is_comparison(kind);
        bool sign = b != nullptr && b->fn == builtin_buck && s.n == 1;
        if (!compare && !sign) return test_value(t, ctx, m, yes, no, next, c);
        Slots live = c.live | needs(ctx, m, c.scope);
        Instr in(Op::BRANCH);
        if (compare) {
            in.kind = kind;
            operands(s.args[0], s.args[1], c.scope, live, &in);
        } else {
            in.kind = Arith::BUCK;
            in.x = operand(s.args[0], c.scope, live);
            in.y.source = Source::NUMBER;
            in.y.number = 0;
        }
        in.c = arms_template(ctx, m, c.scope);
        if (local_and_number(in)) in.op = Op::BRANCH_LN;
        uint32_t test = emit(in);
        c.stubs.push_back({test, held_});
        no->jumps.push_back(test);
        no->held |= held_;
        if (yes != next) yes->jumps.push_back(emit(Instr(Op::JUMP)));
        yes->held |= held_;
    }

    // A small truth function that calls no other (one placed in its
    // caller), given its arguments, each a local or a closed value, and
    // binding nothing in its body: the body with them put in, as the
    // machine contracts the call (taking an atom's value first changes
    // nothing), for its parts to be tested in place. Else null.
    const Node* placed_test(const Spine& s) {
        if (!node_is_leaf(s.head) || core_letter(s.head) != 0 || core_lazy_leaf(s.head) ||
            inline_depth() >= MAX_INLINE_DEPTH)
            return nullptr;
        Function* g = compile_global_of_leaf(run_, s.head);
        if (g == nullptr || s.n != g->arity || node_tagged_arity(s.head) != g->arity) return nullptr;
        for (int i = 0; i < s.n; ++i)
            if (!plain_atom(s.args[i])) return nullptr;
        u8 letters[MAX_ARGS];
        const Node* body = g->term;
        for (int i = 0; i < g->arity; ++i, body = pair_right(body)) letters[i] = core_letter(pair_right(pair_left(body)));
        if (!placed_in_caller(*g, true) || core_holds_binder(body)) return nullptr;
        NodeRef put = instantiate(noderef_wrap(const_cast<Node*>(body)), letters, s.args, g->arity, run_.scratch);
        return core_keep(run_, std::move(put));
    }


    // t's value, then a dispatch on it over the m terms at ctx.
    void test_value(const Node* t, Node* const* ctx, int m, Label* yes, Label* no, Label* next, TestChain& c) {
        (void)next;  // a dispatch jumps to both
        expression(t, c.scope, c.live | needs(ctx, m, c.scope), false);
        Slots before, after;
        uint32_t site = dispatch_site(ctx, m, c.scope, c.live, c.tail, NO_SLOT, &before, &after, &c.end_jumps);
        yes->k_sites.push_back(site);
        no->h_sites.push_back(site);
        yes->held |= before;
        no->held |= before;
        c.sites.push_back(site);
        c.end_held |= after;
        held_ = before;
    }

    // ---- binders ------------------------------------------------------------

    // A lambda applied, or a let, with more arguments after it: the value,
    // then the body (with the rest) with the letter bound to it. The value
    // of a lambda's argument, like a let's, is evaluated first.
    void redex(const Spine& s, const Scope& scope, const Slots& live, bool tail) {
        bool let = core_leaf_is(s.head, '{');
        u8 x = core_letter(s.args[0]);
        const Node* value = let ? s.args[1] : s.args[2];
        const Node* body = let ? s.args[2] : s.args[1];
        if (x == 0) throw CannotCompile{};
        Node* const* rest = s.args + 3;
        int rest_n = s.n - 3;
        // The rest belongs to the outer scope: a binder that would hide one
        // of its letters is renamed first.
        if (rest_n > 0 && (needs_letter(rest, rest_n, x))) {
            u8 fresh = core_free_letter(letters_in(body) | free_letters_of(rest, rest_n) | scope_letters(scope));
            if (fresh == 0) throw CannotCompile{};
            Node* leaf = core_letter_leaf(run_, fresh);
            body = core_keep(run_, instantiate(noderef_wrap(const_cast<Node*>(body)), &x, &leaf, 1, run_.scratch));
            x = fresh;
        }
        // The letter only at the head of the body: the value, taken first,
        // is applied to the rest where it stands. Arithmetic or a comparison
        // gives what it gives alone, and goes in place of the letter.
        Spine b;
        if (core_letter(value) == 0 && core_spine(run_, body, &b) && core_letter(b.head) == x &&
            !needs_letter(b.args, b.n, x) && b.n + rest_n <= MAX_ARGS) {
            for (int i = 0; i < rest_n; ++i) b.args[b.n + i] = rest[i];
            if (arithmetic(value))
                return expression(core_apply(run_, const_cast<Node*>(value), b.args, b.n + rest_n), scope, live, tail);
            expression(value, scope, live | needs(b.args, b.n + rest_n, scope), false);
            if (b.n + rest_n == 0) return finish(tail);
            return dispatch(b.args, b.n + rest_n, scope, live, tail);
        }
        Slots body_needs = slots_of(free_letters(body) & ~bit(x), scope) | needs(rest, rest_n, scope);
        Scope inner = scope;
        int bound = -1;
        if (u8 y = core_letter(value); y != 0 && scope.of(y) >= 0) {
            inner.slot[x - 'a'] = scope.of(y);  // the same value under a second name
        } else if ((free_letters(body) & bit(x)) == 0) {
            // A statement: its value is dropped as the let is contracted,
            // and takes no local.
            expression(value, scope, live | body_needs, false);
            emit(Instr(Op::POP));
        } else {
            expression(value, scope, live | body_needs, false);
            bound = int(new_slot());
            store(uint32_t(bound));
            inner.slot[x - 'a'] = bound;
        }
        const Node* target = rest_n == 0 ? body : core_apply(run_, const_cast<Node*>(body), rest, rest_n);
        expression(target, inner, live, tail);
        if (bound >= 0) end_binding(uint32_t(bound));
    }

    // Whether t is an arithmetic builtin or comparison given its two
    // arguments.
    static bool arithmetic(const Node* t) {
        Node* head = nullptr;
        Node* args[MAX_ARGS];
        int n = 0;
        Arith kind;
        if (!core_spine_parts(const_cast<Node*>(t), &head, args, &n) || n != 2 || !node_is_leaf(head)) return false;
        const BuiltinEntry* b = core_builtin(head);
        return b != nullptr && b->arity == 2 && arith_of(b->fn, &kind);
    }

    static bool needs_letter(Node* const* terms, int n, u8 x) { return (free_letters_of(terms, n) & bit(x)) != 0; }

    static uint32_t free_letters_of(Node* const* terms, int n) {
        uint32_t m = 0;
        for (int i = 0; i < n; ++i) m |= free_letters(terms[i]);
        return m;
    }

    static uint32_t scope_letters(const Scope& scope) {
        uint32_t m = 0;
        for (int i = 0; i < 26; ++i)
            if (scope.slot[i] >= 0) m |= uint32_t(1) << i;
        return m;
    }

    // (y w) with y a letter and w the one-byte leaf c.
    static bool applied_to(const Node* t, u8 y, u8 c) {
        return !node_is_leaf(t) && core_letter(pair_left(t)) == y && core_leaf_is(pair_right(t), c);
    }

    // The brace pattern a b{e}c as the front end leaves it:
    // ((({ b) e) ((({ a) (b K)) ((({ b) (b H)) c))).
    struct PatternParts {
        u8 a = 0, b = 0;
        const Node *e = nullptr, *first = nullptr, *second = nullptr, *c = nullptr;
    };

    static bool pattern_parts(const Node* t, PatternParts* p) {
        u8 b2 = 0;
        const Node *rest = nullptr, *rest2 = nullptr;
        if (!core_let_parts(t, &p->b, &p->e, &rest) || !core_let_parts(rest, &p->a, &p->first, &rest2) ||
            !core_let_parts(rest2, &b2, &p->second, &p->c))
            return false;
        return p->a != p->b && b2 == p->b && applied_to(p->first, p->b, 'K') && applied_to(p->second, p->b, 'H');
    }

    // A brace pattern: when e is (x K) with x a local holding a J cell, or
    // e gives a V pair, a and b are its two fields, read in place;
    // otherwise the three lets run as written.
    bool pattern(const Node* t, const Scope& scope, const Slots& live, bool tail) {
        if (!run_.prelude.lists) return false;
        PatternParts parts;
        if (!pattern_parts(t, &parts)) return false;
        pattern_of(parts, scope, live, tail);
        return true;
    }

    // A brace pattern applied to more arguments, a b{e}c r1 ... rn: the
    // pattern with body (c r1 ... rn), when no r names a or b.
    bool pattern_applied(const Spine& s, const Scope& scope, const Slots& live, bool tail) {
        PatternParts parts;
        if (!run_.prelude.lists || s.n <= 3 ||
            !pattern_parts(core_apply(run_, s.head, const_cast<Node**>(s.args), 3), &parts))
            return false;
        if (!with_rest(&parts, s.args + 3, s.n - 3)) return false;
        pattern_of(parts, scope, live, tail);
        return true;
    }

    // parts with its body applied to rest, unless rest names a field.
    bool with_rest(PatternParts* parts, Node* const* rest, int rest_n) {
        if (rest_n == 0) return true;
        if ((free_letters_of(rest, rest_n) & (bit(parts->a) | bit(parts->b))) != 0) return false;
        parts->c = core_apply(run_, const_cast<Node*>(parts->c), rest, rest_n);
        return true;
    }

    void pattern_of(const PatternParts& parts, const Scope& scope, const Slots& live, bool tail) {
        u8 a = parts.a, b = parts.b;
        const Node* e = parts.e;
        uint32_t a_slot = new_slot(), b_slot = new_slot();
        Scope fields = scope;
        fields.slot[a - 'a'] = int(a_slot);
        fields.slot[b - 'a'] = int(b_slot);
        Slots body_needs = slots_of(free_letters(parts.c) & ~bit(a) & ~bit(b), scope);
        Instr in(Op::UNPAIR);
        in.x.slot = a_slot;
        in.y.slot = b_slot;
        u8 x = node_is_leaf(e) ? 0 : core_letter(pair_left(e));
        uint32_t test = 0;
        uint32_t p_slot = new_slot();
        if (x != 0 && scope.of(x) >= 0 && applied_to(e, x, 'K')) {
            in.a = uint32_t(scope.of(x));
            in.imm = 1;
            test = emit(in);
            Slots before = held_;
            lets_of_pattern(parts, scope, live | body_needs, p_slot, a_slot, b_slot);
            // The cell's path left x as it was; the lets' path may have
            // moved it. Either way it is dropped where nothing reads it.
            held_ |= before;
        } else {
            expression(e, scope, live | body_needs, false);
            store(p_slot);
            in.a = p_slot;
            test = emit(in);
            Scope held_pair = scope;
            held_pair.slot[b - 'a'] = int(p_slot);
            Slots before = held_;
            pattern_lets(parts, held_pair, live | body_needs, a_slot, b_slot);
            held_ |= before;
        }
        held_.set(a_slot);
        held_.set(b_slot);
        code_.instrs[test].b = here();
        expression(parts.c, fields, live, tail);
        end_binding(a_slot);
        end_binding(b_slot);
        end_binding(p_slot);
    }

    // The lets of a pattern whose value e is still to be computed.
    void lets_of_pattern(const PatternParts& parts, const Scope& scope, const Slots& live, uint32_t p_slot,
                         uint32_t a_slot, uint32_t b_slot) {
        expression(parts.e, scope, live, false);
        store(p_slot);
        Scope held_pair = scope;
        held_pair.slot[parts.b - 'a'] = int(p_slot);
        pattern_lets(parts, held_pair, live, a_slot, b_slot);
    }

    // a{p K} b{p H}, p the pair in its slot under the letter b.
    void pattern_lets(const PatternParts& parts, const Scope& held_pair, const Slots& live, uint32_t a_slot,
                      uint32_t b_slot) {
        Slots pair_slot = needs(parts.first, held_pair);
        Scope between = held_pair;
        between.slot[parts.a - 'a'] = int(a_slot);
        Slots keep = live;
        keep.set(a_slot);
        expression(parts.first, held_pair, live | pair_slot, false);
        store(a_slot);
        expression(parts.second, between, keep, false);
        store(b_slot);
    }

    // l z (h\t\e) with l a local: z for the empty list K, e with h and t
    // the fields of a cell ((J h) t); anything else goes to the machine.
    bool listcase(const Spine& s, const Scope& scope, const Slots& live, bool tail) {
        if (!run_.prelude.lists || s.n != 2) return false;
        u8 l = core_letter(s.head);
        u8 h = 0, tl = 0;
        const Node *inner = nullptr, *e = nullptr;
        if (!core_lambda_parts(s.args[1], &h, &inner) || !core_lambda_parts(inner, &tl, &e) || h == 0 || tl == 0 ||
            h == tl)
            return false;
        Scope cell = scope;
        uint32_t h_slot = new_slot(), t_slot = new_slot();
        cell.slot[h - 'a'] = int(h_slot);
        cell.slot[tl - 'a'] = int(t_slot);
        list_test(nullptr, uint32_t(scope.of(l)), h_slot, t_slot, s.args[0], scope, e, cell, live, tail, s.args);
        end_binding(h_slot);
        end_binding(t_slot);
        return true;
    }

    // The code of a list test on the local in list_slot: z (in scope) for
    // the K leaf, e (in cell) for a cell whose fields go to h_slot and
    // t_slot; anything else hands the whole term to the machine.
    // With applied, the test's term (l z f) is a list applied to its two
    // arguments (whole is then not needed): a value that is neither K nor a
    // cell is applied to them by what it is, as a dispatch whose K arm is
    // z's.
    void list_test(const Node* whole, uint32_t list_slot, uint32_t h_slot, uint32_t t_slot, const Node* z,
                   const Scope& scope, const Node* e, const Scope& cell, const Slots& live, bool tail,
                   Node* const* applied = nullptr) {
        Instr in(Op::LISTCASE, list_slot, 0, applied != nullptr ? NO_SLOT : make_template(whole, scope));
        in.x.slot = h_slot;
        in.y.slot = t_slot;
        // A cell the cell's arm no longer needs may hand its fields over.
        if (h_slot != NO_SLOT && !needs(e, cell).test(list_slot) && !live.test(list_slot))
            in.x.source = Source::MOVED;
        uint32_t test = emit(in);
        Slots before = held_;
        std::vector<uint32_t> jumps;
        uint32_t z_arm = here();
        Slots after = arm(z, scope, live, tail, before, &jumps);
        if (h_slot != NO_SLOT) {
            held_.set(h_slot);
            held_.set(t_slot);
        }
        code_.instrs[test].b = here();
        after |= arm(e, cell, live, tail, before, &jumps);
        if (applied != nullptr) {
            code_.instrs[test].imm = here();
            emit(Instr(Op::LOCAL, list_slot));
            dispatch(applied, 2, scope, live, tail, z_arm);
            if (!tail) jumps.push_back(emit(Instr(Op::JUMP)));
        } else {
            code_.instrs[test].imm = exit_stub(before, live, tail, &jumps);
        }
        patch_jumps(jumps, here());
        held_ = tail ? Slots() : after;
    }

    // L l z e: z for the empty list K, e for a cell ((J h) t), both with
    // the arguments after them; anything else goes to the machine.
    void emptiness(const Spine& s, const Scope& scope, const Slots& live, bool tail) {
        Node* const* rest = s.args + 3;
        int rest_n = s.n - 3;
        Scope outer = scope;
        uint32_t list = 0;
        int list_bound = -1;
        const Node* l_term = s.args[0];
        Node* whole = core_apply(run_, s.head, const_cast<Node**>(s.args), s.n);
        if (u8 l = core_letter(l_term); l != 0 && scope.of(l) >= 0) {
            list = uint32_t(scope.of(l));
        } else {
            // The list's value, kept under a letter free in every other
            // part, for the test and for the machine's term.
            u8 v = core_free_letter(free_letters(whole));
            if (v == 0) return generic(whole, scope, live, tail);
            expression(l_term, scope, live | needs(s.args + 1, s.n - 1, scope), false);
            list = new_slot();
            list_bound = int(list);
            store(list);
            outer.slot[v - 'a'] = int(list);
            Node* args[MAX_ARGS];
            for (int i = 0; i < s.n; ++i) args[i] = s.args[i];
            args[0] = core_letter_leaf(run_, v);
            whole = core_apply(run_, s.head, args, s.n);
        }
        const Node* z = rest_n == 0 ? s.args[1] : core_apply(run_, s.args[1], rest, rest_n);
        const Node* e = s.args[2];
        if (rest_n > 0) share_between_arms(z, core_apply(run_, s.args[2], rest, rest_n), rest, rest_n);
        // A cell taken apart at once, h t{l K}c: the test binds h and t.
        PatternParts parts;
        u8 l = core_letter(l_term);
        if (l != 0 && pattern_parts(e, &parts) && applied_to(parts.e, l, 'K') && with_rest(&parts, rest, rest_n)) {
            Scope cell = outer;
            uint32_t h_slot = new_slot(), t_slot = new_slot();
            cell.slot[parts.a - 'a'] = int(h_slot);
            cell.slot[parts.b - 'a'] = int(t_slot);
            list_test(whole, list, h_slot, t_slot, z, outer, parts.c, cell, live, tail);
            end_binding(h_slot);
            end_binding(t_slot);
        } else {
            if (rest_n > 0) e = core_apply(run_, const_cast<Node*>(e), rest, rest_n);
            list_test(whole, list, NO_SLOT, NO_SLOT, z, outer, e, outer, live, tail);
        }
        if (list_bound >= 0) end_binding(uint32_t(list_bound));
    }

    // ---- heads known at run time ----------------------------------------------

    // The head's value is on the stack; it is applied to args (n >= 1) by
    // what it turns out to be. With two arguments or more the truths' arms
    // are inline; every other path is a block compiled when first taken.
    void dispatch(Node* const* args, int n, const Scope& scope, const Slots& live, bool tail,
                  uint32_t k_arm = NO_SLOT, uint32_t head_from = NO_SLOT) {
        Slots before, after;
        std::vector<uint32_t> jumps;
        DispatchSite& site = run_.sites[dispatch_site(args, n, scope, live, tail, head_from, &before, &after, &jumps)];
        if (n >= 2 && run_.prelude.truth) {
            const Node* second = arm_term(args[1], args + 2, n - 2);
            if (k_arm == NO_SLOT) {
                const Node* first = arm_term(args[0], args + 2, n - 2);
                share_between_arms(first, second, args + 2, n - 2);
                site.k_arm = here();
                after |= arm(first, scope, live, tail, before, &jumps);
            } else {
                site.k_arm = k_arm;  // an arm compiled already, joining where this one joins
            }
            site.h_arm = here();
            after |= arm(second, scope, live, tail, before, &jumps);
        }
        site.end = here();
        patch_jumps(jumps, site.end);
        held_ = tail ? Slots() : after;
        if (!tail) resume_here();  // a block's call returns here
    }

    // The DISPATCH of a head on the stack over args, with its site (its
    // index is returned): what the site passes to a block, what it drops,
    // and its strict path inline when that is cheap, whose jump to the
    // site's end goes to *jumps. The head's slot ends here. *before is what
    // the code holds past the DISPATCH (on a truth's way to its arm),
    // *after what the paths that leave at the site's end may hold there.
    uint32_t dispatch_site(Node* const* args, int n, const Scope& scope, const Slots& live, bool tail,
                                uint32_t head_from, Slots* before, Slots* after, std::vector<uint32_t>* jumps) {
        uint32_t index = uint32_t(run_.sites.size());
        run_.sites.emplace_back();
        DispatchSite& site = run_.sites.back();
        site.n = uint32_t(n);
        site.tail = tail;
        uint32_t letters = 0;
        for (int i = 0; i < n; ++i) {
            site.args[i] = args[i];
            letters |= free_letters(args[i]);
        }
        site.head_letter = core_free_letter(letters);
        if (site.head_letter == 0) throw CannotCompile{};
        site.head_slot = head_from != NO_SLOT ? head_from : new_slot();
        for (int i = 0; i < 26; ++i)
            if (letters & (uint32_t(1) << i)) {
                if (scope.slot[i] < 0) throw CannotCompile{};
                uint32_t slot = uint32_t(scope.slot[i]);
                site.pass.push_back({slot, tail || !live.test(slot)});
                site.pass_letters.push_back(u8('a' + i));
            }
        // Two letters may name one local (a let or argument that was a
        // local already): only the last of them moves it.
        for (size_t i = 0; i < site.pass.size(); ++i)
            for (size_t j = i + 1; j < site.pass.size(); ++j)
                if (site.pass[j].slot == site.pass[i].slot) site.pass[i].move = false;
        Slots passed = slots_of(letters, scope);
        if (!tail)
            for (uint32_t i = 0; i < code_.locals; ++i)
                if (held_.test(i) && !live.test(i) && !passed.test(i)) site.drops.push_back(i);
        Scope with_head = scope;
        with_head.slot[site.head_letter - 'a'] = int(site.head_slot);
        site.whole = make_template(core_apply(run_, core_letter_leaf(run_, site.head_letter), args, n), with_head);
        site.depth = inline_depth();
        emit(Instr(Op::DISPATCH, index));
        *before = held_;
        *after = held_ & live;
        // With one argument, or arguments that each compile to a few
        // instructions (all_simple), the strict path is inline too: its
        // arguments' code is no burden.
        if (n == 1 || all_simple(args, n)) {
            site.strict_arm = here();
            Slots keep = live;
            keep.set(site.head_slot);
            held_.set(site.head_slot);
            arguments(args, n, scope, tail ? Slots().set(site.head_slot) : keep);
            read_local(site.head_slot, Slots());
            emit(Instr(tail ? Op::TAIL_APPLY : Op::APPLY, 0, 0, uint32_t(n)));
            if (!tail) {
                resume_here();
                jumps->push_back(emit(Instr(Op::JUMP)));
            }
            *after |= held_;
            held_ = *before;
        }
        // Every path releases the head; a local it was read from keeps its
        // binding, which ends where its scope does.
        if (head_from != NO_SLOT) held_.reset(site.head_slot);
        else end_binding(site.head_slot);
        before->reset(site.head_slot);
        return index;
    }

    // Whether each term compiles to a few instructions: a local, a value, a
    // lambda, or a name applied to at most three such atoms.
    static bool all_simple(Node* const* terms, int n) {
        for (int i = 0; i < n; ++i)
            if (!atom(terms[i]) && !small_call(terms[i], atom, false)) return false;
        return true;
    }

    static bool atom(const Node* t) {
        if (core_letter(t) != 0 || node_binder_kind(t) == 'u') return true;
        node_compute_tag(const_cast<Node*>(t));
        return node_free_mask(t) == 0 && node_is_value(const_cast<Node*>(t));
    }

    // One arm of a choice: t's code, then a jump to the end unless in tail
    // position. Returns what the arm leaves held; held_ is before again.
    Slots arm(const Node* t, const Scope& scope, const Slots& live, bool tail, const Slots& before,
              std::vector<uint32_t>* jumps) {
        expression(t, scope, live, tail);
        Slots after = held_;
        if (!tail) jumps->push_back(emit(Instr(Op::JUMP)));
        held_ = before;
        return after;
    }

    // An arm given the arguments after the choice's two.
    const Node* arm_term(Node* first, Node* const* rest, int rest_n) {
        return rest_n == 0 ? first : core_apply(run_, first, rest, rest_n);
    }

    Run& run_;
    Function& f_;
    Code& code_;
    Slots held_;     // the locals that hold a reference at this point of the code
    std::vector<std::pair<uint32_t, Slots>> resumes_;  // where frames wait, and what they may hold there
    std::vector<uint32_t> free_slots_;  // locals whose bindings have ended
    int depth_ = 0;    // expressions being compiled, one inside the other
    const Node* into_term_ = nullptr;  // the argument being compiled for a spine, whose value goes into it
    int inlined_ = 0;  // bodies of global functions being compiled in place
    // The frames the term machine holds, in this body, around the operand
    // compiled next: while it computes argument i of a builtin applied to
    // n arguments, n - i (one for each argument from i on), summed over
    // the arithmetic, choosing comparisons and corks the operand is nested
    // in; 0 elsewhere, where it is not known (see STACK_LEVEL_BYTES).
    // around_: those of the term being compiled, until it is an
    // application (read there).
    uint32_t waiting_ = 0;
    uint32_t around_ = 0;
    uint32_t exit_return_ = NO_SLOT;  // the RETURN of the machine's paths in tail position
    std::unordered_set<const Node*> shared_;  // see share_between_arms
    std::unordered_multimap<const Node*, Join> joins_;  // see join_to
};

// count letters in none of mask, lowest first, into out; false when there
// are not enough.
bool fresh_letters(uint32_t mask, int count, u8* out) {
    for (int i = 0; i < count; ++i) {
        out[i] = core_free_letter(mask);
        if (out[i] == 0) return false;
        mask |= bit(out[i]);
    }
    return true;
}

// Whether an instruction leaves the frame's locals alone: it reads the
// stack only, and goes on to the next or jumps.
bool leaves_locals(const Instr& in) {
    switch (in.op) {
    case Op::CONST_INT:
    case Op::CONST_NODE:
    case Op::CONST_REAL:
    case Op::POP:
    case Op::JUMP:
    case Op::CALL:
    case Op::TAIL_CALL:
    case Op::TAIL_CONS:
    case Op::CLOSE_CELLS:
    case Op::CALL_LEVELS:
    case Op::LEVELS_BACK:
    case Op::APPLY:
    case Op::TAIL_APPLY:
    case Op::RETURN:
    case Op::BUILTIN:
    case Op::BUILD:
    case Op::CONST_CLOSURE:
    case Op::PARTIAL: return true;
    case Op::ARITH: return in.x.source == Source::STACK && in.y.source == Source::STACK;
    case Op::QUICK: return in.x.source == Source::STACK && (in.c < 2 || in.y.source == Source::STACK);
    default: return false;
    }
}

// Where an instruction goes on: the next one, a jump's target, or nowhere
// (NONE) for one that ends the frame's code.
constexpr size_t NONE = ~size_t(0);
size_t successor(const std::vector<Instr>& instrs, size_t i) {
    const Instr& in = instrs[i];
    if (in.op == Op::RETURN || in.op == Op::TAIL_CALL || in.op == Op::TAIL_APPLY || in.op == Op::TAIL_CONS) return NONE;
    return in.op == Op::JUMP ? in.b : i + 1;
}

// Marks the instructions from which no path touches a local.
void mark_quiet(std::vector<Instr>& instrs) {
    for (Instr& in : instrs) in.quiet = leaves_locals(in);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = instrs.size(); i-- > 0;) {
            if (!instrs[i].quiet) continue;
            size_t next = successor(instrs, i);
            if (next == NONE || (next < instrs.size() && instrs[next].quiet)) continue;
            instrs[i].quiet = false;
            changed = true;
        }
    }
}

// Marks the instructions a frame folded for good where it waited (quiet,
// with locals to fold) may reach: only quiet ones, up to the frame's end.
void mark_refolds(std::vector<Instr>& instrs) {
    std::vector<size_t> pending;
    for (size_t i = 0; i < instrs.size(); ++i)
        if (instrs[i].quiet && instrs[i].unset != 0) pending.push_back(i);
    while (!pending.empty()) {
        size_t next = successor(instrs, pending.back());
        pending.pop_back();
        if (next >= instrs.size() || instrs[next].refold) continue;  // NONE included
        instrs[next].refold = true;
        pending.push_back(next);
    }
}

// A test of a local against a small integer that a switch may take in:
// one that reads the local (it is read again after), by = or #.
bool switch_test(const Instr& in) {
    return in.op == Op::BRANCH_LN && in.x.source == Source::LOCAL && (in.kind == Arith::SAME || in.kind == Arith::DIFF);
}

// Where a test goes when its local is v, and when it is not.
uint32_t switch_match(const Instr& in, uint32_t pc) { return in.kind == Arith::SAME ? pc + 1 : in.b; }
uint32_t switch_miss(const Instr& in, uint32_t pc) { return in.kind == Arith::SAME ? in.b : pc + 1; }

// The chains of tests of one local against small integers, each test going
// on to the next when it fails (as a nested choice on an opcode compiles),
// become switches at their first test: a small integer in the local jumps
// once where the chain would have taken it, past the tests before. Only
// chains of three tests or more whose numbers lie close together.
constexpr size_t SWITCH_LEAST = 3;
constexpr uint64_t SWITCH_SPAN = 256;

void form_switches(Code& code) {
    std::vector<Instr>& instrs = code.instrs;
    std::vector<bool> taken(instrs.size());
    for (uint32_t head = 0; head < instrs.size(); ++head) {
        if (taken[head] || !switch_test(instrs[head])) continue;
        std::vector<std::pair<i64, uint32_t>> arms;  // the first arm of each number wins
        uint32_t pc = head;
        i64 low = instrs[head].y.number, high = low;
        while (pc < instrs.size() && switch_test(instrs[pc]) && instrs[pc].x.slot == instrs[head].x.slot &&
               !taken[pc]) {
            i64 v = instrs[pc].y.number;
            low = std::min(low, v);
            high = std::max(high, v);
            arms.emplace_back(v, switch_match(instrs[pc], pc));
            taken[pc] = true;
            pc = switch_miss(instrs[pc], pc);
            if (pc <= head) break;  // a chain runs forward
        }
        if (arms.size() < SWITCH_LEAST || uint64_t(high) - uint64_t(low) >= SWITCH_SPAN) continue;
        Switch table;
        table.low = low;
        table.otherwise = pc;
        table.targets.assign(size_t(high - low + 1), pc);
        for (auto it = arms.rbegin(); it != arms.rend(); ++it) table.targets[size_t(it->first - low)] = it->second;
        instrs[head].op = Op::SWITCH_LN;
        instrs[head].a = uint32_t(code.switches.size());
        code.switches.push_back(std::move(table));
    }
}

// Whether term t, read as a tree (a shared node counted each time it is
// met, as code is made for it each time), has at least least nodes: a walk
// of at most least steps.
bool tree_at_least(const Node* t, int least) {
    std::vector<const Node*> pending{t};
    for (int met = 0; !pending.empty(); ++met) {
        if (met >= least) return true;
        const Node* n = pending.back();
        pending.pop_back();
        if (node_is_leaf(n)) continue;
        pending.push_back(pair_right(n));
        pending.push_back(pair_left(n));
    }
    return false;
}

// Whether a leaf of term t names the global whose definition is d.
bool names_definition(Run& run, const Node* t, const Node* d) {
    std::vector<const Node*> pending{t};
    std::unordered_set<const Node*> seen;  // a shared node is read once
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (node_refcount(n) > 1 && !seen.insert(n).second) continue;
        if (!node_is_leaf(n)) {
            pending.push_back(pair_right(n));
            pending.push_back(pair_left(n));
        } else if (core_letter(n) == 0) {
            const NodeRef* named = core_name_of(run, n).definition;
            if (named != nullptr && named->node == d) return true;
        }
    }
    return false;
}

// Whether a global's code may run once (Function::once): its body is long
// (ONCE_LEAST) and names it nowhere. A body that calls itself is a loop or
// a recursion, run again and again, which keeps its code.
bool global_runs_once(Run& run, const Function& g) {
    return tree_at_least(g.term, ONCE_LEAST) && !names_definition(run, g.term, g.term);
}

}  // namespace

bool compile_function(Run& run, Function& f) {
    if (f.tried) return f.compiled;
    f.tried = true;
    if (run.code_size > run.code_limit) {
        run.bounded = true;
        return false;
    }
    // A long global may well be called once, as main is: its code goes
    // with its first frame unless that call enters it again.
    if (f.kind == FunctionKind::GLOBAL && !f.let_go) f.once = global_runs_once(run, f);
    try {
        Compiler(run, f).compile();
    } catch (const CannotCompile&) {
        f.code = Code();
        return false;
    }
    form_switches(f.code);
    mark_quiet(f.code.instrs);
    mark_refolds(f.code.instrs);
    // The code stays as long as the run or its frame: no room to grow.
    f.code.instrs.shrink_to_fit();
    f.code.templates.shrink_to_fit();
    f.code.once = f.once ? &f : nullptr;
    f.compiled = true;
    run.code_size += f.code.instrs.size();
    ++run.compiled;
    return true;
}

void compile_let_go(Function& f) {
    f.code = Code();
    f.tried = false;
    f.compiled = false;
    f.once = false;
    f.entered = false;
    f.let_go = true;
}

Function& compile_global(Run& run, Node* definition, Node* name) {
    auto it = run.globals.find(definition);
    if (it != run.globals.end()) return *it->second;
    Function f;
    f.kind = FunctionKind::GLOBAL;
    f.term = definition;
    f.name = name;
    f.arity = core_binders(definition);
    run.functions.push_back(std::move(f));
    Function* g = &run.functions.back();
    run.globals.emplace(definition, g);
    return *g;
}

namespace {

// The letters of global g's binders, in order, appended to letters; returns
// the body under them.
Node* binder_letters(const Function& g, std::vector<u8>* letters) {
    Node* body = g.term;
    for (int i = 0; i < g.arity; ++i, body = pair_right(body))
        letters->push_back(core_letter(pair_right(pair_left(body))));
    return body;
}

}  // namespace

Function* compile_over(Run& run, Function& g, int extra) {
    for (auto& entry : g.over)
        if (entry.first == extra) return entry.second;
    u8 fresh[MAX_ARGS];
    if (extra > MAX_ARGS || !fresh_letters(letters_in(g.term), extra, fresh)) return nullptr;
    Function f;
    f.kind = FunctionKind::OVER;
    f.name = g.name;
    Node* body = binder_letters(g, &f.param_letters);
    Node* values[MAX_ARGS];
    for (int i = 0; i < extra; ++i) {
        f.param_letters.push_back(fresh[i]);
        values[i] = core_letter_leaf(run, fresh[i]);
    }
    f.term = core_apply(run, body, values, extra);
    f.arity = int(f.param_letters.size());
    run.functions.push_back(std::move(f));
    Function* over = &run.functions.back();
    g.over.emplace_back(extra, over);
    return over;
}

namespace {

// The letters that a binder anywhere in t binds.
uint32_t bound_letters(const Node* t) {
    uint32_t bound = 0;
    std::vector<const Node*> pending{t};
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (node_is_leaf(n) || node_tag(n) == TAG_DATA) continue;
        char kind = node_binder_kind(n);
        if (kind == 'u') bound |= letters_in(pair_right(pair_left(n)));
        else if (kind == 'i') bound |= letters_in(pair_right(pair_left(pair_left(n))));
        pending.push_back(pair_left(n));
        pending.push_back(pair_right(n));
    }
    return bound;
}

}  // namespace

Function* compile_over_terms(Run& run, Function& g, Node* const* extra, int m, std::vector<u8>* letters) {
    // The terms' free letters, lowest first, each renamed to the lowest
    // letter that g's term names nowhere and no binder of the terms takes:
    // the same terms passed on inside the block are renamed to themselves.
    uint32_t free = 0, bound = 0;
    for (int i = 0; i < m; ++i) {
        free |= free_letters(extra[i]);
        bound |= bound_letters(extra[i]);
    }
    uint32_t taken = letters_in(g.term) | bound;
    u8 from[26], to[26];
    int k = 0;
    bool renamed = false;
    for (u8 x = 'a'; x <= 'z'; ++x) {
        if (!(free & bit(x))) continue;
        u8 y = core_free_letter(taken);
        if (y == 0) return nullptr;
        taken |= bit(y);
        from[k] = x;
        to[k++] = y;
        renamed = renamed || x != y;
    }
    Node* terms[MAX_ARGS];
    Node* leaves[26];
    for (int i = 0; renamed && i < k; ++i) leaves[i] = core_letter_leaf(run, to[i]);
    for (int i = 0; i < m; ++i) {
        terms[i] = extra[i];
        if (renamed) terms[i] = core_keep(run, instantiate(noderef_wrap(extra[i]), from, leaves, k, run.scratch));
    }
    std::vector<u8> params;
    Node* body = binder_letters(g, &params);
    params.insert(params.end(), to, to + k);
    letters->assign(from, from + k);
    return &compile_term_block(run, core_apply(run, body, terms, m), params);
}

namespace {

// The body of a block that contracts the lazy combinator of the given byte,
// holding m arguments (given under the letters held), with the site's
// arguments: null when it cannot.
Node* lazy_block_term(Run& run, u8 byte, const u8* held, int m, Node* const* args, int n) {
    u8 letters[MAX_ARGS];
    const Node* body = nullptr;
    int k = core_lazy_definition(core_letter_leaf(run, byte), letters, &body);
    if (k == 0 || m >= k || k - m > n) return nullptr;
    Node* given[MAX_ARGS];
    for (int i = 0; i < m; ++i) given[i] = core_letter_leaf(run, held[i]);
    for (int i = m; i < k; ++i) given[i] = args[i - m];
    Node* contracted = core_keep(run, instantiate(noderef_wrap(const_cast<Node*>(body)), letters, given, k, run.scratch));
    return core_apply(run, contracted, args + (k - m), n - (k - m));
}

// The body of a block that places function g inline, holding m arguments
// (a global's, under the letters held) or its holes (a closure's shape),
// applied to the site's arguments.
Node* inline_block_term(Run& run, Function& g, const u8* held, int m, Node* const* args, int n) {
    Node* given[MAX_ARGS * 2];
    int k = 0;
    Node* head = g.term;
    if (g.kind == FunctionKind::SHAPE) {
        // The skeleton's holes under the block's letters.
        u8 holes[26];
        int h = int(g.param_letters.size()) - g.chain;
        Node* leaves[26];
        for (int i = 0; i < h; ++i) {
            holes[i] = g.param_letters[size_t(i)];
            leaves[i] = core_letter_leaf(run, held[i]);
        }
        head = core_keep(run, instantiate(noderef_wrap(g.term), holes, leaves, h, run.scratch));
    } else {
        for (int i = 0; i < m; ++i) given[k++] = core_letter_leaf(run, held[i]);
    }
    for (int i = 0; i < n; ++i) given[k++] = args[i];
    if (k > MAX_ARGS) return nullptr;
    return core_apply(run, head, given, k);
}

// The block of a site's path, not yet kept anywhere.
Function block_function(Run& run, DispatchSite& site, const BlockKey& key) {
    Function f;
    f.kind = FunctionKind::BLOCK;
    f.key = key;
    f.inline_depth = site.depth + (key.path == BlockPath::INLINE ? 1 : 0);
    f.param_letters = site.pass_letters;
    int n = int(site.n);
    Node* const* args = site.args;
    uint32_t letters = 0;
    for (int i = 0; i < n; ++i) letters |= free_letters(args[i]);
    u8 p = site.head_letter;
    u8 fresh[26];
    Node* spine_args[MAX_ARGS + 2];
    switch (key.path) {
    case BlockPath::STRICT:
    case BlockPath::OVER:
        f.param_letters.push_back(p);
        f.term = core_apply(run, core_letter_leaf(run, p), args, n);
        break;
    case BlockPath::IDENTITY:
        f.term = core_apply(run, args[0], args + 1, n - 1);
        break;
    case BlockPath::CONSTANT:
        f.param_letters.push_back(p);
        f.term = core_apply(run, core_letter_leaf(run, p), args + 1, n - 1);
        break;
    case BlockPath::CELL:
    case BlockPath::PAIR: {
        int skip = key.path == BlockPath::CELL ? 2 : 1;
        if (!fresh_letters(letters, 2, fresh)) break;  // no letters left: the block does not compile
        f.param_letters.push_back(fresh[0]);
        f.param_letters.push_back(fresh[1]);
        spine_args[0] = core_letter_leaf(run, fresh[0]);
        spine_args[1] = core_letter_leaf(run, fresh[1]);
        for (int i = skip; i < n; ++i) spine_args[2 + i - skip] = args[i];
        f.term = core_apply(run, args[skip - 1], spine_args, 2 + n - skip);
        break;
    }
    case BlockPath::INLINE: {
        Function& g = *static_cast<Function*>(const_cast<void*>(key.what));
        if (g.kind == FunctionKind::SHAPE && core_writes_captured(run, g)) break;  // the machine runs it
        int m = key.count;
        uint32_t taken = letters | (g.kind == FunctionKind::SHAPE ? letters_in(g.term) : 0);
        if (!fresh_letters(taken, m, fresh)) break;
        for (int i = 0; i < m; ++i) f.param_letters.push_back(fresh[i]);
        f.term = inline_block_term(run, g, fresh, m, args, n);
        break;
    }
    case BlockPath::TERM:  // made by compile_term_block alone
        break;
    case BlockPath::LAZY:
        if (!fresh_letters(letters, key.count, fresh)) break;
        for (int i = 0; i < key.count; ++i) f.param_letters.push_back(fresh[i]);
        f.term = lazy_block_term(run, key.byte, fresh, key.count, args, n);
        break;
    }
    f.arity = int(f.param_letters.size());
    if (f.term == nullptr) f.tried = true;  // never compiles
    return f;
}

// Blocks are found by what they compute: the path and what it found, the
// parameters and the body. In a body the program's own nodes count by
// identity (code pushes them as they are), the compiler's by their shape
// (code builds them anew): so two blocks found equal compile to the same
// code, and a recursion through data, whose every level asks for the block
// of the level before, compiles one.
u64 block_body_hash(const Run& run, const Node* t) {
    u64 h = 0xCBF29CE484222325u;
    std::vector<const Node*> pending{t};
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (u8 x = core_letter(n)) {
            h = (h ^ x) * 0x100000001B3u;
        } else if (!core_made(run, n) || node_is_leaf(n)) {
            h = (h ^ u64(reinterpret_cast<uintptr_t>(n))) * 0x100000001B3u;
        } else {
            h = (h ^ 1) * 0x100000001B3u;
            pending.push_back(pair_right(n));
            pending.push_back(pair_left(n));
        }
    }
    return h;
}

bool block_bodies_equal(const Run& run, const Node* a, const Node* b) {
    std::vector<std::pair<const Node*, const Node*>> pending{{a, b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x == y) continue;
        u8 letter = core_letter(x);
        if (letter != 0 && letter == core_letter(y)) continue;
        if (!core_made(run, x) || !core_made(run, y) || node_is_leaf(x) || node_is_leaf(y)) return false;
        pending.push_back({pair_right(x), pair_right(y)});
        pending.push_back({pair_left(x), pair_left(y)});
    }
    return true;
}

u64 block_hash(const Run& run, const Function& f) {
    u64 h = block_body_hash(run, f.term);
    auto mix = [&h](u64 v) { h = (h ^ v) * 0x100000001B3u; };
    mix(u64(f.key.path));
    mix(u64(f.key.count));
    mix(u64(reinterpret_cast<uintptr_t>(f.key.what)));
    mix(f.key.byte);
    for (u8 x : f.param_letters) mix(x);
    return h;
}

// The block made before that computes what f computes, or null.
Function* block_made_before(Run& run, const Function& f, u64 hash) {
    auto it = run.blocks.find(hash);
    if (it == run.blocks.end()) return nullptr;
    for (Function* b : it->second)
        if (b->key == f.key && b->param_letters == f.param_letters && block_bodies_equal(run, b->term, f.term))
            return b;
    return nullptr;
}

}  // namespace

Function& compile_block(Run& run, DispatchSite& site, const BlockKey& key) {
    for (auto& entry : site.blocks)
        if (entry.first == key) return *entry.second;
    Function f = block_function(run, site, key);
    u64 hash = f.term != nullptr ? block_hash(run, f) : 0;
    if (Function* before = f.term != nullptr ? block_made_before(run, f, hash) : nullptr) {
        site.blocks.emplace_back(key, before);
        return *before;
    }
    // Past the inline depth bound only code made already runs; else the
    // machine takes the application (a block that never compiles).
    if (key.path == BlockPath::INLINE && site.depth >= MAX_INLINE_DEPTH) {
        f.term = nullptr;
        f.tried = true;
    }
    run.functions.push_back(std::move(f));
    Function* block = &run.functions.back();
    site.blocks.emplace_back(key, block);
    if (block->term != nullptr) run.blocks[hash].push_back(block);
    return *block;
}

Function& compile_term_block(Run& run, Node* t, const std::vector<u8>& letters, bool once) {
    Function f;
    f.kind = FunctionKind::BLOCK;
    f.key = BlockKey{BlockPath::TERM};
    f.term = t;
    f.param_letters = letters;
    f.arity = int(letters.size());
    u64 hash = block_hash(run, f);
    if (Function* before = block_made_before(run, f, hash)) {
        before->once = false;
        before->code.once = nullptr;
        return *before;
    }
    f.once = once;
    run.functions.push_back(std::move(f));
    Function* block = &run.functions.back();
    run.blocks[hash].push_back(block);
    return *block;
}

Function* compile_lazy_block(Run& run, const Node* head, int extra, int* binders) {
    u8 letters[MAX_ARGS];
    const Node* body = nullptr;
    int k = core_lazy_definition(head, letters, &body);
    if (k == 0 || k + extra > MAX_ARGS) return nullptr;
    *binders = k;
    std::vector<std::pair<int, Function*>>& made = run.lazy_blocks[body];
    for (auto& entry : made)
        if (entry.first == extra) return entry.second;
    std::vector<u8> params(letters, letters + k);
    Node* term = const_cast<Node*>(body);
    if (extra > 0) {
        u8 fresh[MAX_ARGS];
        uint32_t taken = letters_in(body);
        for (int i = 0; i < k; ++i) taken |= bit(letters[i]);
        if (!fresh_letters(taken, extra, fresh)) return nullptr;
        Node* rest[MAX_ARGS];
        for (int i = 0; i < extra; ++i) {
            params.push_back(fresh[i]);
            rest[i] = core_letter_leaf(run, fresh[i]);
        }
        term = core_apply(run, term, rest, extra);
    }
    Function* block = &compile_term_block(run, term, params);
    made.emplace_back(extra, block);
    return block;
}

const Code& compile_close_cells(Run& run) {
    Code& code = run.close_cells;
    if (code.instrs.empty()) {
        code.instrs.push_back(Instr(Op::CLOSE_CELLS));
        code.instrs.push_back(Instr(Op::RETURN));
        mark_quiet(code.instrs);
    }
    return code;
}

const Code& compile_continuation(Run& run, uint32_t m) {
    VORN_ASSERT(m >= 1 && m <= uint32_t(MAX_ARGS));
    if (run.continuations.empty()) run.continuations.resize(MAX_ARGS + 1);
    Code& code = run.continuations[m];
    if (code.instrs.empty()) {
        code.instrs.push_back(Instr(Op::TAIL_APPLY, 0, 0, m));
        code.params = m;
        code.locals = m;
        mark_quiet(code.instrs);
    }
    return code;
}

Function* compile_global_of_leaf(Run& run, const Node* leaf) {
    const NameMeaning& named = core_name_of(run, leaf);
    if (core_letter(leaf) != 0 || named.builtin != nullptr) return nullptr;
    const NodeRef* d = named.definition;
    if (d == nullptr || core_binders(d->node) < 1) return nullptr;
    return &compile_global(run, d->node, const_cast<Node*>(leaf));
}
