// The compiled evaluator's reading of terms by meaning: the prelude names it
// relies on, the core form of an application, closure shapes and which code
// is settled.
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "access.h"
#include "binders.h"
#include "charclass.h"
#include "comparisons.h"
#include "compiled.h"
#include "ends.h"
#include "stack.h"
#include "tables.h"
#include "tag.h"

// ---------------------------------------------------------------------------
// Reading terms
// ---------------------------------------------------------------------------

u8 core_lead_byte(const Node* n) { return node_is_leaf(n) ? leaf_head(n)[0] : 0; }

u8 core_letter(const Node* n) {
    if (!node_is_leaf(n)) return 0;
    u8 c = leaf_head(n)[0];
    return c >= 'a' && c <= 'z' && leaf_head(n)[1] == 0 ? c : 0;
}

bool core_lambda_parts(const Node* t, u8* letter, const Node** body) {
    if (node_binder_kind(t) != 'u') return false;
    *letter = core_letter(pair_right(pair_left(t)));
    *body = pair_right(t);
    return true;
}

bool core_let_parts(const Node* t, u8* x, const Node** e, const Node** c) {
    if (node_is_leaf(t) || node_binder_kind(t) != 'i') return false;
    *x = core_letter(pair_right(pair_left(pair_left(t))));
    *e = pair_right(pair_left(t));
    *c = pair_right(t);
    return *x != 0;
}

namespace {

const NodeRef* definition_of(const RtString& name) {
    DefsMap& defs = definitions_instance();
    auto it = defs.find(name);
    return it == defs.end() ? nullptr : &it->second;
}

const NodeRef* definition_named(const char* name) { return definition_of(string_from_cstr(name)); }

}  // namespace

Node* core_stored_value(const NodeRef* definition) {
    Node* d = definition->node;
    return core_lead_byte(d) != ')' && node_binder_kind(d) != 'u' && node_is_value(d) ? d : nullptr;
}

const NodeRef* core_definition(const Node* leaf) {
    LeafKey key(leaf);
    return definition_of(key.text());
}

namespace {

const BuiltinEntry* builtin_named(const Node* leaf) {
    u8 c = core_lead_byte(leaf);
    if (c < 'a' || c > 'z') return nullptr;
    BuiltinTable& builtins = builtin_registry();
    LeafKey key(leaf);
    auto it = builtins.find(key.text());
    return it == builtins.end() ? nullptr : &it->second;
}

}  // namespace

namespace {

// Leaves whose text is data (numbers, texts, reals, byte strings, vectors):
// no name, and holes, not part of a skeleton.
bool is_data_leaf(const Node* n) {
    u8 c = leaf_head(n)[0];
    return (c >= '0' && c <= '9') || c == '[' || c == '(' || c == ' ' || c == 0x0A || c == 0;
}

}  // namespace

bool core_lazy_leaf(const Node* n) { return tag_is_lazy_head_byte(core_lead_byte(n)) && leaf_head(n)[1] == 0; }

const NameMeaning& core_name_of(Run& run, const Node* n) {
    static const NameMeaning NOTHING;
    // Data leaves name nothing, and are not kept: a run meets ever new ones.
    if (!node_is_leaf(n) || is_data_leaf(n)) return NOTHING;
    auto [it, fresh] = run.names.try_emplace(n);
    NameMeaning& m = it->second;
    if (fresh) {
        m.leaf = noderef_wrap(const_cast<Node*>(n));
        m.builtin = core_builtin(n);
        m.definition = core_definition(n);
    }
    return m;
}

const BuiltinEntry* core_builtin(const Node* leaf) {
    if (!node_is_leaf(leaf)) return nullptr;
    if (const BuiltinEntry* b = builtin_named(leaf)) return b;
    u8 c = core_lead_byte(leaf);
    if (c >= 'a' && c <= 'z') return nullptr;
    const NodeRef* d = core_definition(leaf);
    if (d == nullptr || !node_is_leaf(d->node)) return nullptr;
    return builtin_named(d->node);
}

int core_binders(const Node* definition) {
    int k = 0;
    for (const Node* p = definition; node_binder_kind(p) == 'u'; p = pair_right(p)) ++k;
    return k;
}

u64 core_text_size() {
    std::vector<const Node*> pending;
    std::unordered_set<const Node*> seen;
    u64 size = 0;
    for (auto& entry : definitions_instance()) {
        pending.push_back(entry.second.node);
        while (!pending.empty()) {
            const Node* n = pending.back();
            pending.pop_back();
            if (node_refcount(n) > 1 && !seen.insert(n).second) continue;
            ++size;
            if (node_is_leaf(n)) continue;
            pending.push_back(pair_right(n));
            pending.push_back(pair_left(n));
        }
    }
    return size;
}

// ---------------------------------------------------------------------------
// The prelude's meanings
// ---------------------------------------------------------------------------

namespace {

// \x\y\BODY with two different letters: the letters and the body.
bool two_binders(const Node* d, u8* x, u8* y, const Node** body) {
    const Node* inner = nullptr;
    return core_lambda_parts(d, x, &inner) && *x != 0 && core_lambda_parts(inner, y, body) && *y != 0 && *x != *y;
}

// \x\y\z\BODY with three different letters.
bool three_binders(const Node* d, u8* x, u8* y, u8* z, const Node** body) {
    const Node* inner = nullptr;
    return two_binders(d, x, y, &inner) && core_lambda_parts(inner, z, body) && *z != 0 && *z != *x && *z != *y;
}

// ((f a) b) with f, a and b as given (0 for a letter means: any leaf test
// by the callers).
bool applied_two(const Node* t, const Node** f, const Node** a, const Node** b) {
    if (node_is_leaf(t) || node_is_leaf(pair_left(t))) return false;
    *f = pair_left(pair_left(t));
    *a = pair_right(pair_left(t));
    *b = pair_right(t);
    return true;
}

bool named_is(const char* name, bool (*test)(const Node*)) {
    const NodeRef* d = definition_named(name);
    return d != nullptr && test(d->node);
}

bool is_identity(const Node* d) {
    u8 x = 0;
    const Node* body = nullptr;
    return core_lambda_parts(d, &x, &body) && x != 0 && core_letter(body) == x;
}

bool is_true(const Node* d) {  // \a\b\a
    u8 x = 0, y = 0;
    const Node* body = nullptr;
    return two_binders(d, &x, &y, &body) && core_letter(body) == x;
}

bool is_false(const Node* d) {  // \a\I
    u8 x = 0;
    const Node* body = nullptr;
    return core_lambda_parts(d, &x, &body) && x != 0 && core_leaf_is(body, 'I');
}

bool is_reversal(const Node* d) {  // \a\b\b a
    u8 x = 0, y = 0;
    const Node* body = nullptr;
    return two_binders(d, &x, &y, &body) && !node_is_leaf(body) && core_letter(pair_left(body)) == y &&
           core_letter(pair_right(body)) == x;
}

bool is_cell(const Node* d) {  // \a\b\c\V a b
    u8 x = 0, y = 0, z = 0;
    const Node *body = nullptr, *f = nullptr, *a = nullptr, *b = nullptr;
    return three_binders(d, &x, &y, &z, &body) && applied_two(body, &f, &a, &b) && core_leaf_is(f, 'V') &&
           core_letter(a) == x && core_letter(b) == y;
}

bool is_pair(const Node* d) {  // \a\b\c\c a b
    u8 x = 0, y = 0, z = 0;
    const Node *body = nullptr, *f = nullptr, *a = nullptr, *b = nullptr;
    return three_binders(d, &x, &y, &z, &body) && applied_two(body, &f, &a, &b) && core_letter(f) == z &&
           core_letter(a) == x && core_letter(b) == y;
}

bool is_composition(const Node* d) {  // \a\b\c\a (b c)
    u8 x = 0, y = 0, z = 0;
    const Node* body = nullptr;
    if (!three_binders(d, &x, &y, &z, &body) || node_is_leaf(body)) return false;
    const Node* arg = pair_right(body);
    return core_letter(pair_left(body)) == x && !node_is_leaf(arg) && core_letter(pair_left(arg)) == y &&
           core_letter(pair_right(arg)) == z;
}

// \a\Z: swallows its argument.
bool is_error(const Node* d) {
    u8 x = 0;
    const Node* body = nullptr;
    return core_lambda_parts(d, &x, &body) && x != 0 && core_leaf_is(body, 'Z');
}

// \a\a K (K (K H)): K for the empty list K, H for a cell.
bool is_empty_test(const Node* d) {
    u8 x = 0;
    const Node *body = nullptr, *f = nullptr, *a = nullptr, *b = nullptr;
    if (!core_lambda_parts(d, &x, &body) || x == 0 || !applied_two(body, &f, &a, &b)) return false;
    return core_letter(f) == x && core_leaf_is(a, 'K') && !node_is_leaf(b) && core_leaf_is(pair_left(b), 'K') &&
           !node_is_leaf(pair_right(b)) && core_leaf_is(pair_left(pair_right(b)), 'K') &&
           core_leaf_is(pair_right(pair_right(b)), 'H');
}

// \q\r\q K r: the K leaf, else null.
Node* or_body_true(const Node* d) {
    u8 x = 0, y = 0;
    const Node *body = nullptr, *f = nullptr, *a = nullptr, *b = nullptr;
    if (!two_binders(d, &x, &y, &body) || !applied_two(body, &f, &a, &b)) return nullptr;
    return core_letter(f) == x && core_leaf_is(a, 'K') && core_letter(b) == y ? const_cast<Node*>(a) : nullptr;
}

// \q\r\q r H: the H leaf, else null.
Node* and_body_false(const Node* d) {
    u8 x = 0, y = 0;
    const Node *body = nullptr, *f = nullptr, *a = nullptr, *b = nullptr;
    if (!two_binders(d, &x, &y, &body) || !applied_two(body, &f, &a, &b)) return nullptr;
    return core_letter(f) == x && core_letter(a) == y && core_leaf_is(b, 'H') ? const_cast<Node*>(b) : nullptr;
}

}  // namespace

PreludeMeanings core_read_prelude() {
    PreludeMeanings m;
    m.frames = named_is("T", is_reversal);
    m.truth = named_is("K", is_true) && named_is("H", is_false) && named_is("I", is_identity);
    m.lists = m.truth && named_is("J", is_cell) && named_is("V", is_pair);
    m.wrapper = m.truth && named_is("B", is_composition);
    m.empty = m.lists && named_is("L", is_empty_test);
    m.error = named_is("Z", is_error);
    if (m.truth) m.false_body = pair_right(definition_named("H")->node);
    if (m.error) m.error_body = pair_right(definition_named("Z")->node);
    if (m.truth) {
        const NodeRef* d = definition_named("|");
        m.or_true = d != nullptr ? or_body_true(d->node) : nullptr;
        d = definition_named("&");
        m.and_false = d != nullptr ? and_body_false(d->node) : nullptr;
    }
    return m;
}

// ---------------------------------------------------------------------------
// The core form
// ---------------------------------------------------------------------------

bool core_spine_parts(Node* t, Node** head, Node** args, int* n) {
    Node* reversed[MAX_ARGS];
    int k = 0;
    Node* h = t;
    while (!node_is_leaf(h) && node_tag(h) != TAG_DATA) {
        if (k == MAX_ARGS) return false;
        reversed[k++] = pair_right(h);
        h = pair_left(h);
    }
    for (int i = 0; i < k; ++i) args[i] = reversed[k - 1 - i];
    *head = h;
    *n = k;
    return true;
}

bool core_holds_binder(const Node* t) {
    std::vector<const Node*> pending{t};
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (node_is_leaf(n) || node_tag(n) == TAG_DATA) continue;
        if (node_binder_kind(n) != 'o') return true;
        pending.push_back(pair_left(n));
        pending.push_back(pair_right(n));
    }
    return false;
}

namespace {

// The spine of t into out (head and arguments, a1 first), the n_after
// arguments at after appended behind its own (after may be out's own
// arguments): false past MAX_ARGS.
bool collect_spine(Node* t, Spine* out, Node* const* after, int n_after) {
    Node* rest[MAX_ARGS];
    for (int i = 0; i < n_after && i < MAX_ARGS; ++i) rest[i] = after[i];
    int n = 0;
    if (!core_spine_parts(t, &out->head, out->args, &n) || n + n_after > MAX_ARGS) return false;
    for (int i = 0; i < n_after; ++i) out->args[n + i] = rest[i];
    out->n = n + n_after;
    return true;
}


// A constant name whose stored term is a closed value the machine would
// unfold unchanged: that term; else null.
Node* constant_value(const Node* head) {
    if (core_letter(head) != 0 || builtin_named(head) != nullptr) return nullptr;
    if (node_tagged_arity(const_cast<Node*>(head)) != 0) return nullptr;
    const NodeRef* d = core_definition(head);
    if (d == nullptr) return nullptr;
    Node* v = d->node;
    if (core_lead_byte(v) == ')' || node_binder_kind(v) == 'u') return nullptr;  // pending, or a function
    node_compute_tag(v);
    if (!node_is_value(v) || node_free_mask(v) != 0) return nullptr;
    return v;
}

// A contraction's result, kept: one of its k arguments as it is (I x, K x
// y), held where they are held already, takes no place among the run's terms
// (a choice written with an operator bound to I is two such contractions).
Node* kept_contraction(Run& run, NodeRef result, Node* const* args, int k) {
    for (int i = 0; i < k; ++i)
        if (result.node == args[i]) return args[i];
    return core_keep(run, std::move(result));
}

}  // namespace

int core_lazy_definition(const Node* head, u8* letters, const Node** body) {
    if (!core_lazy_leaf(head)) return 0;
    const NodeRef* d = core_definition(head);
    if (d == nullptr) return 0;
    int k = 0;
    uint32_t bound = 0;
    const Node* b = d->node;
    while (node_binder_kind(b) == 'u') {
        if (k == MAX_ARGS) return 0;
        u8 x = core_letter(pair_right(pair_left(b)));
        if (x == 0) return 0;
        letters[k++] = x;
        bound |= uint32_t(1) << (x - 'a');
        b = pair_right(b);
    }
    node_compute_tag(const_cast<Node*>(b));
    if (k == 0 || (node_free_mask(b) & ~u64(bound)) != 0 || core_holds_binder(b)) return 0;
    *body = b;
    return k;
}

u8 core_connective(const Run& run, const Node* head) {
    if (core_leaf_is(head, '|') && run.prelude.or_true != nullptr) return '|';
    if (core_leaf_is(head, '&') && run.prelude.and_false != nullptr) return '&';
    return 0;
}

bool core_spine(Run& run, const Node* t, Spine* out, bool list_tests, int tests_from) {
    if (!collect_spine(const_cast<Node*>(t), out, nullptr, 0)) return false;
    out->whole = t;
    for (int rewrites = 0; rewrites < 256; ++rewrites) {
        Node* h = out->head;
        if (!node_is_leaf(h) || core_letter(h) != 0) return true;
        if (tests_from > 0 && out->n >= tests_from && core_connective(run, h) != 0) return true;
        // A constant alone stays: its value is the node its entry holds.
        if (Node* v = out->n > 0 ? constant_value(h) : nullptr) {
            Spine unfolded;
            if (!collect_spine(v, &unfolded, out->args, out->n)) return true;
            *out = unfolded;
            out->whole = nullptr;
            continue;
        }
        u8 letters[MAX_ARGS];
        const Node* body = nullptr;
        int k = core_lazy_definition(h, letters, &body);
        // An empty-list test L l z e stays whole: the compiler reads it as
        // one test.
        if (k == 0 || out->n < k || (list_tests && core_leaf_is(h, 'L') && out->n >= 3 && run.prelude.empty))
            return true;
        Node* contracted = kept_contraction(
            run, instantiate(noderef_wrap(const_cast<Node*>(body)), letters, out->args, k, run.scratch), out->args, k);
        Spine next;
        if (!collect_spine(contracted, &next, out->args + k, out->n - k)) return true;
        next.whole = out->n == k ? contracted : nullptr;
        *out = next;
        // A contraction that left no argument outside gave back a term of
        // its own: the caller reads it as one, a node that other places may
        // hold too (a choice's arm, met again in the other arm).
        if (out->whole != nullptr) return true;
    }
    out->whole = nullptr;  // still rewriting: read no further
    return true;
}

Node* core_keep(Run& run, NodeRef term) {
    // A node the walk meets held once is held only by the new node above
    // it (or, the root, by the handle): the program's nodes and terms made
    // before are held by their own parents too.
    std::vector<Node*>& pending = run.walk_nodes;
    pending.assign(1, term.node);
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (node_refcount(n) != 1 || !run.made.insert(n).second || node_is_leaf(n)) continue;
        pending.push_back(pair_left(n));
        pending.push_back(pair_right(n));
    }
    Node* kept = term.node;
    run.terms.push_back(std::move(term));
    return kept;
}

NodeRef core_copy_made(const Run& run, Node* t) {
    // Made pairs are made anew; what the program owns is shared.
    auto own = [&run](Node* n) { return !core_made(run, n) || node_is_leaf(n) ? n : nullptr; };
    return core_rebuild(t, own, false);
}

Node* core_apply(Run& run, Node* head, Node* const* args, int n) {
    NodeRef t = noderef_wrap(head);
    for (int i = 0; i < n; ++i) t = node_make_tagged_app(std::move(t), noderef_wrap(args[i]));
    return core_keep(run, std::move(t));
}

void truth_arms(Run& run, const Spine& s, int k, const Node** first, const Node** second) {
    int rest = s.n - k - 2;
    // Arms with nothing after them are the spine's own arguments: no term
    // to make or keep, for each of the thousands of choices a long body has.
    *first = rest == 0 ? s.args[k] : core_apply(run, s.args[k], s.args + k + 2, rest);
    *second = rest == 0 ? s.args[k + 1] : core_apply(run, s.args[k + 1], s.args + k + 2, rest);
}

Node* core_letter_leaf(Run& run, u8 c) {
    char text[2] = {char(c), 0};
    NodeRef leaf = noderef_from_cstr(text);
    node_compute_tag(leaf.node);
    return core_keep(run, std::move(leaf));
}

u8 core_free_letter(uint32_t mask) {
    for (int i = 0; i < 26; ++i)
        if (!(mask & (uint32_t(1) << i))) return u8('a' + i);
    return 0;
}

// ---------------------------------------------------------------------------
// Closure shapes
// ---------------------------------------------------------------------------
//
// A lambda value is its term: the machine substitutes values for the letters
// it captured. Code for it is made once per skeleton, the term with every
// closed value in it (captured or written) made a hole that the code reads
// from the closure when it is called; names stay, read by their text. So the
// run keeps no closure alive to find its code again, and closures that
// differ only in what they captured share one piece of code.

namespace {


// The parts of a binder before its body, (\ x), ({ x) and (({ x) e): values
// that are syntax, not data, and stay in a skeleton.
bool binder_part(const Node* n) {
    const Node* l = pair_left(n);
    if (node_is_leaf(l)) return core_leaf_is(l, '\\') || core_leaf_is(l, '{');
    return core_leaf_is(pair_left(l), '{');
}

u64 mix(u64 h, u64 v) { return (h ^ v) * 0x100000001B3u; }

u64 text_hash(const Node* leaf) {
    u64 h = 0xCBF29CE484222325u;
    for (const u8* p = leaf_bytes(leaf); *p != 0; ++p) h = mix(h, *p);
    return h;
}

// The tokens of lambda v in preorder and its holes; the lambdas of its
// leading chain are walked, never holes. Returns the hash of the tokens.
u64 skeleton_tokens(Node* v, std::vector<ShapeToken>& tokens, std::vector<Node*>& holes, int* chain,
                    std::vector<std::pair<Node*, int>>& pending) {
    tokens.clear();
    holes.clear();
    *chain = 0;
    const Node* c = v;
    while (node_binder_kind(c) == 'u') {
        ++*chain;
        c = pair_right(c);
    }
    u64 h = 0xCBF29CE484222325u;
    pending.clear();
    pending.push_back({v, 0});  // node, depth in the chain
    while (!pending.empty()) {
        auto [n, depth] = pending.back();
        pending.pop_back();
        node_compute_tag(n);
        bool in_chain = depth >= 0 && depth < *chain;
        if (!in_chain && node_free_mask(n) == 0 && node_is_value(n) && (node_is_leaf(n) ? is_data_leaf(n) : !binder_part(n))) {
            tokens.push_back({ShapeToken::HOLE, nullptr});
            holes.push_back(n);
            h = mix(h, 3);
            continue;
        }
        if (node_is_leaf(n)) {
            tokens.push_back({ShapeToken::LEAF, n});
            h = mix(h, text_hash(n));
            continue;
        }
        tokens.push_back({ShapeToken::PAIR, nullptr});
        h = mix(h, 1);
        // A lambda's body continues the chain; nothing else does.
        pending.push_back({pair_right(n), in_chain ? depth + 1 : -1});
        pending.push_back({pair_left(n), -1});
    }
    return h;
}

bool same_tokens(const std::vector<ShapeToken>& a, const std::vector<ShapeToken>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind) return false;
        if (a[i].kind == ShapeToken::LEAF && a[i].leaf != b[i].leaf &&
            std::strcmp(reinterpret_cast<const char*>(leaf_bytes(a[i].leaf)),
                        reinterpret_cast<const char*>(leaf_bytes(b[i].leaf))) != 0)
            return false;
    }
    return true;
}

// The letters that stand anywhere in the tokens.
uint32_t token_letters(const std::vector<ShapeToken>& tokens) {
    uint32_t used = 0;
    for (const ShapeToken& t : tokens)
        if (t.kind == ShapeToken::LEAF)
            if (u8 x = core_letter(t.leaf)) used |= uint32_t(1) << (x - 'a');
    return used;
}

// v rebuilt with each hole, in preorder, replaced by the leaf of its letter.
NodeRef skeleton_of(const std::vector<ShapeToken>& tokens, const std::vector<Node*>& letters) {
    // Rebuilt from the tokens in reverse: each pair takes the two terms
    // built last.
    std::vector<NodeRef> built;
    size_t hole = letters.size();
    for (size_t i = tokens.size(); i-- > 0;) {
        const ShapeToken& t = tokens[i];
        if (t.kind == ShapeToken::HOLE) {
            built.push_back(noderef_wrap(letters[--hole]));
        } else if (t.kind == ShapeToken::LEAF) {
            built.push_back(noderef_wrap(const_cast<Node*>(t.leaf)));
        } else {
            NodeRef left = std::move(built.back());
            built.pop_back();
            NodeRef right = std::move(built.back());
            built.pop_back();
            built.push_back(node_make_tagged_app(std::move(left), std::move(right)));
        }
    }
    VORN_ASSERT(built.size() == 1);
    return std::move(built.back());
}

// A new shape entry for the tokens of v: its skeleton and function, or no
// function when its holes and letters do not fit in a..z.
ShapeEntry make_shape(Run& run, const std::vector<ShapeToken>& tokens, size_t holes, int chain) {
    ShapeEntry entry;
    uint32_t used = token_letters(tokens);
    std::vector<Node*> hole_leaves;
    std::vector<u8> hole_letters;
    for (size_t i = 0; i < holes; ++i) {
        u8 x = core_free_letter(used);
        if (x == 0) return entry;
        used |= uint32_t(1) << (x - 'a');
        hole_letters.push_back(x);
        hole_leaves.push_back(core_letter_leaf(run, x));
    }
    entry.skeleton = noderef_wrap(core_keep(run, skeleton_of(tokens, hole_leaves)));
    // The skeleton holds every leaf the tokens name.
    entry.tokens = tokens;
    Function f;
    f.kind = FunctionKind::SHAPE;
    f.term = entry.skeleton.node;
    f.chain = chain;
    f.param_letters = hole_letters;
    const Node* b = entry.skeleton.node;
    for (int i = 0; i < chain; ++i, b = pair_right(b)) f.param_letters.push_back(core_letter(pair_right(pair_left(b))));
    f.arity = int(f.param_letters.size());
    run.functions.push_back(std::move(f));
    entry.function = &run.functions.back();
    return entry;
}

}  // namespace

Function* shape_of(Run& run, Node* v, std::vector<Node*>* holes) {
    int chain = 0;
    u64 h = skeleton_tokens(v, run.token_scratch, *holes, &chain, run.walk_scratch);
    std::vector<ShapeEntry>& bucket = run.shapes[h];
    for (ShapeEntry& e : bucket)
        if (same_tokens(e.tokens, run.token_scratch)) return e.function;
    // A lambda whose binders are no letters is not compiled.
    for (const Node* b = v; node_binder_kind(b) == 'u'; b = pair_right(b))
        if (core_letter(pair_right(pair_left(b))) == 0) return nullptr;
    bucket.push_back(make_shape(run, run.token_scratch, holes->size(), chain));
    return bucket.back().function;
}

Function& shape_of_site(Run& run, Node* lambda) {
    auto it = run.sites_by_lambda.find(lambda);
    if (it != run.sites_by_lambda.end()) return *it->second;
    Function f;
    f.kind = FunctionKind::SHAPE;
    f.term = lambda;
    uint32_t free = uint32_t(node_free_mask(lambda));
    for (int i = 0; i < 26; ++i)
        if (free & (uint32_t(1) << i)) f.param_letters.push_back(u8('a' + i));
    for (const Node* b = lambda; node_binder_kind(b) == 'u'; b = pair_right(b)) {
        f.param_letters.push_back(core_letter(pair_right(pair_left(b))));
        ++f.chain;
    }
    f.arity = int(f.param_letters.size());
    run.functions.push_back(std::move(f));
    Function* site = &run.functions.back();
    run.sites_by_lambda.emplace(lambda, site);
    return *site;
}

Function& shape_inner_site(Run& run, Function& site, int k) {
    for (auto& entry : site.inner_sites)
        if (entry.first == k) return *entry.second;
    Node* inner = site.term;
    for (int i = 0; i < k; ++i) inner = pair_right(inner);
    Function& f = shape_of_site(run, inner);
    site.inner_sites.emplace_back(k, &f);
    return f;
}

Closure* shape_static_closure(Run& run, Node* lambda) {
    auto it = run.static_closures.find(lambda);
    if (it != run.static_closures.end()) return it->second;
    Closure* c = closure_new(&shape_of_site(run, lambda), 0);
    node_retain(lambda);
    c->values[0] = value_of_node(lambda);
    c->boxed = 1;
    run.static_closures.emplace(lambda, c);
    return c;
}

Run::~Run() {
    for (auto& entry : static_closures) value_release(value_of_closure(entry.second));
    for (Node* box : boxes) node_release(box);
}

namespace {

// A record of count values is 16 bytes and a word a value (one at least):
// a pair's record when it holds one.
size_t closure_bytes(uint32_t count) { return 16 + sizeof(Value) * (count > 0 ? count : 1); }

// The pair records side by side that hold a record of count values.
size_t closure_records(uint32_t count) { return (closure_bytes(count) + sizeof(PairNode) - 1) / sizeof(PairNode); }

}  // namespace

Closure* closure_new(Function* site, uint32_t count) {
    VORN_ASSERT(count <= 0xFFFF);
    static_assert(sizeof(Closure) == sizeof(PairNode));
    size_t records = closure_records(count);
    void* block = nullptr;
    if (records == 1)
        block = pair_block_new();
    else if (records <= PAIR_RUN_MAX)
        block = pair_run_new(records);
    else
        block = node_heap_block(closure_bytes(count));
    Closure* c = static_cast<Closure*>(block);
    c->refs = 1;
    c->count = uint16_t(count);
    c->partial = 0;
    c->boxed = 0;
    c->site = site;
    return c;
}

Closure* closure_new_partial(Node* head, uint32_t count) {
    Closure* c = closure_new(nullptr, count);
    c->head = head;
    c->partial = 1;
    return c;
}

void closure_release_last(Closure* c) {
    // The closures whose last reference went, linked through next_dying.
    c->next_dying = nullptr;
    Closure* dying = c;
    while (dying != nullptr) {
        Closure* d = dying;
        dying = d->next_dying;
        if (d->boxed) {
            node_release(value_node(d->values[0]));
        } else {
            for (uint32_t i = 0; i < d->count; ++i) {
                Value v = d->values[i];
                if (Closure* inner = value_closure(v)) {
                    if (--inner->refs == 0) {
                        inner->next_dying = dying;
                        dying = inner;
                    }
                } else {
                    value_release(v);
                }
            }
        }
        closure_free(d, false);
    }
}

void closure_free(Closure* c, bool to_pairs) {
    size_t records = closure_records(c->count);
    if (records == 1)
        pair_block_free(reinterpret_cast<Node*>(c));
    else if (records > PAIR_RUN_MAX)
        std::free(c);
    else if (to_pairs)
        pair_run_scatter(c, records);
    else
        pair_run_free(c, records);
}

// ---------------------------------------------------------------------------
// Settled code
// ---------------------------------------------------------------------------
//
// Under function frames the machine gives a lazy head that is short of
// arguments the ones the frames hold, unevaluated; code evaluates them
// first. Code is settled when no such head can be its value's last step: its
// value is then what the machine's value is, applied to what the frames
// hold. What this cannot see through counts as unsettled.

namespace {

bool settled_term(Run& run, const Node* t, int depth);
bool truth_term(Run& run, const Node* t, int depth);

bool syntactic_value(const Node* t) {
    if (core_letter(t) != 0) return true;
    node_compute_tag(const_cast<Node*>(t));
    return node_free_mask(t) == 0 && node_is_value(const_cast<Node*>(t));
}

// Whether builtin b answers a truth whatever it is given, or Z (which
// swallows the arms as the machine's Z does): the comparisons, the empty
// test of data texts and the character class tests.
bool answers_truth(const BuiltinEntry* b) {
    static const BuiltinFn TRUTHS[] = {
        builtin_less,    builtin_gteq,    builtin_same,    builtin_diff,    builtin_leaf,    builtin_isalnum,
        builtin_isalpha, builtin_isascii, builtin_isblank, builtin_isdigit, builtin_isgraph, builtin_islower,
        builtin_isprint, builtin_ispunct, builtin_isspace, builtin_isupper,
    };
    if (b == nullptr) return false;
    for (BuiltinFn fn : TRUTHS)
        if (b->fn == fn) return true;
    return false;
}

// The body of a function after its leading binders.
const Node* function_body(const Function& f) {
    const Node* body = f.term;
    int k = f.kind == FunctionKind::GLOBAL ? f.arity : f.kind == FunctionKind::SHAPE ? f.chain : 0;
    for (int i = 0; i < k; ++i) body = pair_right(body);
    return body;
}

// The head of s, a global function's leaf, with its function; else null.
Function* global_head(Run& run, const Spine& s) {
    if (core_lazy_leaf(s.head)) return nullptr;
    return compile_global_of_leaf(run, s.head);
}

// Whether s is an empty-list test L l z e ... that the compiler reads as
// one test (see core_spine): its list taken first, its value then z or e,
// with the arguments after them.
bool list_test(Run& run, const Spine& s) {
    if (!run.prelude.truth || !run.prelude.empty || !core_leaf_is(s.head, 'L') || s.n < 3) return false;
    return core_letter(s.args[0]) != 0 || settled_term(run, s.args[0], 0);
}

// Whether the head of s gives a truth on its first k arguments, and so
// chooses between the next two (an empty-list test with k = 1).
bool chooses(Run& run, const Spine& s, int* k) {
    if (list_test(run, s)) {
        *k = 1;
        return true;
    }
    if (!run.prelude.truth || !node_is_leaf(s.head)) return false;
    if (const BuiltinEntry* b = core_name_of(run, s.head).builtin) {
        *k = int(b->arity);
        return answers_truth(b) && s.n >= *k + 2;
    }
    Function* g = global_head(run, s);
    if (g == nullptr || s.n < g->arity + 2) return false;
    *k = g->arity;
    return core_truthy(run, *g);
}

// Whether a function's body is read in place of its calls: at most a few
// nodes, naming no global function (a test such as !, whose value is a
// truth when its argument's is), so that reading it ends.
bool unfolds(Run& run, const Node* body) {
    constexpr int SMALL = 48;
    std::vector<const Node*> pending{body};
    for (int size = 0; !pending.empty(); ++size) {
        const Node* n = pending.back();
        pending.pop_back();
        if (size > SMALL) return false;
        if (node_tag(n) == TAG_DATA) continue;
        if (node_is_leaf(n)) {
            if (!core_lazy_leaf(n) && !core_leaf_is(n, '\\') && !core_leaf_is(n, '{') &&
                compile_global_of_leaf(run, n) != nullptr)
                return false;
            continue;
        }
        pending.push_back(pair_left(n));
        pending.push_back(pair_right(n));
    }
    return true;
}

// A call of global function g given at least the values it binds, as the
// machine contracts it: g's body with the arguments put in, applied to the
// rest, when the analyses may read that term in place of the call: g
// unfolds, and each argument is a letter or a value, or a truth whose term
// gives what its value gives. Null otherwise.
const Node* unfolded_call(Run& run, const Spine& s, const Function& g, int depth) {
    u8 letters[MAX_ARGS];
    const Node* body = g.term;
    for (int i = 0; i < g.arity; ++i, body = pair_right(body)) letters[i] = core_letter(pair_right(pair_left(body)));
    if (s.n < g.arity || !unfolds(run, body)) return nullptr;
    for (int i = 0; i < g.arity; ++i)
        if (letters[i] == 0 || (!syntactic_value(s.args[i]) &&
                                !(truth_term(run, s.args[i], depth + 1) && settled_term(run, s.args[i], depth + 1))))
            return nullptr;
    NodeRef term = noderef_wrap(const_cast<Node*>(body));
    Node* put = core_keep(run, instantiate(std::move(term), letters, s.args, g.arity, run.scratch));
    return core_apply(run, put, s.args + g.arity, s.n - g.arity);
}

bool settled_spine(Run& run, const Spine& s, int depth) {
    Node* h = s.head;
    int n = s.n;
    if (n == 0) return settled_term(run, h, depth);
    u8 x = 0;
    const Node* body = nullptr;
    if (core_lambda_parts(h, &x, &body)) {
        // The body with the rest applied to it.
        if (n == 1) return settled_term(run, body, depth);
        return false;
    }
    if (!node_is_leaf(h) || core_letter(h) != 0) return false;
    int k = 0;
    if (chooses(run, s, &k)) {
        if (Function* g = global_head(run, s); g != nullptr && !core_settled(run, *g)) return false;
        const Node *first = nullptr, *second = nullptr;
        truth_arms(run, s, k, &first, &second);
        return settled_term(run, first, depth) && settled_term(run, second, depth);
    }
    if (const BuiltinEntry* b = core_name_of(run, h).builtin) return n <= int(b->arity);
    i64 arity = node_tagged_arity(h);
    if (core_lazy_leaf(h)) {
        if (n >= arity) return false;
        for (int i = 0; i < n; ++i)
            if (!syntactic_value(s.args[i])) return false;
        return true;
    }
    Function* g = global_head(run, s);
    if (g == nullptr) return false;
    if (n < g->arity || (n == g->arity && core_settled(run, *g))) return true;
    const Node* u = unfolded_call(run, s, *g, depth);
    return u != nullptr && settled_term(run, u, depth + 1);
}

// A test of | and & given its two operands and, after them, two arms
// and the arguments they take (the n of s past 3) or nothing: read by its
// parts, each once, as the compiler reads it (its contraction's choices
// would read the rest of the test again in each arm). Given one argument
// it gives K applied to it for some truths: neither a truth nor settled.
bool connective_truth(Run& run, const Spine& s, int depth) {
    if (s.n == 3 || !truth_term(run, s.args[0], depth + 1) || !truth_term(run, s.args[1], depth + 1)) return false;
    if (s.n == 2) return true;
    const Node *first = nullptr, *second = nullptr;
    truth_arms(run, s, 2, &first, &second);
    return truth_term(run, first, depth + 1) && truth_term(run, second, depth + 1);
}

// The same for settled code: each operand a settled truth, but the last
// one of a test given nothing, which is its value.
bool connective_settled(Run& run, const Spine& s, int depth) {
    auto settled_truth = [&](const Node* t) { return truth_term(run, t, depth + 1) && settled_term(run, t, depth + 1); };
    if (s.n == 3 || !settled_truth(s.args[0])) return false;
    if (s.n == 2) return settled_term(run, s.args[1], depth + 1);
    if (!settled_truth(s.args[1])) return false;
    const Node *first = nullptr, *second = nullptr;
    truth_arms(run, s, 2, &first, &second);
    return settled_term(run, first, depth + 1) && settled_term(run, second, depth + 1);
}

bool settled_term(Run& run, const Node* t, int depth) {
    if (depth > 200) return false;
    if (syntactic_value(t)) return true;
    if (node_binder_kind(t) == 'u') return true;
    u8 x = 0;
    const Node *e = nullptr, *c = nullptr;
    if (core_let_parts(t, &x, &e, &c)) return settled_term(run, c, depth + 1);
    Spine s;
    if (!core_spine(run, t, &s, true, 2)) return false;
    if (s.whole != nullptr && s.whole != t) return settled_term(run, s.whole, depth + 1);
    if (s.n >= 2 && core_connective(run, s.head) != 0) return connective_settled(run, s, depth + 1);
    return settled_spine(run, s, depth + 1);
}

bool truth_term(Run& run, const Node* t, int depth) {
    if (depth > 200 || !run.prelude.truth) return false;
    node_compute_tag(const_cast<Node*>(t));
    if (core_leaf_is(t, 'K') || core_leaf_is(t, 'H')) return true;
    u8 x = 0;
    const Node *e = nullptr, *c = nullptr;
    if (core_let_parts(t, &x, &e, &c)) return truth_term(run, c, depth + 1);
    Spine s;
    if (!core_spine(run, t, &s, true, 2)) return false;
    if (s.whole != nullptr && s.whole != t) return truth_term(run, s.whole, depth + 1);
    if (s.n >= 2 && core_connective(run, s.head) != 0) return connective_truth(run, s, depth + 1);
    if (s.n == 0) return false;
    int k = 0;
    if (chooses(run, s, &k)) {
        if (s.n == k) return true;
        const Node *first = nullptr, *second = nullptr;
        truth_arms(run, s, k, &first, &second);
        return truth_term(run, first, depth + 1) && truth_term(run, second, depth + 1);
    }
    if (const BuiltinEntry* b = core_name_of(run, s.head).builtin) return answers_truth(b) && s.n == int(b->arity);
    Function* g = global_head(run, s);
    if (g == nullptr) return false;
    if (s.n == g->arity && core_truthy(run, *g)) return true;
    const Node* u = unfolded_call(run, s, *g, depth);
    return u != nullptr && truth_term(run, u, depth + 1);
}

constexpr size_t FIXED_POINT_STACK_RESERVE = size_t(256) << 10;

// A fixed point over the functions' bodies, taken from above: a function
// met again while its own answer is being found counts as having the
// property. Answers found under that assumption hold only if the first
// question's answer is yes; otherwise they are found again later. Each
// function read is a level of C stack (a chain of functions calling the
// next is as deep as it is long): where less than FIXED_POINT_STACK_RESERVE
// is left the answer is no, which only costs speed.
template <bool Function::*known, bool Function::*busy, bool Function::*value>
bool fixed_point(Run& run, Function& f, bool (*test)(Run&, const Node*, int), std::vector<Function*>& assumed) {
    if (f.*known) return f.*value;
    if (f.*busy) return true;
    if (stack_room() < FIXED_POINT_STACK_RESERVE) return false;
    bool outermost = assumed.empty();
    assumed.push_back(&f);
    f.*busy = true;
    bool v = (f.kind == FunctionKind::GLOBAL || f.kind == FunctionKind::SHAPE) && test(run, function_body(f), 0);
    f.*busy = false;
    f.*value = v;
    f.*known = true;
    if (outermost) {
        if (!v)
            for (Function* g : assumed)
                if (g->*value) g->*known = false;
        assumed.clear();
    }
    return v;
}

}  // namespace

bool core_settled_term(Run& run, const Node* t) { return settled_term(run, t, 0); }

bool core_writes_captured(Run& run, const Function& site) {
    uint32_t captured = 0;
    for (int i = 0; i < site.arity - site.chain; ++i) captured |= uint32_t(1) << (site.param_letters[i] - 'a');
    if (captured == 0) return false;
    // A letter that an inner binder takes again is counted too: the
    // closure then runs on the machine for nothing, never wrongly.
    std::vector<const Node*> pending{site.term};
    std::unordered_set<const Node*> seen;  // a pair the text shares is read once
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (node_is_leaf(n) || node_tag(n) == TAG_DATA) continue;
        if (node_refcount(n) > 1 && !seen.insert(n).second) continue;
        const Node* left = pair_left(n);
        if (u8 x = core_letter(pair_right(n)); x != 0 && (captured & (uint32_t(1) << (x - 'a'))) && node_is_leaf(left))
            if (const BuiltinEntry* b = core_name_of(run, left).builtin; b != nullptr && access_writes_through_pair(b->fn))
                return true;
        pending.push_back(pair_right(n));
        pending.push_back(left);
    }
    return false;
}

bool core_settled(Run& run, Function& f) {
    return fixed_point<&Function::settled_known, &Function::settled_busy, &Function::settled>(
        run, f, settled_term, run.settled_assumed);
}

bool core_truthy(Run& run, Function& f) {
    return fixed_point<&Function::truthy_known, &Function::truthy_busy, &Function::truthy>(
        run, f, truth_term, run.truthy_assumed);
}
