// The compiled evaluator's shared parts: its values, its code, the functions
// a run compiles and the run itself. compile_core.cpp reads terms by their
// meaning (the core form, closure shapes, settledness), compile.cpp turns
// them into code and compile_exec.cpp runs that code.
//
// Terms are read as the term machine would reduce them, in its order:
// function part first; a lazy head takes its arguments unevaluated; any
// other head has its arguments evaluated left to right. Code exists only for
// places where no function frame of the machine could hand an argument to a
// lazy head (a strict place): a builtin's or function's argument, a let's
// value, an operand, the value of a function called with exactly its
// arguments. Whatever code cannot do exactly as the machine would, it hands
// to the machine as the term the machine would hold there.
//
// Three rules hold on every path:
// - Identity. A node code hands to a program is the program's own node,
//   taken where the machine would take it from the text, or a node made at
//   the moment the machine would make it. What the compiler builds (core
//   forms, contractions' results, block bodies) is marked made by core_keep
//   and is never handed out as it is: own_node refuses it, a made closed
//   value is built anew at each run, and a template copies its made
//   subterms at each instantiation (core_copy_made).
// - Code bounded by the text. A block is found by what it computes (its
//   path, parameters and body; see block_body_hash), never by the site that
//   asked for it, so a recursion through data compiles one block; past a
//   bound proportional to the text read (see CompileCounts) nothing more is
//   compiled and new sites go to the machine.
// - Memory. What code stores into a term holds no more than the machine's
//   term: a small integer a term holds in several places is one leaf
//   (TermBoxes), a record of one value takes a pair's size, a record
//   whose term is made holds the term in place of its values, and a chain
//   of records nothing else holds turns into its term link by link, each
//   link's memory going to the next link's pairs.
#pragma once

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "call.h"
#include "globals.h"
#include "machine.h"
#include "node.h"
#include "registry.h"
#include "tag.h"

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

struct Closure;
struct Function;

// A value in one word: a small integer n held unboxed as 2n + 1, a closure
// made by code (its address + 2), or one reference to a node (whose
// address has its low bits clear). Small means what the arithmetic
// builtins take their short way on: at most 18 decimal digits, well inside
// 62 bits.
struct Value {
    u64 bits;
};

inline constexpr i64 SMALL_LIMIT = CALL_SMALL_LIMIT;

inline Value value_small(i64 n) { return Value{(u64(n) << 1) | 1}; }
inline Value value_of_node(Node* n) { return Value{reinterpret_cast<u64>(n)}; }
inline Value value_of_closure(Closure* c) { return Value{reinterpret_cast<u64>(c) | 2}; }
// The node of a value, or null for a small integer or a closure.
inline Node* value_node(Value v) { return (v.bits & 3) ? nullptr : reinterpret_cast<Node*>(v.bits); }
// The closure of a value, or null.
inline Closure* value_closure(Value v) {
    return (v.bits & 3) == 2 ? reinterpret_cast<Closure*>(v.bits & ~u64(3)) : nullptr;
}
inline i64 value_number(Value v) { return i64(v.bits) >> 1; }
inline bool fits_small(i64 v) { return v >= -SMALL_LIMIT && v <= SMALL_LIMIT; }

// A local not yet set, or moved out: an odd word no small integer makes, so
// releasing it does nothing and a read of it can be caught.
inline constexpr Value UNSET_LOCAL{(u64(1) << 62) | 1};

// A function value made by code, kept as a record until something needs
// its term: a closure, the lambda at one place of the program text (its
// site) with the values of the letters it names there, standing for the
// lambda the machine's instantiation would make; or a partial application,
// a global function or builtin's name with the values it was given so far.
// Calls run code on the values without the term. The term is made when
// first needed, and from then on the record holds it in place of the
// values, which went into it (the record is boxed): every box of a record
// is one node, and code applies a boxed record (one that held values) as
// that node. A record lies in pair records side by side (one value: 24
// bytes, as a pair; past PAIR_RUN_MAX of them, a malloc'd block), so that
// a record inside another's term that nothing else holds gives its place
// to its term's pairs (closure_free).
struct Closure {
    uint32_t refs;
    uint16_t count;  // the values given
    u8 partial;      // 1 for a partial application, else 0
    u8 boxed;        // 1 once values[0] holds the term (one reference) in place of the values
    union {
        Function* site;  // closure: its term is the lambda; its first count parameters, the letters
        Node* head;      // partial application: the name's leaf (borrowed from code)
        Closure* next_dying;  // while being released
    };
    Value values[1];  // count values: the site's letters' (in order), or the arguments given
};

// The name's leaf of a partial application, or null for a closure.
inline Node* closure_head(const Closure* c) { return c->partial ? c->head : nullptr; }
// Whether a record's values went into its term: it stands for the term.
inline bool closure_forwarded(const Closure* c) { return c->boxed && c->count > 0; }

Closure* closure_new(Function* site, uint32_t count);
// A partial application of the name's leaf head to count values.
Closure* closure_new_partial(Node* head, uint32_t count);
// Drops a closure whose last reference went: its values or its term,
// without recursion however deep closures nest in closures.
void closure_release_last(Closure* c);
// Gives the block of a closure back, its values and term already taken:
// to_pairs lets the next pairs made take its memory (its term's pairs,
// made in its place), else it waits for the next closure of its size.
void closure_free(Closure* c, bool to_pairs);

[[gnu::always_inline]] inline void value_release(Value v) {
    if ((v.bits & 3) == 0) {
        node_release(reinterpret_cast<Node*>(v.bits));
    } else if ((v.bits & 3) == 2) {
        Closure* c = reinterpret_cast<Closure*>(v.bits & ~u64(3));
        if (--c->refs == 0) closure_release_last(c);
    }
}
[[gnu::always_inline]] inline Value value_copy(Value v) {
    if ((v.bits & 3) == 0) node_retain(reinterpret_cast<Node*>(v.bits));
    else if ((v.bits & 3) == 2) ++reinterpret_cast<Closure*>(v.bits & ~u64(3))->refs;
    return v;
}
// Takes over the handle's reference.
inline Value value_from_node(NodeRef r) {
    Node* n = r.node;
    r.node = nullptr;
    return value_of_node(n);
}

// ---------------------------------------------------------------------------
// Code
// ---------------------------------------------------------------------------

// The integer operations the code does itself on small integers; anything
// else goes to the builtin.
// The comparisons come last (is_comparison); BUCK, the sign test, reads x
// only (its y is the number 0).
enum class Arith : u8 { PLUS, DASH, MULT, OVER, CENT, LESS, GTEQ, SAME, DIFF, BUCK };

constexpr bool is_comparison(Arith kind) { return kind >= Arith::LESS; }

enum class Op : u8 {
    LOCAL,       // push local a
    MOVE,        // push local a, which is left unset (its reference goes with it)
    DROP,        // release local a
    CONST_INT,   // push the small integer imm
    CONST_NODE,  // push node (borrowed from a term the run keeps)
    CONST_REAL,  // push a new real leaf of the double whose bits are imm
    STORE,       // pop into local a
    POP,         // pop and release the top value (a statement's, which nothing reads)
    ARITH,       // pop b, a; push (kind a b)
    ARITH_LN,    // ARITH of a local (read or moved) and a small integer of the code
    BRANCH,      // compare (kind) x, y: K goes on, H jumps to b; anything else, applied to the arms
                 // (template c), goes to the machine, and its value on at imm
    BRANCH_LN,   // BRANCH of a local (read or moved) and a small integer of the code
    JUMP,        // jump to b
    CALL,        // call function on the top c values
    TAIL_CALL,   // the same, reusing the frame
    APPLY,       // apply the top value to the c values below it, which it needs at most
    TAIL_APPLY,  // the same, reusing the frame
    RETURN,      // the top value is the frame's value
    BUILTIN,     // pop c values; push the builtin node's call on them
    QUICK,       // BUILTIN of a builtin with a quick way, its first two arguments operands x, y
                 // (a third, if any, on the stack)
    BUILD,       // pop c values; push the spine of node (of arity imm) applied to them
    GENERIC,     // push the machine's value of template a
    CONSTANT,    // push the value the constant's entry holds; else the value of template a
    CLOSURE,     // push a closure of site function over the locals of template a and the top c values
    CONST_CLOSURE,  // push closure (a lambda of the program text naming no local)
    PARTIAL,     // pop c values; push the partial application of node (a function's name) to them
    DISPATCH,    // pop a head and apply it to the terms of dispatch site a, by what it is
    LISTCASE,    // local a: K goes on, a J cell sets locals x, y (unless NO_SLOT) and jumps to b;
                 // anything else goes on at imm, with the machine's value of template c (unless NO_SLOT);
                 // x.source MOVED: a is not read again, and an unshared cell hands its fields over (a left unset)
    UNPAIR,      // local a, a J cell (imm 1) or a V pair (imm 0): set locals x, y and jump to b
    BOX,         // local a, a small integer, becomes its digit leaf
    TAIL_CONS,   // the top c values below e: the cell (node e hole) made, the hole where the frame's
                 // value goes when it returns, then TAIL_CALL function on the c values
    CLOSE_CELLS,  // the top value fills the hole of the cells made ahead (TAIL_CONS); the first cell
                  // takes its place
    SWITCH_LN,    // BRANCH_LN heading a chain of tests of its local against small integers (switch a):
                  // a small integer there goes straight where the chain would take it
    ENTER_ONCE,   // the first instruction of code that may be let go (Code::once), of function: run
                  // again (a call inside the first run, or a tail call to it), it keeps that code
    CALL_LEVELS,  // CALL where the term machine would hold more frames than one: imm bytes (their
                  // levels) count against the run's bound until the frame returns to the LEVELS_BACK
                  // after it
    LEVELS_BACK,  // the imm bytes of the CALL_LEVELS before it no longer count
};

// Where an operand of ARITH or BRANCH comes from: the stack, a local (read
// or moved), or a small integer of the code.
enum class Source : u8 { STACK, LOCAL, MOVED, NUMBER };

// The locals of a LISTCASE that keeps the fields of the cell nowhere.
inline constexpr uint32_t NO_SLOT = ~uint32_t(0);

struct Operand {
    Source source = Source::STACK;
    uint32_t slot = 0;
    i64 number = 0;
};

// The locals, counted from the first, that a frame waiting for a call may
// fold away (see the executor).
inline constexpr uint32_t FOLD_SLOTS = 11;

struct Instr {
    Instr(Op op_, uint32_t a_ = 0, uint32_t b_ = 0, uint32_t c_ = 0) : op(op_), a(a_), b(b_), c(c_) {}
    Op op;
    Arith kind = Arith::PLUS;
    // Where a frame waits for a call to return to this instruction: the
    // locals among the first FOLD_SLOTS that no path to it leaves set (bit
    // i for local i). Elsewhere 0: no frame waiting here is folded.
    uint16_t unset : FOLD_SLOTS = 0;
    // From this instruction on no local is read or written, whatever the
    // path: a frame waiting to run it needs none of its holes back.
    uint16_t quiet : 1 = false;
    // A frame may wait here after it was folded for good where it waited
    // before (quiet): its values have moved down since.
    uint16_t refold : 1 = false;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    i64 imm = 0;
    Node* node = nullptr;  // borrowed
    // No instruction needs two of these: one word holds the one it needs.
    union {
        const BuiltinEntry* builtin = nullptr;  // BUILTIN, QUICK
        Function* function;                     // CALL, TAIL_CALL, TAIL_CONS; CLOSURE: the site
        Closure* closure;                       // CONST_CLOSURE
        const NodeRef* definition;              // CONSTANT: its entry in the definitions
    };
    Operand x, y;  // ARITH, BRANCH, QUICK: operands; LISTCASE, UNPAIR: x.slot, y.slot the fields' locals
};

// A term handed to the term machine: rebuilt with the current values of the
// locals it names, as instantiation would have it. A letter whose slot has
// FRESH_SLOT set stands for a closed subterm the compiler made, fresh[i] for
// slot FRESH_SLOT | i: each instantiation puts a new copy of it there.
// A template with arms (and no term) stands for a value given to the code
// applied to them (a choice's arms and the arguments after them), each
// rebuilt with the locals' values: no term is made for it at compile time.
struct Template {
    Node* term;  // borrowed from a term the run keeps
    std::vector<u8> letters;
    std::vector<uint32_t> slots;
    std::vector<Node*> fresh;  // borrowed from terms the run keeps
    std::vector<Node*> arms;   // the same
};

inline constexpr uint32_t FRESH_SLOT = uint32_t(1) << 30;
// In a CLOSURE's template, a letter whose slot has STACK_SLOT set takes the
// value the code made for it, slot STACK_SLOT | i the i-th of the c values
// on top of the stack.
inline constexpr uint32_t STACK_SLOT = uint32_t(1) << 29;

// A chain of BRANCH_LN tests of one local, each against a small integer of
// the code and each going on to the next when it does not hold: where the
// chain ends up for each value the local may hold, from low on.
struct Switch {
    i64 low = 0;
    std::vector<uint32_t> targets;  // by value - low
    uint32_t otherwise = 0;         // every other value
};

// A function's code, with the tables its instructions read by index.
struct Code {
    std::vector<Instr> instrs;
    std::vector<Switch> switches;
    std::vector<Template> templates;
    uint32_t params = 0;
    uint32_t locals = 0;
    // The function whose code this is, when it runs once (Function::once):
    // its frame, once it ends, lets it go (compile_let_go), unless the code
    // was entered again meanwhile (ENTER_ONCE).
    Function* once = nullptr;
};

// A local of the parent that a dispatch hands on to the blocks it calls:
// moved when nothing after the dispatch reads it.
struct PassedSlot {
    uint32_t slot;
    bool move;
};

// The paths of a dispatch that run as blocks of their own: a block is
// compiled when first taken, with the locals the site hands on as its first
// parameters and the values the path found (the head, a cell's fields, a
// partial application's arguments) after them.
enum class BlockPath : u8 {
    STRICT,    // the head needs every argument: each evaluated, then the call
    IDENTITY,  // I: the first argument applied to the rest
    CONSTANT,  // (K y): y applied to the arguments after the first
    CELL,      // a J cell: the second argument applied to its fields and the rest
    PAIR,      // a V pair: the first argument applied to its fields and the rest
    OVER,      // a settled head of arity count below the count: its call, the rest applied to its value
    INLINE,    // a function whose value the rest could change: its body in place
    LAZY,      // a lazy combinator partly applied: contracted with the arguments unevaluated
    TERM,      // not of a dispatch: a term met past the inline depth bound, with the locals it names
};

// Which block of a site: the path, a count (OVER: the head's arity; INLINE,
// LAZY: the arguments the head holds) and what the head is (INLINE: the
// function; LAZY: the combinator's byte).
struct BlockKey {
    BlockPath path;
    int count = 0;
    const void* what = nullptr;
    u8 byte = 0;
    bool operator==(const BlockKey& o) const {
        return path == o.path && count == o.count && what == o.what && byte == o.byte;
    }
};

inline constexpr int MAX_ARGS = 16;

// How many bodies may be placed inline one inside the other on the way to a
// piece of code, counting those a dispatch's blocks placed and those the
// compiler placed inside them. Past it, a body the compiler would place
// inline is a block of its own instead (compile_term_block), found by what
// it computes, so that a recursion placed inline calls the block it runs
// in; a dispatch's block past it runs only if made before (its arguments
// may grow a level a step, as a chain of S does), else the machine takes
// the application. The code a run makes stays bounded by the program's
// text, however long a recursion placed inline runs.
inline constexpr int MAX_INLINE_DEPTH = 8;

// The nodes of a global's definition from which its code runs once (see
// Function::once) until it is called a second time, unless it names
// itself. A shorter body's code stays from its first call: compiling it
// again would cost more than it holds.
inline constexpr int ONCE_LEAST = 512;

// An application whose head is known only at run time: (head a1 ... an).
struct DispatchSite {
    uint32_t n = 0;
    bool tail = false;
    uint32_t head_slot = 0;  // the head while it is looked at
    uint32_t k_arm = NO_SLOT;  // with n >= 2, the inline code of a1 a3 ... an (head K)
    uint32_t h_arm = NO_SLOT;  // and of a2 a3 ... an (head H)
    uint32_t end = 0;          // where a value goes on (not in tail position)
    Node* args[MAX_ARGS] = {};  // borrowed from a term the run keeps
    u8 head_letter = 0;         // a letter free in no argument
    std::vector<PassedSlot> pass;
    std::vector<u8> pass_letters;  // the letters of pass, in order
    std::vector<uint32_t> drops;   // other locals that die at the site
    uint32_t whole = 0;  // template of (head_letter a1 ... an), for the machine
    // The inline code of the strict path (the arguments, then APPLY), when
    // it is cheap to have beside the arms.
    uint32_t strict_arm = NO_SLOT;
    int depth = 0;  // bodies placed inline on the way to the code of this site
    std::vector<std::pair<BlockKey, Function*>> blocks;
};

// What a function is compiled from.
enum class FunctionKind : u8 { GLOBAL, SHAPE, BLOCK, MAIN, OVER };

// One unit of code: a global function (compiled on its first call), a
// closure shape (the code of every lambda of one skeleton, or of one site of
// the program text, its letters standing for what the lambda captured), a
// block of a dispatch, the main expression, or a global function given a
// number of values more than it binds (its body applied to them, made once
// for the function and that number).
struct Function {
    FunctionKind kind = FunctionKind::GLOBAL;
    // GLOBAL: the definition; SHAPE: the skeleton lambda; BLOCK, MAIN: the
    // body; OVER: the global's body applied to the extra parameters.
    Node* term = nullptr;
    Node* name = nullptr;  // GLOBAL, OVER: a leaf of its name (borrowed)
    int arity = 0;         // the values a call hands it
    // SHAPE: holes then binders; BLOCK: passed locals then the path's
    // values; OVER: the global's binders then the extra values.
    std::vector<u8> param_letters;
    int chain = 0;  // SHAPE: the lambda's directly nested binders
    // SHAPE of a site: the sites of the lambdas inside it after k binders,
    // for closures given k < chain arguments (made on first need).
    std::vector<std::pair<int, Function*>> inner_sites;
    // GLOBAL: its OVER functions by the number of extra values.
    std::vector<std::pair<int, Function*>> over;
    BlockKey key{BlockPath::STRICT};
    int inline_depth = 0;  // bodies placed inline on the way to this code
    bool tried = false;
    bool compiled = false;
    // Whether the code runs at most once before it could be let go: the
    // run's main expression, a long global that names itself nowhere at
    // its first compile (ONCE_LEAST), and a block of its own that only such
    // code calls, from one place (compile_term_block). Its frame, once it
    // ends, lets the code go (compile_let_go): a body the size of the text,
    // which runs once, holds its code a block at a time. Code entered a
    // second time while its first frame runs stays (ENTER_ONCE); a function
    // whose code was let go and is called again compiles once more, and
    // keeps that code: a function called many times compiles at most twice.
    bool once = false;
    bool entered = false;  // once: its code has run (ENTER_ONCE)
    bool let_go = false;   // its code was let go before: never once again
    // Whether the code gives what the machine gives for the body under
    // function frames: its value applied to what they hold. Only such code
    // may be called with arguments left over for its value.
    bool settled = false;
    bool settled_known = false;
    bool settled_busy = false;
    // Whether its value is always K or H (or the run ends): a choice on it
    // takes one of two arms.
    bool truthy = false;
    bool truthy_known = false;
    bool truthy_busy = false;
    Code code;
};

// The meaning of the prelude names the code relies on, read once per run.
struct PreludeMeanings {
    bool frames = false;  // T reverses an application
    bool truth = false;   // K and H choose, I is the identity
    bool lists = false;   // J makes a cell that V takes apart
    bool wrapper = false; // B composes: ((B I) v) applied is v applied
    bool empty = false;   // L tells the empty list K from a cell
    bool error = false;   // Z swallows its argument
    // What H and Z give: their bodies, the very leaves the machine's
    // contraction returns.
    Node* false_body = nullptr;
    Node* error_body = nullptr;
    // While | is \q\r\q K r and & is \q\r\q r H (and truth holds): the K
    // and the H leaf of their bodies, which their contractions hand on.
    Node* or_true = nullptr;
    Node* and_false = nullptr;
};

// One token of a closure's skeleton: a pair, a leaf (its text read from the
// node) or a hole (a closed value the code reads from the closure).
struct ShapeToken {
    enum Kind : u8 { PAIR, LEAF, HOLE } kind;
    const Node* leaf;
};

// What a name's leaf stands for in a run: found once per leaf, as compiling
// and the analyses ask about the same names over and over. The leaf is held,
// so that no other leaf takes its address while the run lasts.
struct NameMeaning {
    NodeRef leaf = nullptr;
    const BuiltinEntry* builtin = nullptr;  // core_builtin of the leaf
    const NodeRef* definition = nullptr;    // core_definition of the leaf
};

struct ShapeEntry {
    std::vector<ShapeToken> tokens;  // leaves borrowed from skeleton
    NodeRef skeleton;                // the lambda with its holes made letters
    Function* function = nullptr;    // null when the shape cannot be compiled
};

// Everything one compiled run keeps.
struct Run {
    std::deque<Function> functions;  // frames point into the code of each
    std::deque<DispatchSite> sites;
    std::unordered_map<const Node*, Function*> globals;  // by definition
    PreludeMeanings prelude;
    InstanceScratch scratch;
    // Terms the compiler made (core forms, block bodies, skeletons): code
    // borrows from them. made holds every node the compiler made, none of
    // which code hands to a program (see core_keep).
    std::vector<NodeRef> terms;
    std::unordered_set<const Node*> made;
    // Closure shapes by the hash of their tokens, and the closures of the
    // lambdas of the program text that name no local (one each, kept here).
    std::unordered_map<u64, std::vector<ShapeEntry>> shapes;
    std::unordered_map<const Node*, Closure*> static_closures;
    std::unordered_map<const Node*, Function*> sites_by_lambda;
    std::unordered_map<const Node*, Function*> constants;  // by body (kept in terms)
    // The blocks of lazy combinators' bodies given values, by the body and
    // the values past its binders (see compile_lazy_block), and the code
    // that applies a value to the values a frame waits with (see
    // compile_continuation), by their count.
    std::unordered_map<const Node*, std::vector<std::pair<int, Function*>>> lazy_blocks;
    std::vector<Code> continuations;
    Code close_cells;  // the code of the frame that waits below one that makes cells ahead
    std::unordered_map<const Node*, NameMeaning> names;  // see core_name_of
    // The instructions compiled so far, and the bound past which no more
    // are (see CompileCounts).
    u64 code_size = 0;
    u64 code_limit = ~u64(0);
    bool bounded = false;
    u64 compiled = 0;  // the pieces of code compiled, each time one is
    // The blocks made, by the hash of what they compute (see compile_block).
    std::unordered_map<u64, std::vector<Function*>> blocks;
    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run();
    std::vector<Function*> settled_assumed;  // see core_settled
    std::vector<Function*> truthy_assumed;
    std::vector<ShapeToken> token_scratch;
    std::vector<Node*> hole_scratch;
    std::vector<std::pair<Node*, int>> walk_scratch;
    std::vector<Node*> walk_nodes;
    // Digit leaves boxed for small integers (one reference each), by the
    // integer's low bits; but by a spine code builds: values handed to the
    // machine or to a builtin, or stored, again and again share them, as
    // substitution shares one leaf. Numbers are compared by value, so no
    // program can tell. Counts kept in an array spread over thousands of
    // values: a window that wide keeps most of them boxed once.
    static constexpr size_t BOXES = 4096;
    Node* boxes[BOXES] = {};
    i64 box_numbers[BOXES] = {};
    const BuiltinEntry* arith_entries[10] = {};
};

// ---------------------------------------------------------------------------
// Reading terms (compile_core.cpp)
// ---------------------------------------------------------------------------

u8 core_lead_byte(const Node* n);
// Whether n is a one-byte leaf naming one of the prelude's lazy heads.
bool core_lazy_leaf(const Node* n);

// Whether any binder stands anywhere in t (walked with a work list).
bool core_holds_binder(const Node* t);
// A leaf whose whole text is the one byte c, and no data text whose bytes
// were written over: a data text stays data, whatever its bytes became.
inline bool core_leaf_is(const Node* n, u8 c) {
    if (!node_is_leaf(n)) return false;
    const u8* bytes = leaf_head(n);
    return bytes[0] == c && bytes[1] == 0 && node_tag(n) != TAG_DATA;
}
// The letter of a leaf that is one letter a..z, else 0.
u8 core_letter(const Node* n);
// ((\ x) body): the binder's letter (0 when it is no single letter), body.
bool core_lambda_parts(const Node* t, u8* letter, const Node** body);
// ((({ x) e) c): x, e and c.
bool core_let_parts(const Node* t, u8* x, const Node** e, const Node** c);
const NodeRef* core_definition(const Node* leaf);
// The value a global constant's entry holds once the machine has stored it
// there; null while it holds none (a constant not yet computed or being
// computed, an entry evaluated at each use).
Node* core_stored_value(const NodeRef* definition);
// The builtin a head leaf names, directly or as an operator bound to it.
const BuiltinEntry* core_builtin(const Node* leaf);
// core_builtin and core_definition of a leaf, looked up once in the run (a
// node that is no leaf stands for nothing).
const NameMeaning& core_name_of(Run& run, const Node* n);
// The number of leading binders of a definition.
int core_binders(const Node* definition);

PreludeMeanings core_read_prelude();

// The nodes of every definition's term (the prelude's and the program's),
// each shared node once: the measure of the text the code is bounded by.
u64 core_text_size();

// A term's head and arguments after the machine's own rewrites that no
// program can tell from doing them later: a constant whose stored term is
// already a value unfolds (an operator bound to a builtin or to I), and a
// lazy combinator applied to all its arguments unfolds from its definition,
// its arguments unevaluated. New terms are kept in run.terms. Returns false
// when the spine holds more than MAX_ARGS arguments.
//
// whole is the one node the term now stands for, when a rewrite left no
// argument outside it: the term itself if nothing was rewritten, else what
// the contraction that left no argument outside gave back (a lambda, a let,
// the program's own closed value, a term of the text), where the rewrites
// stop, for the caller to read again as a term of its own; null when
// arguments remain, or when the rewrites stopped at their bound.
struct Spine {
    Node* head;
    Node* args[MAX_ARGS];
    int n;
    const Node* whole;
};
// With list_tests, an empty-list test L l z e ... stays whole for the
// compiler to read as one test (while L has the prelude's meaning). With
// tests_from above 0, a connective (core_connective) given at least that
// many arguments stays whole too: the compiler reads a test of | and &
// chosen on as one test with two targets.
bool core_spine(Run& run, const Node* t, Spine* out, bool list_tests = true, int tests_from = 0);

// '|' or '&' for a leaf of that operator while it has the prelude's
// meaning (PreludeMeanings::or_true, and_false), else 0.
u8 core_connective(const Run& run, const Node* head);

// The spine of t as it stands: its head and its arguments a1 ... an (at
// most MAX_ARGS), or false.
bool core_spine_parts(Node* t, Node** head, Node** args, int* n);

// Keeps a term the compiler has just made (its handle the only holder of
// its root) for as long as the run lasts, and marks its new nodes as made:
// every node below the root held once, the rest being shared with the
// program or with terms made before. Returns the term, borrowed.
Node* core_keep(Run& run, NodeRef term);
// Whether the compiler made n: no node a program may be handed.
inline bool core_made(const Run& run, const Node* n) { return run.made.count(n) != 0; }
// A new copy of t in which every node the compiler made is new, the rest
// shared: what a term for the machine holds in place of a made subterm.
NodeRef core_copy_made(const Run& run, Node* t);

// t rebuilt after its children, in postorder, with a stack of its own (a
// term bounds no depth): stand_for(n) names the node that stands for n
// whole, shared as it is, or null to rebuild the pair n from its rebuilt
// children. With keep_unchanged, a pair whose children come back as they
// were is kept rather than made anew.
template <class StandFor>
NodeRef core_rebuild(Node* t, StandFor stand_for, bool keep_unchanged) {
    std::vector<std::pair<Node*, bool>> pending{{t, false}};
    std::vector<NodeRef> built;
    while (!pending.empty()) {
        auto [n, children_done] = pending.back();
        pending.pop_back();
        if (!children_done) {
            if (Node* whole = stand_for(n)) {
                built.push_back(noderef_wrap(whole));
            } else {
                pending.push_back({n, true});
                pending.push_back({pair_right(n), false});
                pending.push_back({pair_left(n), false});
            }
            continue;
        }
        NodeRef right = std::move(built.back());
        built.pop_back();
        NodeRef left = std::move(built.back());
        built.pop_back();
        if (keep_unchanged && left.node == pair_left(n) && right.node == pair_right(n))
            built.push_back(noderef_wrap(n));
        else
            built.push_back(node_make_tagged_app(std::move(left), std::move(right)));
    }
    return std::move(built.back());
}

// A new term (head a1 ... an), kept in run.terms.
Node* core_apply(Run& run, Node* head, Node* const* args, int n);
// The two arms a truth chooses between, k = the arguments the head took:
// (a_k a_k+2 ...) and (a_k+1 a_k+2 ...).
void truth_arms(Run& run, const Spine& s, int k, const Node** first, const Node** second);
// A leaf of the one letter c (tagged), kept in run.terms.
Node* core_letter_leaf(Run& run, u8 c);
// The lowest letter not in mask, or 0.
u8 core_free_letter(uint32_t mask);

// The definition of a one-byte lazy head that the machine contracts with
// its arguments unevaluated, when its body can take them at compile time:
// no binder inside, no letter but its own. Its leading letters go to
// letters, its body to *body; 0 when it cannot.
int core_lazy_definition(const Node* head, u8* letters, const Node** body);

// The closure shape of the lambda value v: its function (compiled on first
// call) with the holes of v in *holes (borrowed); null when v has no shape
// the code can run.
Function* shape_of(Run& run, Node* v, std::vector<Node*>* holes);

// The site function of a lambda of the program text whose free letters are
// locals: its parameters are those letters (in the order of a..z), then its
// binders.
Function& shape_of_site(Run& run, Node* lambda);
// The closure of a lambda of the program text that names no local: its term
// is the lambda itself.
Closure* shape_static_closure(Run& run, Node* lambda);
// The site of the lambda inside site's lambda after k < chain binders.
Function& shape_inner_site(Run& run, Function& site, int k);

// Whether the body of a closure's site (or shape) applies a write that
// goes through its applying pair (access_writes_through_pair) to a letter
// the closure captured: the machine's instantiation makes that pair once,
// inside the closure's term, and every call's write is seen by the next.
// Such a closure is run by the machine, on its term.
bool core_writes_captured(Run& run, const Function& site);

// Whether the function's code is settled (see Function::settled).
bool core_settled(Run& run, Function& f);
// Whether the function's value is always a truth (see Function::truthy).
bool core_truthy(Run& run, Function& f);
// Whether a term's value, taken where no function frame waits, is what the
// machine's is where they wait, applied to what they hold.
bool core_settled_term(Run& run, const Node* t);

// ---------------------------------------------------------------------------
// Compiling (compile.cpp) and running (compile_exec.cpp)
// ---------------------------------------------------------------------------

// Compiles f when first called; false when its body cannot be compiled, or
// when the run's code has reached its bound.
bool compile_function(Run& run, Function& f);

// The function of a global definition, made on first meeting.
Function& compile_global(Run& run, Node* definition, Node* name);

// The OVER function of global g given extra values more than it binds, made
// on first meeting; null when no letters are left to name them.
Function* compile_over(Run& run, Function& g, int extra);

// The block of global g's body applied to the m terms extra (more values
// than g binds, which its value could take as they are): its parameters
// g's binders, then the letters the terms name, renamed to letters g's
// term does not use; *letters the terms' own letters, in that order. One
// made before with the same body and parameters, else a new one, compiled
// when first called. Null when no letters are left to name them.
Function* compile_over_terms(Run& run, Function& g, Node* const* extra, int m, std::vector<u8>* letters);

// The block of a dispatch path: a block made before, at any site, with the
// same path, parameters and body, else a new one, compiled when first run.
// Past the inline depth bound an INLINE path only finds a block made
// before (see MAX_INLINE_DEPTH); else its block never compiles.
Function& compile_block(Run& run, DispatchSite& site, const BlockKey& key);

// The block of term t (kept by the run) whose parameters are the letters it
// names: one made before with the same body and parameters, else a new one,
// compiled when first called, its inline depth starting again at 0. Code
// past the inline depth bound calls it, so that a recursion placed inline
// runs on as code, the block it is in found again for its next level.
// once: the caller runs once (Function::once) and calls the block from
// this one place; a block found again is called from two, and is once no
// more.
Function& compile_term_block(Run& run, Node* t, const std::vector<u8>& letters, bool once = false);

// Lets the code of a function that runs once go, its frame ended: the
// function is as if never compiled, and compiles again if called again,
// then to code that stays.
void compile_let_go(Function& f);

// The block of the body of the lazy combinator named by the one-byte leaf
// head, its binders its first parameters and extra more after them that
// its body is applied to: the machine's contraction of the combinator
// given values for all it takes and extra more, found once per body and
// count. Null when its definition cannot be read so (see
// core_lazy_definition); *binders its binders.
Function* compile_lazy_block(Run& run, const Node* head, int extra, int* binders);

// The code of a frame that waits below one that makes list cells ahead
// of the calls that give their tails (TAIL_CONS), for the value that fills
// the last hole: CLOSE_CELLS, then RETURN.
const Code& compile_close_cells(Run& run);

// The code of a frame that waits with m values (its parameters) for a
// value to come back: it applies that value to them, in tail position.
// 1 <= m <= MAX_ARGS.
const Code& compile_continuation(Run& run, uint32_t m);

// The function of a global name's leaf (a function, not a builtin), or null.
Function* compile_global_of_leaf(Run& run, const Node* leaf);
