// The engine guard.
#include "guard.h"

#include <cstring>
#include <iterator>
#include <unordered_set>

#include "binders.h"
#include "tables.h"

namespace {

// The builtins that let a program see more of a term than its value. No
// builtin makes a leaf whose text begins with a lowercase letter from data
// (results are digits, "(" byte strings, "[" data texts, reals and the
// one-letter leaves), so a name can only come from the program text, from
// text loaded at run time, or from rewriting a leaf's bytes: the members
// below cover all three. (An address that a string search or a number
// parser answers lies in a text's own bytes, which a program may write as
// it may write a block of its own; what lies outside them is the
// interpreter's memory, as the C library's is, and writing there is the
// program's fault on either engine.)
const char* const REVEALING_BUILTINS[] = {
    // The address of a node, and the node at an address.
    "leak", "bond",
    // Node identity of any two values.
    "raws",
    // Makes equal terms one node (for raws, and for the identity shortcut of
    // same and diff on void values).
    "tern",
    // Writes the addresses of a vector's element nodes.
    "copy",
    // Orders two vectors by the addresses of their element nodes.
    "cmpr",
    // Leaf text from the second byte on, unchecked: reads past a text into
    // other nodes, and writes can turn a leaf into the name of any builtin.
    "redh", "redi", "redj", "redk", "redl", "redm", "redn", "redo",
    // Byte-string payloads unchecked: the same, past the payload.
    "remh", "remi", "remj", "remk", "reml", "remm", "remn", "remo",
    // Define names at run time from text the guard never saw.
    "load", "road",
};

constexpr int GUARD_MEMBERS = int(std::size(REVEALING_BUILTINS));

// REVEALING_BUILTINS' place of text, or -1 for any other text.
int guard_member_index(const char* text) {
    if (text[0] < 'a' || text[0] > 't') return -1;  // every member starts in a..t
    for (int i = 0; i < GUARD_MEMBERS; ++i)
        if (REVEALING_BUILTINS[i][0] == text[0] && std::strcmp(text, REVEALING_BUILTINS[i]) == 0) return i;
    return -1;
}

}  // namespace

bool guard_name_reveals_nodes(const char* text) { return guard_member_index(text) >= 0; }

namespace {

// \a\b...Z: the stub every builtin's name is defined as, and a term that
// names nothing else; read in one walk down its binders.
bool is_stub(const Node* d) {
    while (!node_is_leaf(d) && !node_is_leaf(pair_left(d)) && node_is_leaf(pair_left(pair_left(d))) &&
           leaf_bytes(pair_left(pair_left(d)))[0] == '\\' && node_is_leaf(pair_right(pair_left(d))))
        d = pair_right(d);
    return node_is_leaf(d) && leaf_head(d)[0] == 'Z' && leaf_head(d)[1] == 0;
}

// The members a binder's bound part v binds in its body: a leaf naming
// one, or both leaves of a pair pattern (a b), which the brace rewriting
// binds in the body alike. Returns how many it wrote to members.
int guard_binder_members(const Node* v, int members[2]) {
    int count = 0;
    auto take = [&](const Node* leaf) {
        if (!node_is_leaf(leaf)) return;
        int i = guard_member_index(reinterpret_cast<const char*>(leaf_bytes(leaf)));
        if (i >= 0) members[count++] = i;
    };
    if (node_is_leaf(v)) {
        take(v);
    } else if (node_is_leaf(pair_left(v)) && node_is_leaf(pair_right(v))) {
        take(pair_left(v));
        take(pair_right(v));
    }
    return count;
}

// One step of the walk: read a term, or begin or end the scope in which a
// binder shadows the member of that index.
struct GuardStep {
    enum Op : u8 { READ, BIND, UNBIND };
    const Node* n;
    Op op;
    int member;
};

// The walk of one definition: false as soon as it meets a leaf that names
// a member where no binder of that name is in scope. Every bound name
// becomes a letter when the program is checked, so a bound occurrence
// never reaches the builtin. seen holds the shared pairs already read
// with nothing shadowed, the strictest reading, which need no second one.
bool guard_definition_may_compile(const Node* body, std::unordered_set<const Node*>& seen) {
    WorkStack<GuardStep> pending;
    int shadowed[GUARD_MEMBERS] = {};
    int shadowing = 0;  // the sum of shadowed
    pending.push({body, GuardStep::READ, -1});
    while (!pending.empty()) {
        GuardStep step = pending.pop();
        if (step.op != GuardStep::READ) {
            int by = step.op == GuardStep::BIND ? 1 : -1;
            shadowed[step.member] += by;
            shadowing += by;
            continue;
        }
        const Node* n = step.n;
        if (node_is_leaf(n)) {
            int i = guard_member_index(reinterpret_cast<const char*>(leaf_bytes(n)));
            if (i >= 0 && shadowed[i] == 0) return false;
            continue;
        }
        // A pair held once is reached once: only shared ones are
        // remembered.
        if (shadowing == 0 && node_refcount(n) > 1 && !seen.insert(n).second) continue;
        char kind = node_binder_kind(n);
        if (kind == 'o') {
            pending.push({pair_right(n), GuardStep::READ, -1});
            pending.push({pair_left(n), GuardStep::READ, -1});
            continue;
        }
        // ((\ v) body) or ((({ v) value) body): the bound part is no
        // occurrence, and a brace's value lies outside its scope.
        const Node* head = kind == 'u' ? pair_left(n) : pair_left(pair_left(n));
        int members[2];
        int count = guard_binder_members(pair_right(head), members);
        for (int k = 0; k < count; ++k) pending.push({nullptr, GuardStep::UNBIND, members[k]});
        pending.push({pair_right(n), GuardStep::READ, -1});
        for (int k = 0; k < count; ++k) pending.push({nullptr, GuardStep::BIND, members[k]});
        if (kind == 'i') pending.push({pair_right(pair_left(n)), GuardStep::READ, -1});
    }
    return true;
}

}  // namespace

bool guard_run_may_compile() {
    std::unordered_set<const Node*> seen;  // borrowed: the table holds every term
    for (auto& entry : definitions_instance()) {
        if (is_stub(entry.second.node)) continue;
        if (!guard_definition_may_compile(entry.second.node, seen)) return false;
    }
    return true;
}
