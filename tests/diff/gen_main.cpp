// vorn_gen: writes random vorn programs for the differential tests.
//
//   vorn_gen SEED COUNT DIR [SHAPE]
//
// Writes DIR/g00000.vorn ... one program each; program i depends only on SEED
// and i (and SHAPE), so a failing program can be made again alone. The first
// few are fixed, the same for every seed: small programs on which the
// engines once differed. Of the others, about half are typed
// random programs: integers of every size, comparisons, choices and lists in
// every spelling the guide allows (c?a?b, (c) a b, the identity and reversed
// application operators, L and the pattern h t{l K}, a list applied to z and
// f, a cell helper passed by name), pairs and their patterns, lets and
// lambdas whose binders may hide the locals around them, partial and
// over-application, higher-order functions, effects in order, constants and
// wrapped definitions with effects, Y, aborts, cycles, final values that are
// not integers and redefined prelude names; a few are broken on purpose. The
// others are shapes written around one idea each (binders that hide locals,
// closures, lambda values read by shape, laziness in over-application, line
// marks, errno, deep recursion, truth tests of every kind, choices on what
// a pair or function gives applied to K or H beside calls of the loop,
// checks of texts by | and & chains beside recursions that are no tail
// calls, lazy combinators saturated in the text around lambdas and closed
// values, terms of every combinator of the prelude in every role, arrays
// and texts held twice and changed through one holder, values written in
// place or copied by their count through every kind of holder, addresses
// inside texts written through and compared, data applied as a function,
// builtins of every family called with arguments of every kind, loops over
// a size and chains of partial applications built a level a step), varied
// at random; those about errno and deep recursion carry a comment piece
// that asks run_diff to run them also under address-space limits, and the
// loops and chains end on a line size\N at which run_diff compares the
// engines' costs as the size grows.
// The values most programs show are also probed for identity: made twice by
// one piece of code and compared with same and diff. Every recursion is
// bounded, so each program ends quickly. With SHAPE (a name from SHAPES
// below; vorn_gen alone lists them) every program but none fixed is of that
// shape.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A small deterministic generator (splitmix64), the same on every platform.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <size_t N>
    const char* pick(const char* const (&items)[N]) {
        return items[below(int(N))];
    }
};

std::string num(int n) { return std::to_string(n); }

// Every text below is built from atoms and parenthesised groups, so an
// operator written between two of them binds them and nothing else.

// text with x put for every $H and y for every $T.
std::string fill_in(const std::string& text, const std::string& x, const std::string& y) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '$' && i + 1 < text.size() && (text[i + 1] == 'H' || text[i + 1] == 'T')) {
            out += text[i + 1] == 'H' ? x : y;
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

// f applied to x, spelled with one of the operators the prelude binds to I
// (: ; ? ' and the prefix ") or to T (. @), or by juxtaposition.
std::string spell_apply(Random& rnd, const std::string& f, const std::string& x) {
    switch (rnd.below(10)) {
    case 0: return "(" + f + ":" + x + ")";
    case 1: return "(" + x + "." + f + ")";
    case 2: return "(" + x + "@" + f + ")";
    case 3: return "(" + f + "'" + x + ")";
    case 4: return "(" + f + ";" + x + ")";
    case 5: return "(" + f + "?" + x + ")";
    case 6: return "(\"" + f + " " + x + ")";
    default: return "(" + f + " " + x + ")";
    }
}

// The test c applied to a and b: "if c then a else b" when c is a truth.
std::string spell_choice(Random& rnd, const std::string& c, const std::string& a, const std::string& b) {
    switch (rnd.below(12)) {
    case 0: case 1: case 2: return "(" + c + "?" + a + "?" + b + ")";
    case 3: case 4: return "(" + c + " " + a + " " + b + ")";
    case 5: return "(" + c + ":" + a + ":" + b + ")";
    case 6: return "((" + c + ";" + a + ");" + b + ")";
    case 7: return "(" + b + ".(" + a + "." + c + "))";
    case 8: return "(\"" + c + " " + a + " " + b + ")";
    case 9: return "(" + c + "'" + a + "'" + b + ")";
    case 10: return "(" + b + "@(" + a + "@" + c + "))";
    default: return "((" + c + "?" + a + ") " + b + ")";
    }
}

// ---------------------------------------------------------------------------
// Identity probes: one expression evaluated twice through one piece of code
// ---------------------------------------------------------------------------

// The global definitions the probes of one program add, twinaa, twinab ...;
// written after the main expression.
struct Probes {
    std::vector<std::string> defs;

    std::string text() const {
        std::string s;
        for (auto& d : defs) s += ",\n" + d;
        return s;
    }
};

// The lets that print whether two values of e, each made by a run of the
// same piece of code, are the very node or two (same and diff on two void
// values tell the cases apart, and give Z for two different nodes): a
// global called twice, a global with a let before e (the value reached
// through a local), a loop that evaluates e once a step, or, where e reads
// locals (closed false), a lambda held by a let and called twice or one
// applied to a function that calls its argument twice. The text goes before
// a body; its names (twin, seen, unused) hide none the generators use.
std::string probe_lets(Random& rnd, const std::string& e, bool closed, Probes& probes) {
    auto shown = [](const std::string& a, const std::string& b) {
        return "seen{puts(lisp (same " + a + " " + b + "))}seen{puts(lisp (diff " + a + " " + b + "))}";
    };
    size_t index = probes.defs.size();
    std::string name = std::string("twin") + char('a' + index / 26 % 26) + char('a' + index % 26);
    switch (rnd.below(closed ? 6 : 2)) {
    case 0: return "twin{unused\\" + e + "}" + shown("(twin 0)", "(twin 0)");
    case 1:
        return "seen{puts(lisp ((twin\\V (same (twin 0) (twin 0)) (diff (twin 0) (twin 0))) (unused\\" + e + ")))}";
    case 2:
        probes.defs.push_back(name + "\\unused\\" + e);
        return shown("(" + name + " 0)", "(" + name + " 0)");
    case 3:
        probes.defs.push_back(name + "\\unused\\seen{unused}" + e);
        return shown("(" + name + " 0)", "(" + name + " 0)");
    default:  // a loop, its list of values taken apart
        probes.defs.push_back(name + "\\n\\r\\(n<1) r (" + name + " (n-1) (J (" + e + ") r))");
        return "twin{" + name + " 2 K}" + shown("(twin K K)", "(twin K H K K)");
    }
}

// ---------------------------------------------------------------------------
// The library of the typed programs
// ---------------------------------------------------------------------------

// A list walk: NAME\PARAMS\BODY where BODY takes the list l apart, giving
// EMPTY for K and CELL (with $H the head, $T the tail) for a cell. OTHERS
// are the parameters the cell uses besides the fields, in order.
struct Walk {
    const char* name;
    const char* params;
    const char* others;
    const char* empty;
    const char* cell;
};

// The body of a walk in one of the ways the guide allows to take a list
// apart; a cell helper defined on its own goes to extra.
std::string walk_body(Random& rnd, const Walk& w, const std::string& cell, std::vector<std::string>& extra) {
    // The fields' names; some hide the list l, which the cell no longer needs.
    static const char* const FIELDS[][2] = {{"h", "t"}, {"x", "y"}, {"b", "c"}, {"h", "l"}, {"l", "t"}, {"hd", "tl"}};
    const char* const* f = FIELDS[rnd.below(6)];
    std::string h = f[0], t = f[1], e = w.empty;
    std::string named = fill_in(cell, h, t);
    switch (rnd.below(10)) {
    case 0: return "l " + e + " (" + h + "\\" + t + "\\" + named + ")";
    case 1: return "L l?" + e + "?(" + h + " " + t + "{l K}" + named + ")";
    case 2: return "(L l) " + e + " (" + h + " " + t + "{l K}" + named + ")";
    case 3: return "L l?" + e + "?(" + fill_in(cell, "(l K K)", "(l K H)") + ")";
    case 4: return "L l?" + e + "?(w{l K}" + fill_in(cell, "(w K)", "(w H)") + ")";
    case 5: return "l:" + e + ":(" + h + "\\" + t + "\\" + named + ")";
    case 6: {  // the cell as a global passed by name, partially applied
        std::string helper = std::string(w.name) + "_cell";
        std::string others = w.others;
        std::string params = others.empty() ? "" : others + "\\";
        extra.push_back(helper + "\\" + params + h + "\\" + t + "\\" + named);
        std::string call = helper;
        for (char c : others)
            if (c != '\\') call += std::string(" ") + c;
        return "l " + e + " " + (others.empty() ? call : "(" + call + ")");
    }
    case 7: return "L l " + e + " (" + h + " " + t + "{l K}" + named + ")";
    case 8: return "(L l)?" + e + "?(" + h + " " + t + "{l K}" + named + ")";
    default: return "l " + e + " (" + h + "\\" + t + "\\" + named + ")";
    }
}

std::string library_text(Random& rnd) {
    std::vector<std::string> defs, extra;
    std::string filt_cell = spell_choice(rnd, "(p $H)", "(J $H (filt p $T))", "(filt p $T)");
    const Walk walks[] = {
        {"sum", "l", "", "0", "$H+(sum $T)"},
        {"len", "l", "", "0", "1+(len $T)"},
        {"map", "f\\l", "f", "K", "J (f $H) (map f $T)"},
        {"fold", "f\\z\\l", "f\\z", "z", "fold f (f z $H) $T"},
        {"rev", "l\\r", "r", "r", "rev $T (J $H r)"},
        {"filt", "p\\l", "p", "K", filt_cell.c_str()},
        {"each", "l\\v", "v", "K", "J ($H v) (each $T v)"},
    };
    for (const Walk& w : walks) defs.push_back(std::string(w.name) + "\\" + w.params + "\\" + walk_body(rnd, w, w.cell, extra));
    // The counters use builtin names, which a program cannot redefine, so
    // that a redefined operator never makes a recursion endless.
    defs.push_back("upto\\n\\less n 1?K?J n (upto (dash n 1))");
    defs.push_back("sumto\\r\\n\\less n 1?0?(n+(r (dash n 1)))");  // for Y
    defs.push_back("first\\l\\h t{l K}h");                         // the pattern on K too, unguarded
    defs.push_back("swap\\p\\x y{p}V y x");
    defs.push_back("order\\x\\y\\x<y?(V x y)?(V y x)");
    defs.push_back(rnd.chance(70) ? "twice\\f\\x\\f (f x)" : "twice\\f\\B f f");
    // Truths known from definitions.
    defs.push_back("yes\\K");
    defs.push_back("no\\H");
    defs.push_back("flag\\less 1 2");
    defs.push_back("apply\\f\\x\\f x");
    defs.push_back("compose\\f\\g\\x\\f (g x)");
    defs.push_back("add\\x\\y\\x+y");
    defs.push_back("times\\x\\y\\x*y");
    defs.push_back("add_three\\add 3");  // point-free
    defs.push_back(rnd.chance(50) ? "inc\\n\\n+1" : "inc\\plus 1");
    defs.push_back("dbl\\n\\" + std::string(rnd.chance(50) ? "n+n" : "n*2"));
    defs.push_back("mk\\n\\plus n");                  // over-applied: mk 1 2
    defs.push_back("pick\\c\\c?(x\\x+1)?(x\\x*2)");   // over-applied: pick c 5
    defs.push_back("pairsum\\p\\(p K)+(p H)");
    // Over-applied with an effect that only a strict read shows.
    defs.push_back(rnd.chance(50) ? "side\\x\\V (y{puts [side]}x)" : "side\\x\\V (puts [side])");
    // A user predicate, in several spellings.
    std::string bound = num(3 + rnd.below(20));
    static const char* const SMALL[] = {"n<$H", "less n $H", "(n<$H)?K?H", "!(n>$H)", "(n<$H) K H"};
    defs.push_back("small\\n\\" + fill_in(rnd.pick(SMALL), bound, ""));
    std::string s;
    for (auto& d : extra) s += d + ",\n";
    for (size_t i = 0; i < defs.size(); i++) s += defs[i] + (i + 1 < defs.size() ? ",\n" : "");
    return s;
}

// ---------------------------------------------------------------------------
// Typed random expressions
// ---------------------------------------------------------------------------

enum class Type { INT, BOOL, LIST, PAIR, FUN };

struct Var {
    std::string name;
    Type type;
};

// Generates the expressions of one definition: the names it may use and how
// many distinct local names it has bound (at most 26 are allowed).
struct Generator {
    Random& rnd;
    std::vector<std::string> constants;              // closed Int constants
    std::vector<std::pair<std::string, int>> funcs;  // earlier Int functions, arity
    std::vector<std::string> hofs;                   // earlier (Int->Int) -> Int -> Int
    std::vector<Var> scope;
    int locals_used = 0;
    bool allow_cycle = false;
    int shadow = 0;  // percent of binders that reuse a name in scope
    bool probing = false;  // inside an expression being probed

    // A new binder of type t: a fresh name, or (shadow percent of the time,
    // when allowed) one already in scope, which it hides; never avoid.
    std::string fresh(Type t, bool may_shadow = true, const std::string& avoid = "") {
        static const char* LONG_NAMES[] = {"acc", "val", "item", "rest", "count"};
        std::string name;
        if (may_shadow && !scope.empty() && rnd.chance(shadow)) {
            name = scope[size_t(rnd.below(int(scope.size())))].name;
            if (name == avoid) name = "";
        }
        if (name.empty()) {
            if (locals_used < 18 && !rnd.chance(10)) {
                name = std::string(1, char('b' + locals_used));
            } else {
                name = LONG_NAMES[rnd.below(5)];
            }
            if (name == avoid) name = std::string(1, char('b' + (locals_used + 1) % 18));
            locals_used++;
        }
        scope.push_back({name, t});
        return name;
    }
    void drop(size_t n) { scope.resize(scope.size() - n); }

    // A variable of type t still visible (the innermost binder of a name
    // hides outer ones), or "" when there is none.
    std::string var_of(Type t) {
        std::vector<std::string> found;
        for (size_t i = 0; i < scope.size(); i++) {
            bool hidden = false;
            for (size_t j = i + 1; j < scope.size(); j++) hidden |= scope[j].name == scope[i].name;
            if (!hidden && scope[i].type == t) found.push_back(scope[i].name);
        }
        if (found.empty()) return "";
        return found[size_t(rnd.below(int(found.size())))];
    }

    std::string literal() {
        switch (rnd.below(12)) {
        case 0: return "0";
        case 1: return "0" + std::to_string(1 + rnd.below(30));  // negative
        case 2: return "123456789012345678901234567890";
        case 3: return "4294967296";
        case 4: return "09223372036854775808";
        case 5: return "999999999999999999";  // the largest small integer, and past it
        case 6: return rnd.chance(50) ? "1000000000000000000" : "01000000000000000000";
        default: return std::to_string(rnd.below(60));
        }
    }

    // An expression of type t, now and then also probed for identity where
    // it stands (never inside another probe, which would run it again and
    // again).
    std::string probed(Type t, int depth) {
        if (probing || !rnd.chance(6)) return gen(t, depth);
        probing = true;
        std::string e = gen(t, depth);
        probing = false;
        Probes none;  // a probe of an expression that may read locals adds no globals
        return "(" + probe_lets(rnd, e, false, none) + e + ")";
    }

    std::string gen(Type t, int depth) {
        switch (t) {
        case Type::INT: return gen_int(depth);
        case Type::BOOL: return gen_bool(depth);
        case Type::LIST: return gen_list(depth);
        case Type::PAIR: return gen_pair(depth);
        case Type::FUN: return gen_fun(depth);
        }
        return "0";
    }

    // A lambda of one Int parameter with body, the binder bound around it.
    std::string lambda(int depth, bool capture) {
        std::string outer = var_of(Type::INT);
        std::string x = fresh(Type::INT);
        std::string body;
        if (capture && !outer.empty() && outer != x) {
            static const char* OPS[] = {"+", "*", "-", "<"};
            const char* op = rnd.pick(OPS);
            body = std::string(op) == "<" ? "(" + x + "<" + outer + ")?" + x + "?" + outer : x + op + outer;
        } else {
            body = gen_int(depth);
        }
        drop(1);
        return "(" + x + "\\" + body + ")";
    }

    std::string gen_bool(int depth) {
        std::string v = var_of(Type::BOOL);
        if (!v.empty() && rnd.chance(30)) return v;
        if (depth <= 0) {
            static const char* TRUTHS[] = {"K", "H", "K", "H", "yes", "no", "flag"};
            return rnd.pick(TRUTHS);
        }
        static const char* CMP[] = {"<", ">", "=", "#"};
        switch (rnd.below(10)) {
        case 0: case 1: case 2:
            return "(" + gen_int(depth - 1) + CMP[rnd.below(4)] + gen_int(depth - 1) + ")";
        case 3: return "(!" + gen_bool(depth - 1) + ")";
        case 4: return "(" + gen_bool(depth - 1) + (rnd.chance(50) ? "&" : "|") + gen_bool(depth - 1) + ")";
        case 5: return "(L " + gen_list(depth - 1) + ")";
        case 6: return spell_apply(rnd, "small", gen_int(depth - 1));
        case 7: return "($" + gen_int(depth - 1) + ")";
        case 8: {  // a truth held in a local
            std::string e = gen_bool(depth - 1);
            std::string c = fresh(Type::BOOL);
            std::string body = gen_bool(depth - 1);
            drop(1);
            return "(" + c + "{" + e + "}" + body + ")";
        }
        default: return "(less " + gen_int(depth - 1) + " " + gen_int(depth - 1) + ")";
        }
    }

    std::string gen_list(int depth) {
        std::string v = var_of(Type::LIST);
        if (!v.empty() && rnd.chance(30)) return v;
        if (depth <= 0) return rnd.chance(50) ? "K" : "(upto " + std::to_string(rnd.below(5)) + ")";
        switch (rnd.below(9)) {
        case 0: return "(J " + gen_int(depth - 1) + " " + gen_list(depth - 1) + ")";
        case 1: return "(upto " + std::to_string(rnd.below(9)) + ")";
        case 2: return "(map " + gen_fun(depth - 1) + " " + gen_list(depth - 1) + ")";
        case 3: return "(rev " + gen_list(depth - 1) + " K)";
        case 4: {  // a filter whose test captures a local, or is a global
            std::string p = rnd.chance(30) ? "small" : lambda_test(depth - 1);
            return "(filt " + p + " " + gen_list(depth - 1) + ")";
        }
        case 5: {  // functions kept in a list and applied later
            std::string fs = "K";
            for (int i = rnd.below(3); i >= 0; i--) fs = "(J " + gen_fun(depth - 1) + " " + fs + ")";
            return "(each " + fs + " " + gen_int(depth - 1) + ")";
        }
        case 6: return spell_choice(rnd, gen_bool(depth - 1), gen_list(depth - 1), gen_list(depth - 1));
        case 7: {  // the tail of a cell, read by the selectors
            std::string e = gen_list(depth - 1);
            std::string l = fresh(Type::LIST);
            std::string body = rnd.chance(50) ? "(" + l + " K H)" : "(p{" + l + " K}p H)";
            drop(1);
            return "(" + l + "{" + e + "}L " + l + "?K?" + body + ")";
        }
        default: return "K";
        }
    }

    // A one-parameter truth function for filt, capturing a local when one
    // is in scope.
    std::string lambda_test(int depth) {
        std::string outer = var_of(Type::INT);
        std::string x = fresh(Type::INT);
        std::string other = outer.empty() || outer == x ? gen_int(depth) : outer;
        static const char* CMP[] = {"<", ">", "=", "#"};
        std::string body = x + rnd.pick(CMP) + other;
        drop(1);
        return "(" + x + "\\" + body + ")";
    }

    std::string gen_pair(int depth) {
        std::string v = var_of(Type::PAIR);
        if (!v.empty() && rnd.chance(30)) return v;
        if (depth <= 0) return "(V " + literal() + " " + literal() + ")";
        switch (rnd.below(4)) {
        case 0: return "(V " + gen_int(depth - 1) + " " + gen_int(depth - 1) + ")";
        case 1: return "(order " + gen_int(depth - 1) + " " + gen_int(depth - 1) + ")";
        case 2: return "(J " + gen_int(depth - 1) + " " + gen_int(depth - 1) + " K)";  // a cell read as a pair
        default: return "(swap " + gen_pair(depth - 1) + ")";
        }
    }

    std::string gen_fun(int depth) {
        std::string v = var_of(Type::FUN);
        if (!v.empty() && rnd.chance(30)) return v;
        if (depth <= 0) {
            static const char* LEAVES[] = {"(plus 1)", "I", "inc", "dbl", "add_three", "(times 3)"};
            return rnd.pick(LEAVES);
        }
        switch (rnd.below(12)) {
        case 0: case 1: return lambda(depth - 1, false);
        case 2: return lambda(depth - 1, true);  // a closure over a local
        case 3: return "(plus " + gen_int(depth - 1) + ")";
        case 4: return "(add " + gen_int(depth - 1) + ")";
        case 5: return "(mk " + gen_int(depth - 1) + ")";
        case 6: return "(pick " + gen_bool(depth - 1) + ")";
        case 7: return "(compose " + gen_fun(depth - 1) + " " + gen_fun(depth - 1) + ")";
        case 8: {  // a closure built by a let: k{i%7}f{x\x+k}
            std::string e = gen_int(depth - 1);
            std::string k = fresh(Type::INT);
            std::string f = lambda(depth - 1, true);
            drop(1);
            return "(" + k + "{" + e + "%7}" + f + ")";
        }
        case 9: {
            static const char* NAMES[] = {"inc", "dbl", "add_three", "(times 2)", "(add 5)"};
            return rnd.pick(NAMES);
        }
        case 10:  // a lazy combinator partly applied
            switch (rnd.below(5)) {
            case 0: return "(B " + gen_fun(depth - 1) + " " + gen_fun(depth - 1) + ")";
            case 1: return "(C add " + gen_int(depth - 1) + ")";
            case 2: return "(S add " + gen_fun(depth - 1) + ")";
            case 3: return "(W times)";
            default: return "(K " + gen_int(depth - 1) + ")";
            }
        default:
            for (auto& f : funcs) {
                if (f.second == 1 && rnd.chance(40)) return f.first;
                if (f.second == 2 && rnd.chance(40)) return "(" + f.first + " " + gen_int(depth - 1) + ")";
            }
            return "(mult 2)";
        }
    }

    // Anything printable, typed or not: a test that is no truth applied to
    // two branches, a number applied as a function, a closure.
    std::string gen_any(int depth) {
        switch (rnd.below(12)) {
        case 0: return probed(Type::BOOL, depth);
        case 1: return probed(Type::LIST, depth);
        case 2: return probed(Type::PAIR, depth);
        case 3: case 4: return probed(Type::FUN, depth);
        case 5: {  // a test whose value is no truth
            std::string c;
            switch (rnd.below(4)) {
            case 0: c = gen_int(depth - 1); break;
            case 1: c = gen_list(depth - 1); break;
            case 2: c = gen_fun(depth - 1); break;
            default: c = gen_pair(depth - 1); break;
            }
            return spell_choice(rnd, c, gen_int(depth - 1), gen_int(depth - 1));
        }
        case 6: return spell_apply(rnd, gen_int(depth - 1), gen_int(depth - 1));
        case 7: return "(" + gen_list(depth - 1) + " K)";
        default: return gen_int(depth);
        }
    }

    std::string gen_int(int depth) {
        std::string v = var_of(Type::INT);
        if (depth <= 0 || rnd.chance(8)) {
            if (!v.empty() && rnd.chance(60)) return v;
            return literal();
        }
        static const char* OPS[] = {"+", "-", "*", "/", "%", "+", "-"};
        int d = depth - 1;
        switch (rnd.below(40)) {
        case 0: case 1: case 2:
            return "(" + gen_int(d) + OPS[rnd.below(7)] + gen_int(d) + ")";
        case 3: case 25: return spell_choice(rnd, gen_bool(d), gen_int(d), gen_int(d));
        case 4: case 5: {  // let
            std::string e = gen_int(d);
            std::string x = fresh(Type::INT);
            std::string body = gen_int(d);
            drop(1);
            return "(" + x + "{" + e + "}" + body + ")";
        }
        case 6: {  // pair pattern
            std::string e = gen_pair(d);
            std::string x = fresh(Type::INT);
            std::string y = fresh(Type::INT, true, x);
            std::string body = gen_int(d);
            drop(2);
            return "(" + x + " " + y + "{" + e + "}" + body + ")";
        }
        case 7: {  // list taken apart with L and the pattern, or by application
            std::string e = gen_list(d);
            if (rnd.chance(50)) {
                std::string l = fresh(Type::LIST);
                std::string empty = gen_int(d);
                std::string h = fresh(Type::INT);
                std::string tl = fresh(Type::LIST, true, h);
                std::string cell = gen_int(d);
                drop(3);
                std::string test = rnd.chance(50) ? "L " + l + "?" + empty + "?" : "(L " + l + ") " + empty + " ";
                return "(" + l + "{" + e + "}" + test + "(" + h + " " + tl + "{" + l + " K}" + cell + "))";
            }
            std::string empty = gen_int(d);
            std::string h = fresh(Type::INT);
            std::string tl = fresh(Type::LIST, true, h);
            std::string cell = gen_int(d);
            drop(2);
            return "(" + e + " " + empty + " (" + h + "\\" + tl + "\\" + cell + "))";
        }
        case 8: {  // a list or pair bound by a let and used later
            Type t = rnd.chance(50) ? Type::LIST : Type::PAIR;
            std::string e = probed(t, d);
            std::string x = fresh(t);
            std::string body = gen_int(d);
            drop(1);
            return "(" + x + "{" + e + "}" + body + ")";
        }
        case 9: {
            static const char* LIST_FNS[] = {"sum", "len", "first"};
            return "(" + std::string(rnd.pick(LIST_FNS)) + " " + gen_list(d) + ")";
        }
        case 10: {  // a global function passed by name
            static const char* FOLDS[] = {"add", "times", "(x\\y\\x*2+y)", "(x\\y\\y)"};
            return "(fold " + std::string(rnd.pick(FOLDS)) + " " + gen_int(d) + " " + gen_list(d) + ")";
        }
        case 11: return "(sum (map " + gen_fun(d) + " " + gen_list(d) + "))";
        case 12: return spell_apply(rnd, gen_fun(d), gen_int(d));
        case 13: return "(twice " + gen_fun(d) + " " + gen_int(d) + ")";
        case 14: return rnd.chance(50) ? "(" + gen_pair(d) + (rnd.chance(50) ? " K)" : " H)")
                                       : "(pairsum " + gen_pair(d) + ")";
        case 15: case 26: {  // an effect, then a value
            std::string shown = gen_any(d);
            std::string x = fresh(Type::INT);
            std::string body = gen_int(d);
            drop(1);
            return "(" + x + "{puts(lisp " + shown + ")}" + body + ")";
        }
        case 16:
            if (!constants.empty()) return constants[size_t(rnd.below(int(constants.size())))];
            return literal();
        case 17: return rnd.chance(50) ? "(mk " + gen_int(d) + " " + gen_int(d) + ")"
                                       : "(pick " + gen_bool(d) + " " + gen_int(d) + ")";
        case 18: case 19: {  // an earlier function, whole or in pieces
            if (funcs.empty()) return "(add " + gen_int(d) + " " + gen_int(d) + ")";
            auto& f = funcs[size_t(rnd.below(int(funcs.size())))];
            std::string call = f.first;
            for (int i = 0; i < f.second; i++) {
                call += " " + gen_int(d);
                if (i + 1 < f.second && rnd.chance(30)) call = "(" + call + ")";
            }
            return "(" + call + ")";
        }
        case 20:
            if (!hofs.empty()) return "(" + hofs[size_t(rnd.below(int(hofs.size())))] + " " + gen_fun(d) + " " + gen_int(d) + ")";
            return "(apply " + gen_fun(d) + " " + gen_int(d) + ")";
        case 21:  // Y with a bounded count, by a lambda or a global
            if (rnd.chance(50)) return "(Y sumto " + std::to_string(rnd.below(12)) + ")";
            return "(Y (r\\n\\less n 1?" + gen_int(0) + "?(n+r(dash n 1))) " + std::to_string(rnd.below(8)) + ")";
        case 22:  // a lambda of two applied at once, or one argument at a time
            return rnd.chance(50) ? "((x\\y\\x*y+1) " + gen_int(d) + " " + gen_int(d) + ")"
                                  : "(((x\\y\\x-y) " + gen_int(d) + ") " + gen_int(d) + ")";
        case 23: case 24: {  // = and # on truths and functions: the same node, or two
            Type t = rnd.chance(50) ? Type::BOOL : Type::FUN;
            const char* op = rnd.chance(70) ? "=" : "#";
            std::string test;
            if (rnd.chance(50)) {
                std::string e = probed(t, d);
                std::string x = fresh(t);
                drop(1);
                test = x + "{" + e + "}" + x + op + x;
            } else {
                test = probed(t, d) + op + probed(t, d);
            }
            return "((" + test + ")?" + gen_int(d) + "?" + gen_int(d) + ")";
        }
        case 27: {  // a truth held in a local decides
            std::string e = gen_bool(d);
            std::string c = fresh(Type::BOOL);
            std::string body = spell_choice(rnd, c, gen_int(d), gen_int(d));
            drop(1);
            return "(" + c + "{" + e + "}" + body + ")";
        }
        case 28: {  // an argument that needs evaluating first
            std::string f = gen_fun(d);
            return "(" + f + " (" + f + " " + gen_int(d) + "))";
        }
        case 29: {  // over-application whose effect only a strict read shows
            std::string x = gen_int(d), sel = rnd.chance(50) ? "H" : "K";
            if (rnd.chance(50)) return "(side " + x + " " + gen_int(d) + " " + sel + ")";
            std::string p = fresh(Type::PAIR);
            std::string y = gen_int(d);
            drop(1);
            return "(" + p + "{side " + x + "}" + p + " " + y + " " + sel + ")";
        }
        case 30: {  // the head of a cell by the selectors, or by p K
            std::string e = gen_list(d);
            std::string l = fresh(Type::LIST);
            std::string body = rnd.chance(50) ? "(" + l + " K K)" : "(p{" + l + " K}(p K)+(len (p H)))";
            drop(1);
            return "(" + l + "{" + e + "}L " + l + "?" + gen_int(d) + "?" + body + ")";
        }
        case 31: return "(sum (filt " + lambda_test(d) + " " + gen_list(d) + "))";
        case 32: {  // a value reversed through its functions: x.f.g
            std::string x = gen_int(d);
            for (int i = rnd.below(3); i >= 0; i--) x = "(" + x + (rnd.chance(50) ? "." : "@") + gen_fun(d) + ")";
            return x;
        }
        case 33: return "(add_three " + gen_int(d) + ")";
        case 34: {  // a closure made by a let and applied
            std::string e = gen_int(d);
            std::string k = fresh(Type::INT);
            std::string fn = lambda(d, true);
            std::string f = fresh(Type::FUN);
            std::string body = spell_apply(rnd, f, gen_int(d));
            drop(2);
            return "(" + k + "{" + e + "%7}" + f + "{" + fn + "}" + body + ")";
        }
        default:
            if (rnd.chance(20)) {  // an abort, an exit, a cycle or the error value
                switch (rnd.below(5)) {
                case 0: return "(road [1+])";
                case 1: return allow_cycle ? "loopy" : "(1/0)";
                case 2: return "(Z " + gen_int(d) + ")";
                case 3: return "(x{puts [leaving]}exit " + gen_int(0) + ")";
                default: return "(x{puts [before]}road [x\\])";
                }
            }
            return "(" + gen_int(d) + "^" + std::to_string(rnd.below(4)) + ")";
        }
    }
};

// Prelude names redefined, most with their own meaning (new definition
// nodes, some spelled another way), a few with another. Only names no
// recursion's end depends on get another meaning: the counters test with
// builtins, the walks with L, K, H, J, V and the choice operators.
const char* const REDEFINITIONS[] = {
    "H\\a\\b\\b", "K\\a\\b\\a", "I\\a\\a", "V\\a\\b\\c\\c a b", "J\\a\\b\\c\\V a b",
    "L\\a\\a K (K (K H))", "T\\a\\b\\b a", "Y\\a\\b\\a (Y a) b", "[+]\\plus", "[?]\\I",
    "[+]\\dash", "[*]\\plus", "[<]\\gteq", "[!]\\p\\p H K", "B\\a\\b\\c\\a (b c)",
    "[:]\\I", "[.]\\T", "[;]\\a\\b\\a b", "[\"]\\I", "[@]\\a\\b\\b a",
    "[?]\\x\\x", "[']\\a\\b\\a b", "K\\x\\y\\x", "L\\l\\l K (z\\t\\H)", "J\\h\\t\\s\\V h t",
    "[&]\\q\\r\\q K r", "[#]\\same", "[=]\\diff", "[>]\\less", "[%]\\over", "[$]\\wave",
};

// Ways to break a program on purpose, each caught before or during the run.
std::string break_program(Random& rnd, std::string text) {
    switch (rnd.below(8)) {
    case 0: return text + ",\nx\\1";
    case 1: return text + ",\nplus\\1";
    case 2: return text + ",\nbad\\3\\3";
    case 3: return text + ",\nkk\\(count\\count) count,count\\5";
    case 4: return text + ",\nmany\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\0";
    case 5: {
        size_t at = text.rfind(')');
        if (at != std::string::npos) text.erase(at, 1);
        return text;
    }
    case 6: return text.insert(2, "missing 1+");
    default: return text.insert(2, "f (1,2)+");
    }
}

std::string typed_program(Random& rnd) {
    static const int SHADOW[] = {0, 0, 15, 40};
    Generator g{rnd, {}, {}, {}, {}, 0, rnd.chance(10), SHADOW[rnd.below(4)]};
    std::vector<std::string> defs;

    int nconst = rnd.below(3);
    for (int i = 0; i < nconst; i++) {
        std::string name = "konst" + std::string(1, char('a' + i));
        g.locals_used = 0;
        std::string body = g.gen_int(2);
        switch (rnd.below(10)) {
        case 0: case 1: case 2:  // wrapped: computed at every use
            defs.push_back(name + "()\\x{puts [" + name + "]}" + body);
            break;
        case 3:  // marked: computed while the program is checked
            defs.push_back(name + "\\`(x{puts [" + name + "]}" + body + ")");
            break;
        default: defs.push_back(name + "\\x{puts [" + name + "]}" + body); break;
        }
        g.constants.push_back(name);
    }
    int nfuncs = rnd.below(4);
    for (int i = 0; i < nfuncs; i++) {
        std::string name = "fun" + std::string(1, char('a' + i));
        g.locals_used = 0;
        g.scope.clear();
        bool hof = rnd.chance(25);
        int arity = hof ? 2 : 1 + rnd.below(3);
        std::string head = name;
        for (int p = 0; p < arity; p++) head += "\\" + g.fresh(hof && p == 0 ? Type::FUN : Type::INT, false);
        std::string body = g.gen_int(3);
        if (hof) body = g.scope[0].name + " (" + body + ")";  // uses its function
        defs.push_back(head + "\\" + body);
        g.scope.clear();
        if (hof) {
            g.hofs.push_back(name);
        } else {
            g.funcs.push_back({name, arity});
        }
    }
    if (g.allow_cycle) defs.push_back("loopy\\loopy+1");

    g.locals_used = 1;  // the main expression's parameter is a
    g.scope.clear();
    std::string result;
    switch (rnd.below(20)) {
    case 0: result = g.gen_list(3); break;  // values shown in the banner
    case 1: result = g.gen_pair(3); break;
    case 2: result = g.gen_fun(2); break;
    default: result = g.gen_int(4); break;
    }
    if (g.allow_cycle && rnd.chance(60)) result = "(" + g.gen_bool(2) + "?loopy?" + result + ")";
    // Values shown, each also probed for identity through globals and
    // lambdas (they read no locals).
    int effects = 1 + rnd.below(3);
    std::string main = "a\\";
    Probes probes;
    for (int i = 0; i < effects; i++) {
        g.locals_used = 1;
        std::string shown = g.gen_any(2);
        main += "x{puts(lisp " + shown + ")}" + probe_lets(rnd, shown, true, probes);
    }
    main += result;

    std::string text = main + probes.text() + ",\n";
    for (auto& d : defs) text += d + ",\n";
    text += library_text(rnd);
    if (rnd.chance(12)) {
        for (int i = rnd.chance(25) ? 2 : 1; i > 0; i--)
            text += ",\n" + std::string(REDEFINITIONS[rnd.below(int(std::size(REDEFINITIONS)))]);
    }
    if (rnd.chance(6)) text = break_program(rnd, text);
    return text;
}

// ---------------------------------------------------------------------------
// Shapes: whole programs around one idea each
// ---------------------------------------------------------------------------

const char* const LIST_LIBRARY =
    "up\\n\\less n 1?K?J n (up (dash n 1)),\n"
    "mp\\f\\l\\l K (h\\t\\J (f h) (mp f t)),\n"
    "sm\\l\\l 0 (h\\t\\h+(sm t)),\n"
    "ap\\f\\x\\f x,\n"
    "each\\l\\v\\l K (f\\t\\J (f v) (each t v))";

// The main expression: each of shows printed in turn, then result. Given a
// Random, the first show and about half the others are also probed for
// identity (the probes' globals follow the main expression).
std::string main_printing(const std::vector<std::string>& shows, const std::string& result, Random* probing = nullptr) {
    std::string m = "a\\";
    Probes probes;
    for (size_t i = 0; i < shows.size(); i++) {
        m += "x{puts(lisp(" + shows[i] + "))}";
        if (probing && (i == 0 || probing->chance(50))) m += probe_lets(*probing, shows[i], true, probes);
    }
    return m + result + probes.text();
}

// Binders that hide a local of the scope around them: a lambda or let whose
// letter is a parameter's, its body using another parameter.
std::string shape_shadow(Random& rnd) {
    static const char* const NAMES[] = {"b", "c", "d", "n", "x", "k", "count", "val"};
    int np = 2 + rnd.below(2);
    std::vector<std::string> ps;
    while (int(ps.size()) < np) {
        std::string p = rnd.pick(NAMES);
        bool taken = false;
        for (auto& q : ps) taken |= q == p;
        if (!taken) ps.push_back(p);
    }
    static const char* const OPS[] = {"+", "*", "-"};
    std::vector<std::string> forms;
    int nforms = 2 + rnd.below(4);
    for (int i = 0; i < nforms; i++) {
        int is = rnd.below(np);
        std::string s = ps[size_t(is)];  // the binder, hiding a parameter
        std::string o = ps[size_t((is + 1 + rnd.below(np - 1)) % np)];  // another parameter
        std::string op = rnd.pick(OPS);
        std::string lam = "(" + s + "\\" + s + op + o + ")";
        std::string n = num(rnd.below(20)), m = num(rnd.below(20));
        switch (rnd.below(15)) {
        case 0: forms.push_back(lam); break;  // printed
        case 1: forms.push_back(lam + " " + n); break;
        case 2: forms.push_back("y{" + lam + "}y " + n); break;
        case 3: forms.push_back("ap " + lam + " " + n); break;
        case 4: forms.push_back("sm (mp " + lam + " (J " + s + " (J 2 K)))"); break;
        case 5: forms.push_back("y{(" + s + "\\w{puts [boom]}" + o + ")}0"); break;
        case 6: forms.push_back(s + "{" + o + op + "1}" + s + op + o); break;
        case 7: forms.push_back("(" + s + "\\" + o + "\\" + s + op + o + ") " + n + " " + m); break;
        case 8: forms.push_back("(" + s + "\\" + o + "\\" + s + op + o + ") " + n); break;
        case 9: forms.push_back("(J " + n + " K) 0 (" + s + "\\t\\" + s + op + o + ")"); break;
        case 10: forms.push_back(s + " t{V " + n + " " + m + "}" + s + op + o); break;
        case 11: forms.push_back("(" + s + "\\(" + o + "\\" + s + op + o + ") " + n + ") " + m); break;
        case 12: forms.push_back("sm (each (J " + lam + " (J (" + o + "\\" + s + ") K)) " + n + ")"); break;
        case 13: forms.push_back("mp " + lam + " (J " + n + " K)"); break;
        default: forms.push_back("L (J " + n + " K)?0?(" + s + " t{(J " + m + " K) K}" + s + op + o + ")"); break;
        }
    }
    std::string result = rnd.chance(50) ? "0" : "sm (mp (" + ps[0] + "\\" + ps[0] + "+" + ps[1] + ") (J " + ps[0] + " K))";
    std::string body;
    for (auto& f : forms) body += "e{puts(lisp(" + f + "))}";
    body += result;
    std::string text;
    if (rnd.chance(25)) {  // in the main expression, over locals of its lets
        std::string m = "a\\";
        for (auto& p : ps) m += p + "{" + num(rnd.below(10)) + "}";
        text = m + body + ",\n";
    } else {
        std::string head = "go";
        for (auto& p : ps) head += "\\" + p;
        std::vector<std::string> shows;
        for (int i = 1 + rnd.below(3); i > 0; i--) {
            std::string call = "go";
            for (int j = 0; j < np; j++) call += " " + num(rnd.below(10));
            shows.push_back(call);
        }
        text = main_printing(shows, "0", &rnd) + ",\n" + head + "\\" + body + ",\n";
    }
    return text + LIST_LIBRARY;
}

// Closures: returned and printed, stored in lists and applied later, made
// in numbers over fresh lists, capturing the locals of a filter.
std::string shape_closure(Random& rnd) {
    static const char* const MK[] = {
        "mk\\n\\k{n%7}x\\x+k", "mk\\n\\x\\x+n", "mk\\n\\k{n%7}f{x\\x*k}f", "mk\\n\\k{n+1}x\\y\\x*k+y",
        "mk\\n\\(x\\x-n)",
    };
    std::string defs = std::string(rnd.pick(MK)) + ",\n";
    defs += "cl\\n\\J (x\\x+n) (J (x\\x*n) (J (mk n) K)),\n";
    defs += "mkl\\n\\l{up n}x\\x+(sm l),\n";
    defs += "qs\\l\\l K (h\\t\\cat (qs (flt (x\\x<h) t)) (J h (qs (flt (x\\x>h) t)))),\n";
    defs += "flt\\p\\l\\l K (h\\t\\" + spell_choice(rnd, "(p h)", "(J h (flt p t))", "(flt p t)") + "),\n";
    defs += "cat\\l\\m\\l m (h\\t\\J h (cat t m)),\n";
    defs += "cmp\\f\\g\\x\\f (g x),\n";
    std::vector<std::string> shows;
    int n = 3 + rnd.below(4);
    for (int i = 0; i < n; i++) {
        std::string a = num(rnd.below(12)), b = num(rnd.below(12)), c = num(2 + rnd.below(25));
        switch (rnd.below(13)) {
        case 0: shows.push_back("mk " + a); break;
        case 1: shows.push_back("mk " + a + " " + b); break;
        case 2: shows.push_back("sm (each (cl " + a + ") " + b + ")"); break;
        case 3: shows.push_back("cl " + a); break;
        case 4: shows.push_back("sm (mp (mk " + a + ") (up " + c + "))"); break;
        case 5: shows.push_back("sm (each (mp mk (up " + c + ")) " + b + ")"); break;
        case 6: shows.push_back("sm (mp (n\\mkl n 1) (up " + c + "))"); break;
        case 7: shows.push_back("sm (each (mp mkl (up " + c + ")) 0)"); break;
        case 8: shows.push_back("qs (mp (x\\(x*" + num(3 + rnd.below(40)) + ")%" + c + ") (up " + c + "))"); break;
        case 9: shows.push_back("k{" + a + "%7}f{x\\x+k}f " + b); break;
        case 10: shows.push_back("k{" + a + "%7}f{x\\x+k}f"); break;
        case 11: shows.push_back("cmp (mk " + a + ") (mk " + b + ") " + c); break;
        default: shows.push_back("mp (mk " + a + ") (up 3)"); break;
        }
    }
    return main_printing(shows, rnd.chance(50) ? "0" : "sm (each (cl 3) 4)", &rnd) + ",\n" + defs + LIST_LIBRARY;
}

// Lambda values read by shape: closures that capture data of every kind,
// whose bodies hold literals of every kind (some more than there are
// letters), lets, patterns, list tests and choices, and lambdas that differ
// only in what they hold.
std::string shape_lambdas(Random& rnd) {
    static const char* const DATA[] = {"5", "05", "[ab]", "4294967296", "001", "123456789012345678901234567890",
                                       "(J 1 (J 2 K))", "(V 3 4)", "K", "H", "(x\\x*3)", "[]"};
    static const char* const BODIES[] = {
        "x+$H", "$H+x", "V x $H", "J $H (J x K)", "d{$H}x", "d{$H}d", "d{x}$H", "x<3?$H?x",
        "(x<3) x $H", "L x?$H?(h t{x K}h)", "x $H (h\\t\\h)", "p q{V x $H}q", "y{puts(lisp $H)}x",
        "x{$H}x", "(c\\c) $H", "lisp $H",
    };
    std::string defs = "mkc\\c\\x\\" + fill_in(rnd.pick(BODIES), "c", "") + ",\n";
    defs += "twice\\f\\x\\f (f x),\n";
    std::vector<std::string> shows;
    int n = 3 + rnd.below(5);
    for (int i = 0; i < n; i++) {
        std::string d = rnd.pick(DATA), arg = rnd.pick(DATA);
        std::string lam = "(x\\" + fill_in(rnd.pick(BODIES), d, "") + ")";
        switch (rnd.below(9)) {
        case 0: shows.push_back(lam); break;
        case 1: shows.push_back("ap " + lam + " " + arg); break;
        case 2: shows.push_back("f{" + lam + "}f " + arg); break;
        case 3: shows.push_back("mkc " + d); break;
        case 4: shows.push_back("mkc " + d + " " + arg); break;
        case 5: shows.push_back("each (J " + lam + " (J (mkc " + d + ") (J (mkc " + arg + ") K))) " + arg); break;
        case 6: shows.push_back("twice " + lam + " " + arg); break;
        case 7: {  // more literals than letters
            std::string body = "x";
            for (int k = 20 + rnd.below(20); k > 0; k--) body += "+" + num(k);
            shows.push_back(rnd.chance(50) ? "ap (x\\" + body + ") 1" : "(x\\" + body + ")");
            break;
        }
        default: shows.push_back("mp " + lam + " (J " + arg + " (J " + d + " K))"); break;
        }
    }
    return main_printing(shows, "0", &rnd) + ",\n" + defs + LIST_LIBRARY;
}

// = and # on values of kind void, which compare the very node first: what
// a constant holds, what H and Z give, closures held once or made twice,
// truths from comparisons and from definitions; in the main expression and
// in a function with locals of its own.
std::string shape_identity(Random& rnd) {
    static const char* const INC[] = {"inc\\mk 1", "inc\\plus 1", "inc\\x\\x+1", "inc\\B (plus 1) I"};
    std::string defs = std::string(rnd.pick(INC)) + ",\nmk\\x\\y\\x+y,\nff\\c\\c 1,\nkc\\K 7,\nlam\\x\\x+1,\n";
    defs += "yes\\K,\nno\\H,\nflag\\less 1 2,\nadder\\k\\x\\x+k";
    static const char* const TESTS[] = {
        "inc=inc", "inc#inc", "(H 1)=(H 2)", "(ff H)=(ff H)", "(ff Z)=(ff Z)", "(Z 1)=(Z 2)", "kc=kc",
        "lam=lam", "lam=(x\\x+1)", "f{mk $H}f=f", "(mk $H)=(mk $H)", "(mk $H)#(mk $T)", "f{adder $H}g{f}f=g",
        "(adder $H)=(adder $H)", "f{x\\x+$H}f=f", "(K I 1)=I", "yes=K", "($H<$T)=yes", "($H<$T)=($T<$H)",
        "no=($H>$T)", "(J $H K)=(J $H K)", "(V inc $H)=(V inc $H)", "(each (J inc K) $H)=(J $H K)", "flag=K",
        "(H $H)=I", "f{K $H}f=f",
    };
    std::vector<std::string> tests;
    for (int i = 2 + rnd.below(5); i > 0; i--) {
        std::string t = fill_in(rnd.pick(TESTS), "k", num(rnd.below(9)));
        tests.push_back(rnd.chance(50) ? t : spell_choice(rnd, "(" + t + ")", "1", "2"));
    }
    std::vector<std::string> shows;
    std::string go;
    if (rnd.chance(50)) {  // in a function, with k a parameter
        go = ",\ngo\\k\\";
        for (auto& t : tests) go += "x{puts(lisp(" + t + "))}";
        go += "0";
        shows.push_back("go " + num(rnd.below(9)));
    } else {
        std::string k = num(rnd.below(9));
        for (auto& t : tests) shows.push_back("k{" + k + "}" + t);
    }
    return main_printing(shows, "0", &rnd) + ",\n" + defs + go + ",\n" +
           "each\\l\\v\\l K (f\\t\\J (f v) (each t v))";
}

// Over-application and laziness: an effect inside a pair that only a
// strict read of the pair shows, and lazy heads that drop an argument.
std::string shape_lazy(Random& rnd) {
    std::string defs = rnd.chance(50) ? "side\\x\\V (puts [side])" : "side\\x\\V (y{puts [side]}x)";
    defs += ",\ngo\\x\\side x 5 H";
    defs += ",\nheld\\x\\y{side x}y 5 H";
    defs += ",\nthree\\x\\y\\z{puts(lisp(x+y))}w\\w*z";
    defs += ",\nchoose\\c\\c (puts [yes]) (puts [no])";
    defs += ",\nlazy\\x\\K x (puts [dropped])";
    std::vector<std::string> shows;
    int n = 2 + rnd.below(5);
    for (int i = 0; i < n; i++) {
        std::string a = num(rnd.below(9)), b = num(rnd.below(9));
        switch (rnd.below(12)) {
        case 0: shows.push_back("side " + a + " " + b + " H"); break;
        case 1: shows.push_back("side " + a + " " + b + " K"); break;
        case 2: shows.push_back("y{side " + a + "}y " + b + " H"); break;
        case 3: shows.push_back("y{side " + a + "}y " + b + " K"); break;
        case 4: shows.push_back("go " + a); break;
        case 5: shows.push_back("held " + a); break;
        case 6: shows.push_back("three " + a + " " + b + " 3 4"); break;
        case 7: shows.push_back("three " + a + " " + b + " 3"); break;
        case 8: shows.push_back("choose (" + a + "<" + b + ")"); break;
        case 9: shows.push_back("lazy " + a); break;
        case 10: shows.push_back("H (puts [dropped]) " + a); break;
        default: shows.push_back("(J (puts [head]) K) 0 (h\\t\\" + a + ")"); break;
        }
    }
    return main_printing(shows, "0", &rnd) + ",\n" + defs;
}

// Line marks whose value was computed by a builtin that reveals nodes while
// the program was checked: the run then reads the node's header (its
// reference count) through refk, with no such name left in the program. A
// marked expression that uses a local stays a record that keeps its names,
// which some programs add.
std::string shape_marks(Random& rnd) {
    static const char* const HELD[] = {"[hello]", "123456789012345678901234567890", "(J 1 (J 2 K))",
                                       "4294967296", "(x\\x+1)", "[a [b] c]"};
    std::string held = rnd.pick(HELD);
    std::string defs;
    defs += "ca\\" + (rnd.chance(30) ? "`" + held : held) + ",\n";  // the held value itself marked, or not
    std::string at = "cz";
    // leak, in a mark, keeps the run on the term machine, where the counts
    // read are the same on both sides.
    defs += "cz\\`(leak ca),\n";
    if (held[0] == '[' && rnd.chance(50)) {  // the address of a byte of the text: its header is 9 bytes before
        defs += "cy\\`(strchr ca " + std::string(held == "[hello]" ? "104" : "97") + "),\n";
        at = "(cy-9)";
    }
    const std::string reads[] = {"(refk " + at + ")%1048576", "refi " + at, "refh " + at};
    std::string read = reads[rnd.below(3)];
    bool wrapped = rnd.chance(50);  // read by a wrapped definition, or written out at each read
    std::string rc = wrapped ? "rc" : "(" + read + ")";
    if (wrapped) defs += "rc()\\" + read + ",\n";
    defs += "use\\l\\x{puts(lisp " + rc + ")}r{l}x{puts(lisp " + rc + ")}" + (rnd.chance(50) ? "lisp l" : "rank l") + ",\n";
    defs += "two\\l\\m\\x{puts(lisp " + rc + ")}J l (J m K),\n";
    defs += "hold\\l\\x\\x{puts(lisp " + rc + ")}l,\n";
    defs += "keep\\l\\y\\x{puts(lisp " + rc + ")}y,\n";
    bool record = rnd.chance(25), tern = rnd.chance(40);
    if (record) defs += "marked\\x\\`(raws x x),\n";
    if (tern) defs += "tz\\`(tern [abc]),\n";
    std::vector<std::string> shows{rc};
    int n = 2 + rnd.below(4);
    for (int i = 0; i < n; i++) {
        switch (rnd.below(8)) {
        case 0: case 1: shows.push_back("use ca"); break;
        case 2: shows.push_back("two ca ca"); break;
        case 3: shows.push_back("y{hold ca}x{puts(lisp " + rc + ")}y 1"); break;
        case 4: shows.push_back("l{J ca K}x{puts(lisp " + rc + ")}len l"); break;
        case 5: shows.push_back(record ? "marked 3" : "keep ca 5"); break;
        case 6: shows.push_back(tern ? "tz" : "keep ca ca"); break;
        default: shows.push_back(rc); break;
        }
    }
    std::string result = rnd.chance(50) ? "0" : "use ca";
    return main_printing(shows, result == "0" ? result : "rank(" + result + ")") + ",\n" + defs +
           "len\\l\\l 0 (h\\t\\1+(len t))";
}

// errno: at start, and after host calls that fail, with allocation between.
std::string shape_errno(Random& rnd) {
    std::vector<std::string> shows{"errno"};
    int n = 1 + rnd.below(4);
    for (int i = 0; i < n; i++) {
        // Calls that fail without touching anything (no such file, no such
        // descriptor); not a failing malloc, which a sanitizer reports.
        switch (rnd.below(8)) {
        case 0: shows.push_back("fopen (init [no_such_file]) (init [r])"); break;
        case 1: shows.push_back("opendir (init [no_such_dir])"); break;
        case 2: shows.push_back("remove (init [no_such_file])"); break;
        case 3: shows.push_back("read 987 0 0"); break;
        case 4: shows.push_back("rename (init [no_such_file]) (init [no_such_name])"); break;
        case 5: shows.push_back("sm (up " + num(1000 * (1 + rnd.below(10))) + ")"); break;
        case 6: shows.push_back("len (mp (x\\J x K) (up " + num(100 * (1 + rnd.below(40))) + "))"); break;
        default: break;
        }
        shows.push_back("errno");
    }
    return main_printing(shows, rnd.chance(50) ? "errno" : "0") + ",\n" + LIST_LIBRARY +
           ",\nlen\\l\\l 0 (h\\t\\1+(len t))";
}

// Deep non-tail recursion over lists: map, sum, merge sort, quicksort, in
// the spellings the typed library also uses.
std::string shape_deep(Random& rnd) {
    std::vector<std::string> extra;
    std::string lib;
    const Walk walks[] = {
        {"sum", "l", "", "0", "$H+(sum $T)"},
        {"map", "f\\l", "f", "K", "J (f $H) (map f $T)"},
        {"filt", "p\\l", "p", "K", "(p $H)?(J $H (filt p $T))?(filt p $T)"},
        {"cat", "l\\m", "m", "m", "J $H (cat $T m)"},
    };
    for (const Walk& w : walks) lib += std::string(w.name) + "\\" + w.params + "\\" + walk_body(rnd, w, w.cell, extra) + ",\n";
    for (auto& d : extra) lib += d + ",\n";
    lib += "up\\n\\less n 1?K?J n (up (dash n 1)),\n";
    lib += "split\\l\\L l?(V K K)?(h t{l K}L t?(V (J h K) K)?(x y{t K}b c{split y}V (J h b) (J x c))),\n";
    lib += "merge\\l\\m\\L l?m?(L m?l?(h t{l K}x y{m K}h<x?(J h (merge t m))?(J x (merge l y)))),\n";
    lib += "msort\\l\\L l?K?(h t{l K}L t?l?(b c{split l}merge (msort b) (msort c))),\n";
    lib += "qs\\l\\l K (h\\t\\cat (qs (filt (x\\x<h) t)) (J h (qs (filt (x\\x>h) t)))),\n";
    lib += "ok\\l\\L l?K?(h t{l K}L t?K?(x y{t K}(h>x)?H?(ok t)))";
    int size = 100 + rnd.below(600);
    int mult = 7919 + 2 * rnd.below(1000), mod = 50 + rnd.below(5000);
    std::string data = "map (x\\(x*x*" + num(mult) + "+x)%" + num(mod) + ") (up " + num(size) + ")";
    std::vector<std::string> shows;
    int n = 1 + rnd.below(3);
    for (int i = 0; i < n; i++) {
        switch (rnd.below(6)) {
        case 0: shows.push_back("sum (map (x\\x*3) (up " + num(size) + "))"); break;
        case 1: shows.push_back("s{msort (" + data + ")}V (ok s) (sum s)"); break;
        case 2: shows.push_back("s{qs (" + data + ")}V (ok s) (sum s)"); break;
        case 3: shows.push_back("sum (cat (up " + num(size) + ") (up " + num(size / 2) + "))"); break;
        case 4: shows.push_back("sum (filt (x\\x%3=0) (" + data + "))"); break;
        default: shows.push_back("s{msort (" + data + ")}(s K K)+(sum s)"); break;
        }
    }
    return main_printing(shows, "(sum (up " + num(size) + "))%251") + ",\n" + lib;
}

// Truth tests of every kind, in every spelling of a choice, on arguments of
// every kind.
std::string shape_choice(Random& rnd) {
    static const char* const TESTS[] = {
        "n<5", "n>5", "n=5", "n#5", "small n", "!(n<5)", "$(n-5)", "(n>1)&(n<7)", "(n<1)|(n>7)",
        "n", "L n", "c{n<5}c", "(small n)", "n K", "n 1",
    };
    std::string defs = "small\\n\\n<5";
    std::vector<std::string> shows;
    int nfun = 1 + rnd.below(3);
    for (int i = 0; i < nfun; i++) {
        std::string name = "test" + std::string(1, char('a' + i));
        std::string c = "(" + std::string(rnd.pick(TESTS)) + ")";
        std::string a = rnd.chance(70) ? num(rnd.below(20)) : "(n+1)";
        std::string b = rnd.chance(70) ? num(rnd.below(20)) : "(x\\x+n)";
        std::string body = spell_choice(rnd, c, a, b);
        if (rnd.chance(30)) {  // the truth held in a local first
            body = "t{" + c + "}" + spell_choice(rnd, "t", a, b);
        }
        defs += ",\n" + name + "\\n\\" + body;
        static const char* const ARGS[] = {"3", "5", "9", "05", "0", "K", "H", "(J 1 K)", "(x\\x)", "[ab]", "(V 1 2)"};
        for (int j = 1 + rnd.below(4); j > 0; j--) shows.push_back(name + " " + rnd.pick(ARGS));
    }
    return main_printing(shows, rnd.chance(50) ? "0" : "testa 3", &rnd) + ",\n" + defs;
}

// Lazy combinators saturated in the text around lambdas and closed values
// (I, K and H with a truth written out, ? between lambdas, V and J pairs
// and a constant holding one, taken apart with K and H): what a contraction
// gives back is a lambda, whose binder may hide a local and whose body waits
// for its argument, or the program's own node, which = and # and same and
// diff compare by identity. Then recursions that apply a function held in a
// local, given more arguments than they bind.
std::string shape_contractions(Random& rnd) {
    static const char* const LOCALS[] = {"x", "n", "k", "y"};
    std::string x = rnd.pick(LOCALS), o = x == "n" ? "k" : "n";
    static const char* const FORMS[] = {
        "I ($H\\$H+$T)", "I ($H\\w{puts [boom]}$T)", "(I ($H\\$H*$T)) 3", "I I ($H\\$H-$T)",
        "K ($H\\$H+$T) 0", "H 0 ($H\\$H*2)", "(K ($H\\$H+$T) 0) 4", "K?($H\\$H+1)?(z\\z)", "yes?($H\\$T)?(z\\z)",
        "(H?(z\\z)?($H\\$H+$T)) 5", "V ($H\\$H+$T) (z\\z) K", "(V 0 ($H\\$H*$T) H) 2", "J ($H\\$H) 0 1 K",
        "(pf K) $T", "(pf H) $T", "f{pf K}f $H", "pf K", "same (I (plus 2)) (I (plus 2))",
        "same (pv K) (pv K)", "diff (pv H) (pv H)", "same (K (V 1 2) 0) (V 1 2)", "(K [ab] 0)=[ab]",
        "same (H 0 (z\\z)) (I (z\\z))", "(I (plus $T))=(plus $T)", "same (J (plus 1) 0 K K) (J (plus 1) 0 K K)",
        "upto (p\\p<$T+3) 0 7", "upto (p\\p<4) $T (1+6)", "whl (p\\(p K)<$T+5) (p\\V ((p K)+1) ((p H)+(p K))) (V 0 0) H",
        "y{upto (p\\p<3)}y 0 5", "I ($H{7}$H+$T)", "K ($H\\$T\\$H+$T) 0 1 2",
    };
    std::vector<std::string> forms;
    for (int i = 2 + rnd.below(5); i > 0; i--) forms.push_back(rnd.pick(FORMS));
    std::string body;
    Probes none;  // a probe of an expression that reads locals adds no globals
    for (auto& f : forms) {
        std::string e = fill_in(f, x, o);
        body += "e{puts(lisp(" + e + "))}";
        if (rnd.chance(50)) body += probe_lets(rnd, e, false, none);
    }
    std::string defs = "yes\\K,\npf\\V (x\\x+1) (y\\y*3),\npv\\V (plus 1) 0,\n";
    defs += "upto\\c\\x\\(c x) (upto c (x+1)) I,\nwhl\\t\\s\\v\\(t v) (whl t s (s v)) v";
    std::string last = rnd.chance(30) ? "I (" + x + "\\" + x + ")" : "0";
    if (rnd.chance(40))  // in the main expression, over locals of its lets
        return "a\\" + x + "{" + num(rnd.below(9)) + "}" + o + "{" + num(rnd.below(9)) + "}" + body + last + ",\n" + defs;
    return main_printing({"go " + num(rnd.below(9)) + " " + num(rnd.below(9))}, last) + ",\ngo\\" + x + "\\" + o + "\\" +
           body + "0,\n" + defs;
}

// Loops and recursions over a count that the program's last line sets,
// size\N, in the spellings the language allows: run_diff runs each such
// program also at other sizes and compares what each engine's cost does as
// the size grows (its work and its peak memory). Each step keeps or drops
// the same things on both engines.
std::string shape_cost(Random& rnd) {
    // Each loop with the largest size at which run_diff's largest run (a
    // hundred times size) stays within a second or two on the term machine.
    struct Loop {
        const char* text;
        int largest;
    };
    static const Loop LOOPS[] = {
        // tail loops, their choices spelled every way
        {"loop 0 0", 3000},
        {"lpe 0 0", 3000},
        {"Y (r\\i\\s\\i<size?r (i+1) (s+i)?s) 0 0", 2000},
        // closures and contractions made at every step
        {"clo 0 0", 2000},
        {"con 0 0", 2000},
        {"ids 0 0", 2000},
        // pair states
        {"fibp 0 (V 0 1)", 2000},
        {"whl (p\\(p K)<size) (p\\V ((p K)+1) ((p H)+(p K)%1000)) (V 0 0) H", 1000},
        // over-application of a recursion applying a local function
        {"upto (p\\p<size) 0 7", 2000},
        {"upto (p\\p<size) 0 (1+6)", 2000},
        {"y{upto (p\\p<size)}y 0 5", 2000},
        // lists built and walked, lazily and by accumulation
        {"sum (build 1 size)", 3000},
        {"sm (mp (x\\x*2) (build 1 size)) 0", 2000},
        {"sm (flt (x\\x%3=0) (build 1 size)) 0", 2000},
        {"fold (s\\x\\s+x) 0 (mp dbl (acc size K))", 2000},
        {"len (mp (plus 1) (acc size K)) 0", 2000},
        {"sum (rv (acc size K) K)", 2000},
        // non-tail recursion
        {"count size", 3000},
        {"even size?1?2", 3000},
        {"msum (msort (mp (x\\(x*7919)%1000) (acc size K)))", 100},
        // lists of what code stores: partial applications of a global of
        // nine binders, of a builtin and of a global holding one value,
        // pairs and closures, by tail and non-tail recursion, each applied
        // or taken apart as the list is summed
        {"sap (cells size K) 0", 1000},
        {"sap (cellr size) 0", 1000},
        {"sap (parts size K) 0", 1000},
        {"sap (partr size) 0", 1000},
        {"sap (clor size) 0", 1000},
        {"sfs (pairs size K) 0", 1000},
    };
    std::string defs =
        "loop\\i\\s\\i<size?loop (i+1) (s+i)?s,\n"
        "lpe\\i\\s\\(i=size) s (lpe (i+1) (s+i%7)),\n"
        "clo\\i\\s\\i<size?(f{x\\x+i}clo (i+1) ((s+(f 1))%1000))?s,\n"
        "con\\i\\s\\i<size?(con (i+1) ((s+((I (x\\x+i)) 1)+((K (plus i) 0) 2))%1000))?s,\n"
        "ids\\i\\s\\i<size?(ids (i+1) (s+((pf K)=(pf K)?1?2)+((I (plus 2))=(I (plus 2))?1?2)))?s,\n"
        "pf\\V (x\\x+1) 0,\n"
        "fibp\\i\\p\\i<size?(b c{p}fibp (i+1) (V c ((b+c)%1000)))?(p H),\n"
        "whl\\t\\s\\v\\(t v) (whl t s (s v)) v,\n"
        "upto\\c\\x\\(c x) (upto c (x+1)) I,\n"
        "build\\i\\n\\n<i?K?J i (build (i+1) n),\n"
        "acc\\i\\l\\i<1?l?acc (i-1) (J i l),\n"
        "sum\\l\\l 0 (h\\t\\h+sum(t)),\n"
        "sm\\l\\s\\l s (h\\t\\sm t (s+h)),\n"
        "len\\l\\s\\L l?s?(h t{l K}len t (s+1)),\n"
        "mp\\f\\l\\l K (h\\t\\J (f h) (mp f t)),\n"
        "flt\\p\\l\\l K (h\\t\\p h?J h (flt p t)?flt p t),\n"
        "fold\\f\\z\\l\\l z (h\\t\\fold f (f z h) t),\n"
        "rv\\l\\r\\l r (h\\t\\rv t (J h r)),\n"
        "dbl\\x\\x*2,\n"
        "count\\n\\n<1?0?1+count(n-1),\n"
        "even\\n\\n=0?K?odd(n-1),\nodd\\n\\n=0?H?even(n-1),\n"
        "split\\l\\L l?V K K?(h t{l K}b c{split t}V (J h c) b),\n"
        "merge\\x\\y\\L x?y?(L y?x?(h t{x K}g u{y K}h<g?J h (merge t y)?J g (merge x u))),\n"
        "msort\\l\\L l?K?(h t{l K}L t?l?(b c{split l}merge (msort b) (msort c))),\n"
        "msum\\l\\l 0 (h\\t\\h+(msum t)),\n"
        "gn\\a\\b\\c\\d\\e\\f\\g\\h\\i\\(a+i)%1000,\n"
        "one\\a\\b\\a+b,\n"
        "cells\\n\\a\\(n=0) a (cells (n-1) (J (gn n n n n n n n n) a)),\n"
        "cellr\\n\\(n=0) K (J (gn n n n n n n n n) (cellr (n-1))),\n"
        "parts\\n\\a\\(n=0) a (parts (n-1) (J (plus n) (J (one n) a))),\n"
        "partr\\n\\(n=0) K (J (one n) (J (plus n) (partr (n-1)))),\n"
        "clor\\n\\(n=0) K (J (x\\x+n) (clor (n-1))),\n"
        "pairs\\n\\a\\(n=0) a (pairs (n-1) (J (V n n) (J (V n 1) a))),\n"
        "sap\\l\\s\\l s (h\\t\\sap t ((s+(h 1))%1000)),\n"
        "sfs\\l\\s\\l s (h\\t\\sfs t ((s+(h K))%1000))";
    std::vector<std::string> shows;
    int largest = 1 << 30;
    for (int i = 1 + rnd.below(2); i > 0; i--) {
        const Loop& loop = LOOPS[rnd.below(int(std::size(LOOPS)))];
        shows.push_back(loop.text);
        if (loop.largest < largest) largest = loop.largest;
    }
    int size = largest / 2 + rnd.below(largest / 2 + 1);
    return main_printing(shows, "0") + ",\n" + defs + ",\nsize\\" + num(size);
}

// ---------------------------------------------------------------------------
// Every combinator of the prelude
// ---------------------------------------------------------------------------

// What a piece of a combinator term gives: an integer, a function of one
// integer, a function of two, a V pair of integers, a truth, or anything
// (printed only).
enum class Kind { INT, FUN, BIN, PAIR, TRUTH, ANY };

// A combinator in one role (head saturated, partial application,
// over-applied head, argument of another), with holes $I $F $B $P $T $A for
// pieces of each kind and $C for any combinator, passed as an argument. Read from the prelude's definitions, so that every
// form ends and the integer ones give integers: A a = a S (B K K), B a b c
// = a (b c), C a b c = a c b, D a b c d = a b (c d), E a b c d e = a b (c d
// e), F a b = V b a, G a = a V pair holding Z, H a b = b, J a b c = V a b, L
// a = a K K (K (K H)), M a = a a, N a = K, O a b = b (a b), P a = a (X S) I,
// Q a = a Z K, R a = a Z H, S a b c = a c (b c), T a b = b a, U a b c d e
// = e (V a b) (V c d), W a b = a b b, X a b c d = V b (a d c), Y a b = a (Y
// a) b, Z a = Z.
struct Form {
    Kind kind;
    const char* text;
};

const Form FORMS[] = {
    // integers
    {Kind::INT, "A K $B $F $I"}, {Kind::INT, "T K A $B $F $I"}, {Kind::INT, "B $F $F $I"},
    {Kind::INT, "B $B $F $I $I"}, {Kind::INT, "C $B $I $I"}, {Kind::INT, "C C $I $B $I"},
    {Kind::INT, "C V $I $I $T"}, {Kind::INT, "D I I $F $I"}, {Kind::INT, "D $B $I $F $I"},
    {Kind::INT, "D V $I $F $I $T"}, {Kind::INT, "E $B $I $B $I $I"}, {Kind::INT, "E V $I $B $I $I $T"},
    {Kind::INT, "E I I I $F $I"}, {Kind::INT, "F $I $I $T"}, {Kind::INT, "T $I (F $I) $T"},
    {Kind::INT, "H $I $I"}, {Kind::INT, "H $A $F $I"}, {Kind::INT, "A H $I $A $A"}, {Kind::INT, "I $I"}, {Kind::INT, "I $F $I"},
    {Kind::INT, "I $B $I $I"}, {Kind::INT, "J $I $I $I $T"}, {Kind::INT, "J $I K $A K"},
    {Kind::INT, "K $I $A"}, {Kind::INT, "K $F $A $I"}, {Kind::INT, "$P $T"}, {Kind::INT, "L (J $I K) $I $I"},
    {Kind::INT, "L K $I $I"}, {Kind::INT, "M (K $F) $I"}, {Kind::INT, "M H $I"}, {Kind::INT, "T I M $I"},
    {Kind::INT, "N $A $I $A"}, {Kind::INT, "N $A $F $A $I"}, {Kind::INT, "O (T $I) $F"},
    {Kind::INT, "O (K $I) $B $I"}, {Kind::INT, "P (N $A) $B $F $I"}, {Kind::INT, "P (K (K $F)) $I"},
    {Kind::INT, "Q (K $P)"}, {Kind::INT, "R (K $P)"}, {Kind::INT, "S $B $F $I"}, {Kind::INT, "S V $F $I $T"},
    {Kind::INT, "T $I $F"}, {Kind::INT, "T $I $B $I"}, {Kind::INT, "U $I $I $I $I (p\\q\\(p $T)+(q $T))"},
    {Kind::INT, "U $I $I $I $I V $T $T"}, {Kind::INT, "V $I $I $T"}, {Kind::INT, "V $F $I K $I"},
    {Kind::INT, "W $B $I"}, {Kind::INT, "W K $F $I"}, {Kind::INT, "X $B $I $I $I $T"}, {Kind::INT, "X J $I $I $I K"},
    {Kind::INT, "Y (K (K $F)) 0 $I"}, {Kind::INT, "Y (r\\n\\(n<1)?0?n+(r (n-1))) $I"}, {Kind::INT, "$T $I $I"},
    {Kind::INT, "$F $I"}, {Kind::INT, "$B $I $I"}, {Kind::INT, "$I.$F"}, {Kind::INT, "($I.(V $I)) $T"},
    {Kind::INT, "$T (V $I) (V $I) $I $T"}, {Kind::INT, "k{I}k $F $I"}, {Kind::INT, "k{C}k $B $I $I"},
    {Kind::INT, "K $I $C"}, {Kind::INT, "H $C $I"}, {Kind::INT, "V $I $C K"}, {Kind::INT, "L (J $C K) $I $I"},
    // functions of one integer
    {Kind::FUN, "B $F $F"}, {Kind::FUN, "C $B $I"}, {Kind::FUN, "S $B $F"}, {Kind::FUN, "S (K $F) $F"},
    {Kind::FUN, "W $B"}, {Kind::FUN, "K $F $A"}, {Kind::FUN, "H $A"}, {Kind::FUN, "I $F"}, {Kind::FUN, "D I I $F"},
    {Kind::FUN, "D $B $I $F"}, {Kind::FUN, "E I I I $F"}, {Kind::FUN, "T $F (B $F)"},
    {Kind::FUN, "M H"}, {Kind::FUN, "M (K $F)"}, {Kind::FUN, "N $A $F $A"}, {Kind::FUN, "A K $B $F"},
    {Kind::FUN, "P (K (K $F))"}, {Kind::FUN, "B (W K) $F"}, {Kind::FUN, "B (B I I) $F"}, {Kind::FUN, "V $F $A K"},
    {Kind::FUN, "$T $F $F"}, {Kind::FUN, "plus $I"}, {Kind::FUN, "comp $F $F"}, {Kind::FUN, "add $I"},
    {Kind::FUN, "(x\\x+$I)"}, {Kind::FUN, "Y (K (K $F)) 0"}, {Kind::FUN, "L K $F $F"},
    // functions of two integers
    {Kind::BIN, "plus"}, {Kind::BIN, "add"}, {Kind::BIN, "C $B"}, {Kind::BIN, "K $B $A"}, {Kind::BIN, "I $B"},
    {Kind::BIN, "B (B $F) $B"}, {Kind::BIN, "(x\\y\\x*2+y)"}, {Kind::BIN, "H $A $B"},
    // pairs
    {Kind::PAIR, "V $I $I"}, {Kind::PAIR, "F $I $I"}, {Kind::PAIR, "C V $I $I"}, {Kind::PAIR, "$I.(V $I)"},
    {Kind::PAIR, "J $I $I $A"}, {Kind::PAIR, "X $B $I $I $I"}, {Kind::PAIR, "E V $I $B $I $I"},
    {Kind::PAIR, "D V $I $F $I"}, {Kind::PAIR, "S V $F $I"}, {Kind::PAIR, "T $I (F $I)"}, {Kind::PAIR, "I (V $I $I)"},
    {Kind::PAIR, "K $P $A"}, {Kind::PAIR, "U $I $I $I $I V $T"}, {Kind::PAIR, "$T (V $I) (V $I) $I"},
    {Kind::PAIR, "k{I}k (V $I) $I"}, {Kind::PAIR, "k{C}k V $I $I"},
    {Kind::PAIR, "W V $I"},
    // truths
    {Kind::TRUTH, "K"}, {Kind::TRUTH, "H"}, {Kind::TRUTH, "L K"}, {Kind::TRUTH, "L (J $I K)"}, {Kind::TRUTH, "Q H"},
    {Kind::TRUTH, "R H"}, {Kind::TRUTH, "N $A"}, {Kind::TRUTH, "($I<$I)"}, {Kind::TRUTH, "M I K"},
    // anything: structures and partial applications that stay void
    {Kind::ANY, "G $A"}, {Kind::ANY, "G $A K"}, {Kind::ANY, "G $A H $I $I"}, {Kind::ANY, "$T J V $I $I"}, {Kind::ANY, "Z $A"}, {Kind::ANY, "U $I $I $I $I V"},
    {Kind::ANY, "U $I $I"}, {Kind::ANY, "X J $I $I $I"}, {Kind::ANY, "X $B $I"}, {Kind::ANY, "J $I (J $I K)"},
    {Kind::ANY, "Y K $A"}, {Kind::ANY, "A H"}, {Kind::ANY, "A K"}, {Kind::ANY, "P H"}, {Kind::ANY, "Q V"},
    {Kind::ANY, "O (K $I)"}, {Kind::ANY, "T $I"}, {Kind::ANY, "V $I"}, {Kind::ANY, "F $A"}, {Kind::ANY, "E V $I"},
    {Kind::ANY, "D $A $A"}, {Kind::ANY, "B $A"}, {Kind::ANY, "C $A $A"}, {Kind::ANY, "S $A"}, {Kind::ANY, "W $A"},
    {Kind::ANY, "M K"}, {Kind::ANY, "J $A"}, {Kind::ANY, "X $A $A $A"}, {Kind::ANY, "$P"}, {Kind::ANY, "$F"},
    {Kind::ANY, "$T"}, {Kind::ANY, "$I"}, {Kind::ANY, "I $C"}, {Kind::ANY, "T $C I"}, {Kind::ANY, "K $C $A"},
    {Kind::ANY, "J $C $C"}, {Kind::ANY, "V $C $A H"},
};

// The definitions the forms use besides the prelude.
const char* const FORM_LIBRARY = "inc\\x\\x+1,\nadd\\x\\y\\x+y,\ncomp\\f\\g\\x\\f (g x)";

// A random piece of kind k at most depth deep; n, when not empty, is an
// integer local some holes may read.
std::string form_of(Random& rnd, Kind k, int depth, const std::string& n) {
    if (depth <= 0) {
        static const char* const FUNS[] = {"inc", "I", "(plus 1)", "(K 3)", "(B inc inc)", "(C dash 2)"};
        static const char* const BINS[] = {"plus", "add", "dash", "K", "H", "(x\\y\\x*2+y)"};
        static const char* const ANYS[] = {"K", "I", "V", "Z", "S", "(V 1)", "[ab]", "0"};
        switch (k) {
        case Kind::INT: return !n.empty() && rnd.chance(40) ? n : num(rnd.below(10));
        case Kind::FUN: return rnd.pick(FUNS);
        case Kind::BIN: return rnd.pick(BINS);
        case Kind::PAIR: return "(V " + num(rnd.below(10)) + " " + num(rnd.below(10)) + ")";
        case Kind::TRUTH: return rnd.chance(50) ? "K" : "H";
        case Kind::ANY: return rnd.pick(ANYS);
        }
    }
    std::vector<const Form*> fitting;
    for (const Form& f : FORMS)
        if (f.kind == k) fitting.push_back(&f);
    std::string text = fitting[size_t(rnd.below(int(fitting.size())))]->text, out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '$' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        if (text[++i] == 'C') {
            out += char('A' + rnd.below(26));
            continue;
        }
        static const std::string HOLES = "IFBPTA";
        static const Kind KINDS[] = {Kind::INT, Kind::FUN, Kind::BIN, Kind::PAIR, Kind::TRUTH, Kind::ANY};
        size_t at = HOLES.find(text[i]);
        out += "(" + form_of(rnd, KINDS[at], depth - 1 - rnd.below(2), n) + ")";
    }
    return out;
}

// Terms of every combinator in every role, printed, and each probed for
// identity: in the main expression (closed, so also through globals) and in
// a function of an integer n, whose terms may read n.
std::string shape_combinators(Random& rnd) {
    static const Kind KINDS[] = {Kind::INT, Kind::FUN, Kind::PAIR, Kind::PAIR, Kind::TRUTH, Kind::ANY, Kind::ANY};
    Probes probes;
    bool in_function = rnd.chance(40);
    std::string body;
    for (int i = 2 + rnd.below(4); i > 0; i--) {
        std::string e = form_of(rnd, KINDS[rnd.below(int(std::size(KINDS)))], 1 + rnd.below(3), in_function ? "n" : "");
        body += "seen{puts(lisp (" + e + "))}" + probe_lets(rnd, e, !in_function, probes);
    }
    std::string text = in_function ? "a\\x{puts(lisp (go " + num(rnd.below(9)) + "))}go " + num(rnd.below(9)) +
                                         probes.text() + ",\ngo\\n\\" + body + "0"
                                   : "a\\" + body + "0" + probes.text();
    return text + ",\n" + FORM_LIBRARY;
}

// Chains of partial applications built one level a step of a recursion
// through data, over a size the last line sets (run_diff compares how the
// code compiled, the work and the peak memory grow with it): a step of each
// combinator, of a global's partial application and of a global step, by a
// tail recursion that passes the chain on or a recursion that builds it
// lazily, then applied at the end or taken apart.
std::string shape_chain(Random& rnd) {
    // Steps from $H, a function of one integer, to another; n is the level.
    static const char* const UNARY[] = {
        "A K (K inc) $H", "B inc $H", "B (W K) $H", "B (B I I) $H", "C (K $H) 0", "D I I $H", "D inc 0 $H",
        "E I I I $H", "F 0 $H K", "K (B inc $H) (G n)", "H n (B inc $H)", "I (B inc $H)", "J (B inc $H) n 0 K",
        "L K (B inc $H) Z", "M (K (B inc $H))", "N n (B inc $H) n", "O (K $H) B inc", "P (K (K (B inc $H)))",
        "Q (K (V (B inc $H) n))", "R (K (V n (B inc $H)))", "S (K inc) $H", "T $H (B inc)",
        "U n n n (B inc $H) (p\\q\\q H)", "V (B inc $H) n K", "W K (B inc $H)", "X (K (K (B inc $H))) n n n H",
        "Y (K (K (B inc $H))) n", "K (B inc $H) (Z n)", "comp inc $H", "step $H", "(comp dbl) $H",
    };
    // Steps from $H, a function of two integers, to another.
    static const char* const BINARY[] = {"B (B inc) $H", "D I (B inc) $H", "S (K (B inc)) $H", "C (C $H)"};
    // Steps from $H to a pair holding it first.
    static const char* const PAIRS[] = {
        "V $H n", "F n $H", "C V n $H", "J $H n 0", "X K $H 0 n", "E V $H K n 0", "T (V $H n) I", "D V $H I n",
        "U $H n 0 0 V K",
    };
    std::string step, base, finish;
    switch (rnd.below(4)) {
    case 0: case 1: step = rnd.pick(UNARY), base = "I", finish = "r{CHAIN 3}(type r)=[hint]?(r%256)?7"; break;
    case 2: step = rnd.pick(BINARY), base = "K", finish = "(CHAIN 3 4)%256"; break;
    default: step = rnd.pick(PAIRS), base = "0", finish = "walk (CHAIN) size 0"; break;
    }
    std::string defs, start;
    if (rnd.chance(60)) {  // the chain passed on, a level a step
        defs = "chain\\n\\f\\(n=0) f (chain (n-1) (" + fill_in(step, "f", "") + "))";
        start = "(chain size " + base + ")";
    } else {  // the chain built as it is read
        defs = "chain\\n\\(n=0) " + base + " (" + fill_in(step, "(chain (n-1))", "") + ")";
        start = "(chain size)";
    }
    size_t at = finish.find("CHAIN");
    finish.replace(at, 5, start);
    defs += ",\nwalk\\c\\n\\s\\(n<1) s (walk (c K) (n-1) ((s+(c H))%1000)),\n";
    defs += "step\\f\\B inc f,\ndbl\\x\\x*2,\n";
    defs += FORM_LIBRARY;
    return "a\\" + finish + ",\n" + defs + ",\nsize\\" + num(500 + rnd.below(501));
}

// An array or a text held twice (by a let, a closure, a constant, a list
// cell, a V pair or the program text itself), then grown at its end (/ and
// + on an array, + on a text), shrunk at either end (-) or grown at its
// front (%) through one holder, a step or a loop of steps at a time, and
// every holder read after: a change made in place on a value something else
// holds shows in the other holder.
std::string shape_holders(Random& rnd) {
    static const char* const ARRAYS[] = {"(cray/1/2/3)", "(cray/[a]/[bc])", "(cray/(cray/1)/(cray/2/3))", "cray",
                                         "(cray/4)"};
    static const char* const TEXTS[] = {"[abc]", "(init [abc])", "(init 97)", "[]", "[a[b]c]", "(init [])"};
    static const char* const ARRAY_STEPS[] = {"$H/9", "$H/$T", "$H+(cray/7/8)", "$H-1", "$H-01", "9%$H", "$H^5",
                                              "$H+$H"};
    static const char* const TEXT_STEPS[] = {"$H+[xy]", "$H+(init 98)", "$H+7", "$H-1", "$H-01", "$H+[[z]]",
                                             "$H+$H", "$H+(init $T)"};
    bool array = rnd.chance(50);
    std::string value = array ? rnd.pick(ARRAYS) : rnd.pick(TEXTS);
    auto step = [&](const std::string& from, const std::string& count) {
        return fill_in(array ? rnd.pick(ARRAY_STEPS) : rnd.pick(TEXT_STEPS), "(" + from + ")", count);
    };
    // The holder: the defining text, and how it is read.
    std::string defs = "lit\\unused\\" + value + ",\nheld\\" + value + ",\n";
    defs += "grow\\r\\n\\(n<1) r (grow (" + step("r", "n") + ") (n-1)),\n";
    std::string hold, read;
    switch (rnd.below(6)) {
    case 0: hold = "r{" + value + "}", read = "r"; break;
    case 1: hold = "r{" + value + "}f{unused\\r}", read = "(f 0)"; break;
    case 2: hold = "", read = "held"; break;
    case 3: hold = "l{J " + value + " K}", read = "(l K K)"; break;
    case 4: hold = "p{V " + value + " 0}", read = "(p K)"; break;
    default: hold = "", read = "(lit 0)"; break;
    }
    std::string body = hold, shows = "seen{puts(lisp " + read + ")}";
    std::string last = read;
    for (int i = 1 + rnd.below(3); i > 0; i--) {
        std::string next = std::string("s") + char('a' + i);
        std::string made = rnd.chance(25) ? "grow " + last + " " + num(1 + rnd.below(4)) : step(last, num(i));
        body += next + "{" + made + "}";
        shows += "seen{puts(lisp " + next + ")}seen{puts(lisp " + read + ")}seen{puts(lisp (rank " + next + "))}";
        if (rnd.chance(60)) last = next;  // the next step from the new value, or again from the held one
    }
    std::string text = "a\\" + body + shows + "seen{puts(lisp " + read + ")}rank " + read;
    if (rnd.chance(40)) {  // through a function called twice
        text = "a\\x{go 0}go 0,\ngo\\unused\\" + body + shows + "rank " + read;
    }
    return text + ",\n" + defs.substr(0, defs.size() - 2);
}

// Arrays and texts changed at their end (appended to, joined, their last
// slots or bytes dropped) through one of two holders: a let, a closure, a
// constant, a list cell, a pair or the program text. The other holder must
// still read the value as it was, whichever engine runs and whether or not
// it changes a value nothing else holds in place. Then the same changes in
// a loop, where nothing else holds the value.
std::string shape_grow(Random& rnd) {
    static const char* const VALUES[] = {
        "(cray/1/2)", "(cray/(cray/1))", "(cray^3)", "(init [ab])", "[ab]", "[a[b]]", "([a]+[b])", "((init [a])+9)",
    };
    static const char* const CHANGES[] = {
        "$H/7", "$H^[x]", "$H+(cray/8)", "$H+[c]", "$H+(init [d])", "$H+5", "$H+(real 2)", "$H-1", "$H-(0-1)",
        "$H-(0-2)", "$H-0", "9%$H",
    };
    // $H the held value, $T the change applied to a holder's read of it.
    static const char* const HOLDERS[] = {
        "v{$H}x{puts(lisp($T))}puts(lisp v)",
        "v{$H}f{i\\$T}x{puts(lisp(f 0))}puts(lisp(f 1))",
        "x{puts(lisp($T))}puts(lisp held)",
        "l{J $H K}x{puts(lisp($T))}puts(lisp(l K K))",
        "p{V $H 0}x{puts(lisp($T))}puts(lisp(p K))",
        "x{puts(lisp(lit 0))}puts(lisp(lit 1))",
    };
    static const char* const READS[] = {"v", "v", "held", "(l K K)", "(p K)", "$H"};
    std::string value = rnd.pick(VALUES), change = rnd.pick(CHANGES);
    std::string body;
    for (int i = 1 + rnd.below(3); i > 0; i--) {
        int h = rnd.below(int(std::size(HOLDERS)));
        std::string changed = fill_in(change, fill_in(READS[h], value, ""), "");
        body += "x{" + fill_in(HOLDERS[h], value, changed) + "}";
    }
    std::string loop = "go " + value + " 0 " + num(rnd.below(40));
    std::string defs = "held\\" + value + ",\nlit\\i\\" + fill_in(change, value, "") + ",\ngo\\v\\i\\n\\i<n?go (" +
                       fill_in(change, "v", "") + ") (i+1) n?v";
    return "a\\" + body + "x{puts(lisp(" + loop + "))}0,\n" + defs;
}

// Values written by their count: cork and the checked byte writes (rel on
// a byte string, rec on a data text, cork on either and on an array)
// through one holder of a value that others may hold too: a let, a
// closure, a constant, a list cell, a V pair, an array slot, the program
// text, a partial application of the write kept and applied again (held by
// a let, a closure or a constant, or made by a global), and closures whose
// bodies write what they captured. Every result is kept and every holder
// read at the end, so a write made in place where a holder could see it
// shows; then loops that keep every version, and a loop over a size that
// keeps none (run_diff compares its costs as the size grows).
std::string shape_writes(Random& rnd) {
    struct Write {
        const char* name;
        const char* value;
    };
    struct Kind {
        const char* values[3];
        Write writes[4];
        const char* big;  // a value of size positions, from n
    };
    static const Kind KINDS[] = {
        {{"(init [abcd])", "((init [ab])+(init [cd]))", "(init [a[b]])"},
         {{"cork", "65"}, {"rell", "66"}, {"relm", "17219"}, {"reln", "1145258561"}},
         "big\\n\\n<1?(init [])?((big (n-1))+(init 97))"},
        {{"[abcd]", "([ab]+[cd])", "[a[]b]"},
         {{"cork", "65"}, {"recl", "66"}, {"recm", "17219"}, {"recl", "91"}},
         "big\\n\\n<1?[]?((big (n-1))+[a])"},
        {{"(cray/1/2/3/4)", "(cork (cray 4) 0 7)", "((cray/1/2)+(cray/3/4))"},
         {{"cork", "9"}, {"cork", "[x]"}, {"cork", "(init [y])"}, {"cork", "K"}},
         "big\\n\\cray n"},
    };
    const Kind& kind = KINDS[rnd.below(3)];
    const Write& w = kind.writes[rnd.below(4)];
    std::string value = kind.values[rnd.below(3)];
    auto index = [&] { return num(rnd.below(4)); };
    auto write = [&](const std::string& held, const std::string& at) {
        return std::string("(") + w.name + " " + held + " " + at + " " + w.value + ")";
    };
    std::string body, reads, defs;
    for (int i = 1 + rnd.below(3); i > 0; i--) {
        std::string r = std::string("r") + char('a' + i), q = std::string("q") + char('a' + i);
        std::string v = std::string("v") + char('a' + i), f = std::string("f") + char('a' + i);
        std::string t1 = index(), t2 = index();
        std::string also;  // the holder, read after the writes
        switch (rnd.below(17)) {
        case 0: body += v + "{" + value + "}" + r + "{" + write(v, t1) + "}" + q + "{" + write(v, t2) + "}"; also = v; break;
        case 1: body += r + "{" + write(value, t1) + "}" + q + "{" + r + "}"; break;
        case 2:
            body += v + "{" + value + "}" + f + "{i\\" + write(v, "i") + "}" + r + "{" + f + " " + t1 + "}" + q + "{" + f +
                    " " + t2 + "}";
            also = v;
            break;
        case 3: body += r + "{" + write("held", t1) + "}" + q + "{" + write("held", t2) + "}"; also = "held"; break;
        case 4: body += v + "{J " + value + " K}" + r + "{" + write("(" + v + " K K)", t1) + "}" + q + "{" + r + "}"; also = "(" + v + " K K)"; break;
        case 5: body += v + "{V " + value + " 0}" + r + "{" + write("(" + v + " K)", t1) + "}" + q + "{" + r + "}"; also = "(" + v + " K)"; break;
        case 6:
            body += v + "{cork (cray 1) 0 " + value + "}" + r + "{" + write("(look " + v + " 0)", t1) + "}" + q + "{" + r + "}";
            also = "(look " + v + " 0)";
            break;
        case 7: body += r + "{" + write("(lit 0)", t1) + "}" + q + "{" + write("(lit 1)", t2) + "}"; also = "(lit 0)"; break;
        case 8:
            body += f + "{" + w.name + " " + value + "}" + r + "{" + f + " " + t1 + " " + w.value + "}" + q + "{" + f + " " +
                    t2 + " " + w.value + "}";
            also = "(" + f + " " + index() + " " + w.value + ")";
            break;
        case 9:
            body += f + "{" + w.name + " " + value + " " + t1 + "}" + r + "{" + f + " " + w.value + "}" + q + "{" + f +
                    " " + w.value + "}";
            break;
        case 10:
            body += v + "{" + w.name + " " + value + "}" + f + "{i\\" + v + " i " + w.value + "}" + r + "{" + f + " " + t1 +
                    "}" + q + "{" + f + " " + t2 + "}";
            break;
        case 11: body += f + "{wrg " + value + "}" + r + "{" + f + " " + t1 + "}" + q + "{" + f + " " + t2 + "}"; break;
        case 12: body += f + "{mkc " + value + "}" + r + "{" + f + " " + t1 + "}" + q + "{" + f + " " + t2 + "}"; break;
        case 13:
            body += f + "{c\\i\\" + write("c", "i") + "}" + v + "{" + f + " " + value + "}" + r + "{" + v + " " + t1 + "}" + q +
                    "{" + v + " " + t2 + "}";
            break;
        case 14: {
            // A kept partial application of the write extended by one
            // argument, through a let, a global, a cell, a slot, a closure,
            // B or a computed index, applied, then the partial applied
            // whole and the extension read again.
            static const char* const EXTEND[] = {"$H $T", "ext $H $T", "(J ($H $T) K) K", "look (cork (cray 1) 0 ($H $T)) 0",
                                                 "(x\\$H $T) 0", "B $H I $T", "$H ($T+0)"};
            std::string kept = f + "{" + w.name + " " + value + "}";
            std::string extended = fill_in(rnd.pick(EXTEND), f, t1);
            std::string second = v + "{" + fill_in(rnd.pick(EXTEND), f, t2) + "}";
            body += kept + "g" + v.substr(1) + "{" + extended + "}" + second;
            if (rnd.chance(50))
                body += r + "{g" + v.substr(1) + " " + w.value + "}" + q + "{" + v + " " + w.value + "}";
            else
                body += q + "{" + v + " " + w.value + "}" + r + "{g" + v.substr(1) + " " + w.value + "}";
            also = "(" + f + " " + index() + " " + w.value + ")";
            break;
        }
        default: body += r + "{wk " + t1 + " " + w.value + "}" + q + "{wk " + t2 + " " + w.value + "}"; also = std::string("(wk 0 ") + w.value + ")"; break;
        }
        reads += "seen{puts(lisp " + r + ")}seen{puts(lisp " + q + ")}";
        if (!also.empty()) reads += "seen{puts(lisp " + also + ")}";
    }
    Probes probes;
    std::string probe = probe_lets(rnd, write(value, index()), true, probes);
    // Loops that keep every version, written directly or through a kept
    // partial application, and one over the size that keeps none.
    std::string loops = "seen{each (keep " + value + " 0 " + num(1 + rnd.below(6)) + " K)}";
    loops += "seen{each (keepw (" + std::string(w.name) + " " + value + ") 0 " + num(1 + rnd.below(6)) + " K)}";
    loops += "seen{each (keepx (" + std::string(w.name) + " " + value + ") 0 " + num(1 + rnd.below(6)) + " K)}";
    const char* fill_name = rnd.chance(50) ? "cork" : kind.writes[1].name;
    std::string fill_value = std::string(kind.writes[1].name) == "cork" ? "i" : "(48+i%10)";
    std::string fill_at = std::string("(") + fill_name + " v i " + fill_value + ")";
    loops += "seen{puts(lisp (r{fill (big size) 0}V (rank r) (look r (size-1))))}";
    defs += "held\\" + value + ",\nlit\\unused\\" + value + ",\nwk\\" + w.name + " " + value + ",\n";
    defs += "ext\\w\\i\\w i,\n";
    defs += "wrg\\c\\i\\" + write("c", "i") + ",\nmkc\\c\\I(i\\" + write("c", "i") + "),\n";
    defs += "keep\\v\\i\\n\\acc\\i<n?(keep " + write("v", "(i%4)") + " (i+1) n (J v acc))?(J v acc),\n";
    defs += std::string("keepw\\w\\i\\n\\acc\\i<n?(keepw w (i+1) n (J (w (i%4) ") + w.value + ") acc))?acc,\n";
    defs += std::string("keepx\\w\\i\\n\\acc\\i<n?(keepx w (i+1) n (J (e{w (i%4)}e ") + w.value + ") acc))?acc,\n";
    defs += "each\\l\\L l?0?(h t{l K}x{puts(lisp h)}each t),\n";
    defs += std::string("fill\\v\\i\\i<size?(fill ") + fill_at + " (i+1))?v,\n" + kind.big + ",\n";
    return "a\\" + body + reads + probe + loops + "0" + probes.text() + ",\n" + defs + "size\\" + num(500 + rnd.below(501));
}

// Data applied as a function, in code: an array (cray n makes one of n
// slots), a number, a data text or pair, a byte string and a real, each
// given one, two or three values, directly, through a local, through a
// function's parameter and as the value of a call, printed and probed.
std::string shape_heads(Random& rnd) {
    static const char* const DATA[] = {"(cray 3)", "cray", "(cray/1/2)", "5", "05", "001", "0", "[ab]", "[]",
                                       "([a]+[b])", "(init [ab])", "(init [])", "(real [1.5])", "(real 0)"};
    static const char* const VALUES[] = {"2", "0", "01", "K", "H", "V", "(x\\y\\J x y)", "Z", "G", "[c]", "(B I)",
                                         "(plus 1)", "3000000000"};
    std::vector<std::string> shows;
    for (int i = 2 + rnd.below(4); i > 0; i--) {
        std::string d = rnd.pick(DATA), applied;
        for (int k = 1 + rnd.below(3); k > 0; k--) applied += std::string(" ") + rnd.pick(VALUES);
        switch (rnd.below(4)) {
        case 0: shows.push_back(d + applied); break;
        case 1: shows.push_back("h{" + d + "}h" + applied); break;
        case 2: shows.push_back("ap " + d + applied); break;
        default: shows.push_back("(mk " + num(rnd.below(4)) + ")" + applied); break;
        }
    }
    return main_printing(shows, "0", &rnd) + ",\nap\\f\\f,\nmk\\n\\n<1?(cray 2)?(n<2?[xy]?(n<3?(init [z])?7))";
}

// Builtins of every family called by code with arguments of every kind,
// the wrong ones among them (each answers Z or its host failure), and host
// calls that fail: a file that is not there, a number that is not one, a
// null stream. What each answers is printed, with errno after it.
std::string shape_kinds(Random& rnd) {
    struct Call {
        const char* name;
        int arity;
    };
    static const Call CALLS[] = {
        {"plus", 2}, {"dash", 2}, {"mult", 2}, {"over", 2}, {"cent", 2}, {"less", 2}, {"same", 2}, {"look", 2},
        {"trim", 3}, {"cork", 3}, {"rank", 1}, {"init", 1}, {"lisp", 1}, {"type", 1}, {"cape", 1}, {"rech", 2},
        {"recl", 3}, {"relh", 2}, {"rell", 3}, {"strlen", 1}, {"strchr", 2}, {"strtol", 3}, {"atoi", 1},
        {"abs", 1}, {"toupper", 1}, {"isdigit", 1}, {"sqrt", 1}, {"floor", 1}, {"htons", 1}, {"fgetc", 1},
        {"fclose", 1}, {"ftell", 1}, {"strcmp", 2}, {"memchr", 3}, {"real", 1}, {"lots", 1},
    };
    static const char* const VALUES[] = {
        "0", "7", "01", "03000000000", "123456789012345678901", "001", "K", "H", "Z", "I", "[ab]", "[]",
        "(init [xy])", "(init [])", "(cray 2)", "(cray/1/2)", "(real 2)", "(real [1.5])", "(x\\x)", "(plus 1)",
        "(J 1 K)", "(V 1 2)", "(fopen (init [no such file]) (init [r]))", "(strtol (init [junk]) 0 10)",
    };
    std::vector<std::string> shows;
    for (int i = 3 + rnd.below(4); i > 0; i--) {
        const Call& c = CALLS[rnd.below(int(std::size(CALLS)))];
        std::string call = c.name;
        for (int k = 0; k < c.arity; ++k) call += std::string(" ") + rnd.pick(VALUES);
        // Directly, through a local holding the name, or partly applied.
        std::string show;
        switch (rnd.below(3)) {
        case 0: show = call; break;
        case 1: show = "f{" + std::string(c.name) + "}f" + call.substr(call.find(' ')); break;
        default: show = "ap (" + call + ")"; break;
        }
        // An address found inside a text is the engine's own: only whether
        // there is one is shown.
        bool finds = std::string(c.name) == "strchr" || std::string(c.name) == "memchr";
        shows.push_back(finds ? "less 0 (" + show + ")" : show);
        shows.push_back("errno");
    }
    return main_printing(shows, "0") + ",\nap\\x\\x";
}

// Addresses inside a text: the string searches' answers written through
// (refl) into a text that a let, a constant and the program text share,
// and every holder read after; their offsets one from another; and the end
// addresses the number parsers write, as offsets from the text's start,
// with the text held until the end (an address outlives the program's hold
// on its text only by the program's fault).
std::string shape_addresses(Random& rnd) {
    static const char* const TEXTS[] = {"(init [abcabc])", "[abcabc]", "((init [abc])+(init [abc]))"};
    static const char* const SEARCHES[] = {"strchr $H 98", "strrchr $H 98", "strstr $H (init [bc])",
                                           "strpbrk $H (init [cb])", "strchr $H 122", "strstr $H (init [ca])"};
    static const char* const NUMBERS[] = {"[12 0x1f -7 x]", "[  +42abc]", "[0777 9]", "[-9223372036854775809 1]",
                                          "[2.5e1 .5 nan]", "[]"};
    std::string text = rnd.pick(TEXTS);
    bool constant = rnd.chance(50);
    std::string holder = constant ? "held" : "v";
    std::string body = constant ? "v{held}" : "v{" + text + "}";
    std::string reads = "seen{puts(lisp v)}seen{puts(lisp held)}seen{puts(lisp (lit 0))}seen{puts(lisp " + text + ")}";
    for (int i = 1 + rnd.below(3); i > 0; i--) {
        std::string p = std::string("p") + char('a' + i);
        body += p + "{" + fill_in(rnd.pick(SEARCHES), holder, "") + "}";
        body += "seen{(" + p + "=0)?0?(refl (" + p + "+" + num(rnd.below(2)) + ") " + num(65 + rnd.below(26)) + ")}";
        body += "seen{puts(lisp (" + p + "=0?0?(" + p + "-(strstr " + holder + " " + holder + "))))}";
    }
    std::string parse = "t{init " + std::string(rnd.pick(NUMBERS)) + "}c{malloc 8}s{strstr t t}";
    static const char* const PARSERS[] = {"strtol $H c 10", "strtol $H c 0", "strtoul $H c 16", "strtod $H c"};
    for (int i = 0, n = 1 + rnd.below(3); i < n; i++) {
        // From the start, or where the last one stopped.
        std::string from = i == 0 || rnd.chance(50) ? "t" : "(refk c)";
        parse += "seen{puts(lisp (n{" + fill_in(rnd.pick(PARSERS), from, "") + "}V n ((refk c)-s)))}";
    }
    parse += "seen{puts(lisp t)}seen{free c}";
    return "a\\" + body + reads + parse + "0,\nheld\\" + text + ",\nlit\\unused\\" + text;
}

// The piece, ignored as a comment, that asks run_diff to run a program also
// under its address-space limits.
const char* const UNDER_LIMITS = ",\n[run also under address-space limits]";

// The piece that tells run_diff a program names no builtin the guard keeps
// on the term machine and is all ordinary code: vorn must run it compiled,
// handing the term machine nothing.
const char* const HANDS_OFF_NOTHING = ",\n[hands off nothing]";

// A data text's own bytes written through the address strstr answers: its
// brackets (made a name's letter, a truth's, a NUL), its content and the
// NUL one past its end, the text held by a let, a constant, a literal of
// the program or a value made at run time; then the text read, its kind
// asked, and the text applied as a function.
std::string shape_brackets(Random& rnd) {
    static const char* const TEXTS[] = {"[uts]", "[oad]", "[K]", "[H]", "[I]", "[key=value]", "[]", "[a[b]c]"};
    static const char* const MAKERS[] = {"$H", "(zits (init $H))", "(I $H)", "held"};
    static const char* const BYTES[] = {"112", "108", "75", "72", "35", "0", "91", "93", "73"};
    static const char* const ARGS[] = {"(init [hi])", "5", "[x]", "K", "(x\\x)", "H", "0"};
    std::string text = rnd.pick(TEXTS);
    int length = int(std::string(text).size());
    std::string body = "t{" + fill_in(rnd.pick(MAKERS), text, "") + "}p{strstr t t}";
    for (int i = 1 + rnd.below(3); i > 0; i--) {
        int at = 0;
        switch (rnd.below(4)) {
        case 0: at = 0; break;
        case 1: at = length - 1; break;
        case 2: at = length; break;
        default: at = length > 2 ? 1 + rnd.below(length - 2) : 0; break;
        }
        std::string byte = at == length ? "0" : rnd.pick(BYTES);
        body += "seen{refl (p+" + num(at) + ") " + byte + "}";
    }
    body += "seen{puts(lisp t)}seen{puts(lisp (type t))}seen{puts(lisp held)}";
    for (int i = 1 + rnd.below(2); i > 0; i--) {
        std::string arg = rnd.pick(ARGS);
        switch (rnd.below(3)) {
        case 0: body += "seen{puts(lisp (t " + arg + "))}"; break;
        case 1: body += "seen{puts(lisp (ap t " + arg + "))}"; break;
        default: body += "seen{puts(lisp (t " + arg + " " + rnd.pick(ARGS) + "))}"; break;
        }
    }
    return "a\\" + body + "0,\nheld\\" + text + ",\nap\\f\\x\\f x";
}

// Recursions through a truth a function of the program returns: applied at
// once to two arms, one of which recurses (the truth's spellings: applied,
// c?a?b, held by a let, through & | and !), the truth found by walking a
// list with L or a pattern, a tree with & over its two halves, by & and |
// over a text's digits, or by a recursion on a number; each recursion as
// deep as its data, the data changing with the step. The whole runs as
// code: run_diff counts what it hands to the term machine.
std::string shape_truths(Random& rnd) {
    static const char* const TESTS[] = {"ok (mk (i%13))", "okp (mk (i%9))", "all (lisp (i*37)) 0",
                                        "all (lisp (i*37+05)) 0", "even (i%11)", "ok (mk (i%5))",
                                        "bal (tree (i%6))"};
    // $H the arm for K, $T the arm for H.
    static const char* const CHOICES[] = {"($C) ($H) ($T)",    "$C?($H)?($T)",      "($C)?($H)?($T)",
                                          "q{$C}q ($H) ($T)",  "(($C)&K) ($H) ($T)", "(($C)|H) ($H) ($T)",
                                          "(!($C)) ($T) ($H)"};
    auto choice = [&](const std::string& c, const std::string& a, const std::string& b) {
        std::string spelled = fill_in(rnd.pick(CHOICES), a, b);
        size_t at = spelled.find("$C");
        spelled.replace(at, 2, c);
        return spelled;
    };
    std::string test = rnd.pick(TESTS);
    std::vector<std::string> shows;
    std::string defs;
    // Both arms recurse, in tail position.
    defs += "loop\\i\\acc\\(i=size) acc (" + choice(test, "loop (i+1) (acc+1)", "loop (i+1) acc") + "),\n";
    shows.push_back("loop 0 0");
    // One arm recurses, under an addition.
    defs += "sum\\i\\(i=size) 0 (" + choice(rnd.pick(TESTS), "1+(sum (i+1))", "sum (i+1)") + "),\n";
    shows.push_back("sum 0");
    // The list the truth walks grows with the recursion, to a depth of its own.
    std::string depth = num(5 + rnd.below(20));
    defs += "down\\row\\l\\acc\\(row=" + depth + ") acc (" +
            choice(rnd.chance(50) ? "ok l" : "okp l", "down (row+1) (J row l) (acc+row)", "0") + "),\n";
    shows.push_back("down 0 K 0");
    // A parser's check over the digits of each number of a count.
    defs += "prices\\i\\acc\\(i=size) acc (prices (i+1) (" +
            choice("all (lisp (i*" + num(1 + rnd.below(999)) + ")) 0", "acc+1", "acc") + ")),\n";
    shows.push_back("prices 0 0");
    defs += "ok\\l\\L l?K?(ok (R l)),\n";
    defs += "okp\\l\\L l?K?(h t{l K}(h<0)?H?(okp t)),\n";
    defs += "all\\s\\i\\(i=rank s)|((isdigit(look s i))&(all s (i+1))),\n";
    defs += "even\\n\\(n=0)|(!(even (n-1))),\n";
    defs += "mk\\n\\(n<1)?K?(J (n-5) (mk (n-1))),\n";
    // A tree walked by a truth that recurses twice, through &.
    defs += "bal\\t\\L t?K?(h r{t K}((bal h) & (bal r))),\n";
    defs += "tree\\n\\(n<1)?K?(J (tree (n-1)) (tree (n-1)))";
    return main_printing(shows, "0") + ",\n" + defs + HANDS_OFF_NOTHING + ",\nsize\\" + num(20 + rnd.below(41));
}



// Loops that choose on what a holder gives applied to K or H (a pair's
// field, a lambda's answer, a partial application's, a composition's, a
// pair of pairs taken apart twice), spelled every way, with a call of the
// loop on both sides (tail calls, or one under an addition), in functions
// of two to five parameters: where the holder might be a truth, one side
// is a call given more than the function binds, which must compile once
// beside the loop. The whole runs as code: run_diff counts what it hands
// to the term machine.
std::string shape_fields(Random& rnd) {
    struct Holder {
        const char* value;
        const char* tests[4];  // $P the holder's parameter; each gives a truth
    };
    static const Holder HOLDERS[] = {
        {"(V K H)", {"$P K", "$P H", "fst $P", "!($P H)"}},
        {"(V H K)", {"$P K", "$P H", "snd $P", "($P K)|(n>3)"}},
        {"(V (1<2) 0)", {"$P K", "fst $P", "($P K)&(n>1)", "c{$P K}c"}},
        {"(x\\x)", {"$P K", "$P H", "!($P K)", "($P H)|(n<2)"}},
        {"(x\\y{x}y)", {"$P K", "$P H", "c{$P H}c", "fst $P"}},
        {"(x\\H)", {"$P K", "$P H", "!($P K)", "snd $P"}},
        {"(C K H)", {"$P K", "$P H", "fst $P", "($P K)&(n#2)"}},
        {"(pick 1)", {"$P K", "$P H", "!($P K)", "snd $P"}},
        {"(B I (V H K))", {"$P K", "$P H", "fst $P", "($P K)|(n=1)"}},
        {"(V (V K H) (V H K))", {"$P K K", "$P H K", "$P K H", "fst (fst $P)"}},
    };
    // The parameters past p and n, and what each side's call gives them.
    static const char* const LETTERS[] = {"acc", "z", "w"};
    std::string defs = "fst\\p\\p K,\nsnd\\p\\p H,\npick\\m\\c\\(m=1)?c?(!c)";
    std::vector<std::string> shows;
    for (int f = 1 + rnd.below(3); f > 0; f--) {
        std::string name = "rd" + std::string(1, char('a' + shows.size()));
        const Holder& holder = HOLDERS[rnd.below(int(std::size(HOLDERS)))];
        int extra = rnd.below(4);  // parameters past p and n
        std::string params = "p\\n\\", args_k, args_h, sum = "n";
        for (int i = 0; i < extra; i++) {
            std::string x = LETTERS[i];
            params += x + "\\";
            args_k += " (" + x + "+1)";
            args_h += i == 0 ? " " + x : " (" + x + "+" + num(1 + i) + ")";
            sum += "+" + x;
        }
        std::string test = "(" + std::string(holder.tests[rnd.below(4)]) + ")";
        for (size_t at = test.find("$P"); at != std::string::npos; at = test.find("$P")) test.replace(at, 2, "p");
        std::string k_side = "(" + name + " p (n+1)" + args_k + ")";
        std::string h_side = "(" + name + " p (n+1)" + args_h + ")";
        if (rnd.chance(25)) k_side = "(1+" + k_side + ")";
        else if (rnd.chance(25)) h_side = "(" + h_side + "*1)";
        defs += ",\n" + name + "\\" + params + "(n=size)?(" + sum + ")?" + spell_choice(rnd, test, k_side, h_side);
        std::string call = name + " " + holder.value + " 0";
        for (int i = 0; i < extra; i++) call += " " + num(rnd.below(5));
        shows.push_back(call);
    }
    return main_printing(shows, "0") + ",\n" + defs + HANDS_OFF_NOTHING + ",\nsize\\" + num(20 + rnd.below(41));
}

// Checks of texts by truth functions over | and & chains of tests (a
// position, a byte, a character class, a helper's truth) that recurse along
// the text, whose truth chooses between recursions that are no tail calls
// (the number read back from the text digit by digit, a sum of its bytes)
// or is applied at once to two of them: the check's code and the
// recursions beside it must compile once, however the chain and the
// recursion nest. The whole runs as code.
std::string shape_chains(Random& rnd) {
    static const char* const TESTS[] = {
        "(i=1)", "(i=3)", "(isdigit(look s i))", "((look s i)=45)", "(isalpha(look s i))", "(digit (look s i))",
        "(odd i)", "(!(isspace(look s i)))", "((look s i)<58)", "(isalnum(look s i))",
    };
    // The check, $C its chain: the chain chooses the recursion, takes it
    // under &, or takes it under & under | beside another test.
    static const char* const CHECKS[] = {
        "(i<rank s)?(($C)?(check s (i+1))?H)?K",
        "(i=rank s)|(($C)&(check s (i+1)))",
        "(i=rank s)|(((($C)&(check s (i+1)))|(i>40)))",
        "(i<rank s)?(($C)&(check s (i+1)))?K",
    };
    // What the check's truth chooses between.
    static const char* const USES[] = {
        "(check s 0)?(num s 0 (rank s))?0",
        "(check s 0)?((num s 0 (rank s))%1000)?(sum s 0)",
        "(check s 0) (num s 0 (rank s)) (sum s 0)",
        "c{check s 0}c (sum s 0) 1",
        "(check s 0)?((num s 0 1)*100+(sum s 0))?(num s 0 (rank s))",
    };
    static const char* const TEXTS[] = {"(lisp (i*37))", "((lisp i)+[-]+(lisp (i*7)))", "((lisp (i%10))+[ab])",
                                        "(lisp (i*i*1001))"};
    std::string chain = rnd.pick(TESTS);
    for (int i = 1 + rnd.below(3); i > 0; i--)
        chain = "(" + chain + ")" + (rnd.chance(50) ? "|" : "&") + rnd.pick(TESTS);
    std::string check = rnd.pick(CHECKS);
    check.replace(check.find("$C"), 2, chain);
    std::string defs = "go\\i\\acc\\(i=size)?acc?(go (i+1) (acc+(use " + std::string(rnd.pick(TEXTS)) + "))),\n";
    defs += "use\\s\\" + std::string(rnd.pick(USES)) + ",\n";
    defs += "check\\s\\i\\" + check + ",\n";
    defs += "num\\s\\i\\j\\(i<j)?(d{look s (j-1)}(digit d)?((num s i (j-1))*10+d-48)?(num s i (j-1)))?0,\n";
    defs += "sum\\s\\i\\(i=rank s)?0?((look s i)+(sum s (i+1))),\n";
    defs += "digit\\c\\(c>47)&(c<58),\nodd\\n\\(n%2)=1";
    return main_printing({"go 0 0", "use (init [2024-02-29])", "use [12a4]"}, "0") + ",\n" + defs +
           HANDS_OFF_NOTHING + ",\nsize\\" + num(20 + rnd.below(41));
}

// Choices on tests of | and & in every nesting: | chains of & groups, &
// chains of | groups, groups nested on either side, with comparisons, sign
// tests, ! and a truth function's answer among their parts, chosen on in
// tail position, inside an argument of the loop's call, inside an arm of
// another such choice, held by a let or returned by a truth function, in
// loops of size steps. Each test's code grows as its text does, never as
// the paths through it: run_diff holds the program to a few instructions a
// byte of its text ("[code linear in its text]"). Nothing is handed off.
std::string shape_tests(Random& rnd) {
    static const char* const LEAVES[] = {
        "(i%3=0)", "(i%5<2)", "(i<_)",       "(acc#_)",           "(i%7=_)",
        "(odd i)", "(!(i%4=_))", "($(i-_))", "((i%6)<(acc%_))", "(isdigit (48+i%12))",
    };
    auto leaf = [&]() {  // _ a number from 1 to 9
        std::string t = rnd.pick(LEAVES);
        for (size_t at = t.find('_'); at != std::string::npos; at = t.find('_')) t.replace(at, 1, num(1 + rnd.below(9)));
        return t;
    };
    // A group: a leaf, or two groups joined, to a depth.
    auto group = [&](auto& self, int depth) -> std::string {
        if (depth == 0 || rnd.chance(30)) return leaf();
        return "(" + self(self, depth - 1) + (rnd.chance(50) ? "|" : "&") + self(self, depth - 1) + ")";
    };
    // A chain of groups, each joined to the next by the other connective
    // than the one inside it most often; nested to the right as written,
    // or to the left where the groups are few.
    auto test = [&]() {
        int groups = 3 + rnd.below(14), depth = 1 + rnd.below(3);
        bool left = groups < 7 && rnd.chance(30);
        std::string op = rnd.chance(50) ? "|" : "&", t = group(group, depth);
        for (int k = 1; k < groups; k++) {
            std::string g = group(group, depth);
            t = left ? "(" + t + ")" + op + g : t + op + g;
        }
        return t;
    };
    // $T and $U tests; $N the loop's name.
    static const char* const LOOPS[] = {
        "(i=size)?acc?(($T)?($N (i+1) (acc+1))?($N (i+1) acc))",
        "(i=size)?acc?($N (i+1) (acc+(($T)?1?2)))",
        "(i=size)?acc?(($T)?(($U)?($N (i+1) (acc+1))?($N (i+1) (acc+2)))?($N (i+1) acc))",
        "(i=size)?acc?(t{$T}t ($N (i+1) (acc+1)) ($N (i+1) acc))",
        "(i=size)?acc?((ok$N i acc) ($N (i+1) (acc+3)) ($N (i+1) (acc+1)))",
        "(i=size)?acc?($N (i+1) (acc+(($T)?1?0)+(($U)?2?0)))",
        "(i=size)?acc?(1+($N (i+1) (($T)?(acc+1)?acc)))%1000",
    };
    std::vector<std::string> shows;
    std::string defs = "odd\\n\\(n%2)=1";
    for (int f = 1 + rnd.below(3); f > 0; f--) {
        std::string name = "lp" + std::string(1, char('a' + shows.size()));
        std::string body = rnd.pick(LOOPS);
        for (size_t at = body.find("$N"); at != std::string::npos; at = body.find("$N")) body.replace(at, 2, name);
        for (const char* hole : {"$T", "$U"})
            if (size_t at = body.find(hole); at != std::string::npos) body.replace(at, 2, test());
        if (body.find("ok" + name) != std::string::npos) defs += ",\nok" + name + "\\i\\acc\\" + test();
        defs += ",\n" + name + "\\i\\acc\\" + body;
        shows.push_back(name + " 0 0");
    }
    return main_printing(shows, "0") + ",\n" + defs + HANDS_OFF_NOTHING + ",\n[code linear in its text],\nsize\\" +
           num(20 + rnd.below(41));
}

// The first programs of every seed: small programs on which the engines once
// differed, each written around one fault.
const char* const PINNED[] = {
    // Binders that hide a local: the printed closure, one passed to map, one
    // held by a let and never applied, one applied with two binders.
    "a\\b{2}c{3}x{puts(lisp(b\\b+c))}0",
    "a\\go 1 10,\ngo\\x\\n\\sm (mp (x\\x+n) (J x (J 2 K))),\nmp\\f\\l\\l K (h\\t\\J (f h) (mp f t)),\n"
    "sm\\l\\l 0 (h\\t\\h+(sm t))",
    "a\\ff 1 2,\nff\\x\\y\\z{(x\\w{puts [boom]}y)}0",
    "a\\x{puts(lisp(go 2 3))}x{puts(lisp(ff 1 2))}0,\ngo\\b\\c\\(b\\c\\b+c) 7,\nff\\x\\y\\z{(y\\x+y)}z 5",
    // Over-application: the effect inside the pair shows only when a let
    // reads the pair whole.
    "a\\x{puts(lisp(side 1 5 H))}y{side 1}y 5 H,\nside\\x\\V (puts [side])",
    // A line mark hides leak from the engine guard; refk reads a count.
    "a\\x{puts(lisp((refk cz)%1048576))}use ca,\ncz\\`(leak ca),\nca\\[hello],\n"
    "use\\l\\x{puts(lisp((refk cz)%1048576))}r{l}x{puts(lisp((refk cz)%1048576))}rank l",
    // errno before anything has failed.
    "a\\x{puts(lisp errno)}0,\n[run also under address-space limits]",
    // Lambda values holding a let of a literal whose letter is unread.
    "a\\x{puts(lisp(ap (x\\d{0}x) 5))}x{puts(lisp(ap (x\\x{0}x) 5))}x{puts(lisp(f{c\\d{5}46}f 1))}0,\n"
    "ap\\f\\x\\f x",
    // A closure over a local, applied at its last use (read once freed).
    "a\\k{7}f{x\\x+k}f 5",
    // Under the sanitizers: a number a builtin made, read twice from a let
    // and passed on (leaked); a let of K under a ? that is a lambda (a
    // leaf of the text leaked); a parameter read after a call that walks a
    // list with it (a cell helper partly applied, or a lambda).
    "a\\x{puts(lisp(sw (c{4/2}c+c)))}0,\nsw\\y\\V y 1",
    "a\\x{puts(lisp((d{K}d=d)?1?2))}0,\n[?]\\x\\x",
    "a\\x{puts(lisp(funa 0))}0,\nfuna\\b\\(each (J 0 K) b) b 0,\ncc\\v\\h\\l\\J 0 0,\neach\\l\\v\\l K (cc v)",
    "a\\go 5,\ngo\\e\\(L (each (J 0 K) e))?7?e,\neach\\l\\v\\l K (hd\\tl\\J 0 (each tl v))",
    // = and # on a constant whose value is a partial application.
    "a\\x{puts(lisp(inc=inc))}x{puts(lisp((plus 1)=pl))}x{puts(lisp(pl#pl))}0,\ninc\\mk 1,\nmk\\x\\y\\x+y,\n"
    "pl\\plus 1",
    // L tests nested in the list's place past what one unfolding takes (the
    // compiler unfolded them again and again).
    "a\\ff K,\nff\\x\\L (L (L (L (L x 1 2) 3 4) 5 6) 7 8) 9 10",
    // What a contraction of the text gives back was read as written: a
    // lambda became the prelude's \ applied to a local's value and its body
    // run at once; a closed value was built anew, so same told it apart.
    "a\\x{5}y{puts(lisp (I (x\\x+1)))}y{I (x\\z{puts [boom]}x)}I (x\\x)",
    "a\\go 4,\ngo\\x\\f{pr K}f x,\npr\\V (x\\x+1) 0",
    "a\\x{puts(lisp (same (I (plus 2)) (I (plus 2))))}x{puts(lisp (same (pr K) (pr K)))}"
    "x{puts(lisp (same (K (V 1 2) 0) (V 1 2)))}0,\npr\\V (plus 1) 0",
    // A recursion applying a function held in a local, over-applied: code
    // was compiled at every step and kept (its costs are compared).
    "a\\upto (p\\p<size) 0 7,\nupto\\c\\x\\(c x) (upto c (x+1)) I,\nsize\\2000",
    // A structure a contraction builds (F, a pair a choice's arm takes
    // after it, I held by a let and applied) was made once when the code
    // was compiled, so two calls gave one node.
    "a\\x{puts(lisp (same (sw 0) (sw 0)))}x{puts(lisp (diff (sw 0) (sw 0)))}0,\nsw\\x\\y{x}F 1 2",
    "a\\x{puts(lisp (same (cmp 0) (cmp 0)))}x{puts(lisp (same (idk I) (idk I)))}0,\n"
    "cmp\\n\\(n<1) (V 1) (V 3) 2,\nidk\\k\\y{k}k (V 1) 2",
    // A lambda in a function, its body reading a parameter: the machine
    // hands back at every call the node the parameter's substitution made;
    // the code built a new one.
    "a\\go 3,\ngo\\n\\f{u\\V n 0}g{u\\x\\x+n}x{puts(lisp (same (f 0) (f 0)))}x{puts(lisp (same (g 0) (g 0)))}0",
    // A chain of partial applications built a level a step: a block was
    // compiled for every level (its costs are compared).
    "a\\(chain size I) 0 % 256,\nchain\\n\\f\\(n=0) f (chain (n-1) (B inc f)),\ninc\\x\\x+1,\nsize\\1000",
};

// Long integers made by chains of arithmetic, whose digits are written only
// when something reads them: held by lets and by the frames of a recursion
// past the number the run keeps unwritten, some dropped unread, and read
// every way at random points (printed, measured, by position, compared in a
// value and in a branch, copied to memory, written over in place).
std::string shape_digits(Random& rnd) {
    static const char* const MAKERS[] = {"$H*$T",   "$H+$T",       "$H-$T",      "$T-$H",         "$H/7",
                                         "$H%$T",   "$H*$H",       "(0-$H)",     "$H/(10^9)",     "$H%10",
                                         "$H*1000", "(grow 3 $H)", "(grow 11 $H)", "$H/($T+1)"};
    static const char* const READS[] = {"puts(lisp $H)",
                                        "puts(lisp (rank $H))",
                                        "puts(lisp (look (lisp $H) 2))",
                                        "puts(lisp ($H=$T))",
                                        "puts(lisp ($H<$T))",
                                        "puts(lisp ($H=0))",
                                        "puts(zero $H)",
                                        "puts(apart $H $T)",
                                        "$H*$T",
                                        "b{malloc ((rank $H)+8)}x{copy $H b}x{puts(post b (rank $H))}free b",
                                        "puts(lisp (w{($H*$H)+(10^40)}x{redl w 1 58}w+0))"};
    auto name = [](int i) { return std::string(1, "cdefghjk"[i]); };  // the values' letters
    int n = 3 + rnd.below(4);
    std::string body = "c{(10^" + num(18 + rnd.below(60)) + ")+" + num(rnd.below(1000)) + "}d{0-(10^" +
                       num(20 + rnd.below(40)) + ")-" + num(rnd.below(99)) + "}";
    for (int i = 2; i < n; i++) {
        body += name(i) + "{" + fill_in(rnd.pick(MAKERS), name(rnd.below(i)), name(rnd.below(i))) + "}";
        for (int r = rnd.below(3); r > 0; r--)
            body += "x{" + fill_in(rnd.pick(READS), name(rnd.below(i + 1)), name(rnd.below(i + 1))) + "}";
    }
    body += "x{deep " + num(6 + rnd.below(8)) + " " + name(rnd.below(n)) + "}";
    for (int i = 0; i < n; i++) body += "x{puts(lisp " + name(i) + ")}";
    return "a\\" + body + "0,\n" +
           "grow\\i\\v\\i=0?v?grow (i-1) (v*7+i),\n"
           "deep\\i\\v\\i=0?0?(y{v*3}r{deep (i-1) y}x{puts(lisp (y%1000))}r),\n"
           "zero\\v\\v=0?[zero]?[not zero],\n"
           "apart\\u\\v\\u#v?[apart]?[alike]";
}

// The piece that tells run_diff a program's recursion goes as deep as its
// size: set past the bound, it must end there alike on both engines.
const char* const PAST_THE_BOUND = ",\n[runs past the bound]";

// Recursions as deep as size of every shape that meets the bound on the
// run's stacks when it never ends: frames that wait (keeping a local for
// the step after the call, or none, or three to an array's cork, or under
// a sum of every parameter, a frame of the term machine's for each), cells
// made ahead of the calls that give their tails (by one function or two),
// and the two alternating (a cell made ahead, then a frame that waits for
// the next cell's head), each carrying one to seven parameters turned round
// at every call. The values are printed; run_diff compares the engines'
// peaks as the size grows, and their ends and peaks past the bound.
std::string shape_bound(Random& rnd) {
    static const int ARITIES[] = {1, 2, 4, 7};
    static const char* const EXTRA[] = {"p", "q", "r", "s", "t", "u"};
    int arity = ARITIES[rnd.below(4)];
    std::string params = "n", turned, first, sum = "n";
    for (int i = 1; i < arity; i++) {
        params += std::string("\\") + EXTRA[i - 1];
        turned += std::string(" ") + EXTRA[i % (arity - 1)];
        first += " " + num(1 + rnd.below(9));
        sum += std::string("+") + EXTRA[i - 1];
    }
    std::string head = rnd.chance(50) ? "n" : "(" + sum + ")";
    std::string next = "(n+1)" + turned;
    std::string defs, show;
    switch (rnd.below(7)) {
    case 0:
        defs = "ff\\" + params + "\\(n=size)?0?(1+(ff " + next + "))";
        show = "(ff 0" + first + ")%251";
        break;
    case 1:
        defs = "ff\\" + params + "\\(n=size)?0?((" + head + "%7)+(ff " + next + "))";
        show = "(ff 0" + first + ")%251";
        break;
    case 2:
        defs = "ff\\v\\" + params + "\\(n=size)?v?(cork (ff v " + next + ") 0 " + head + ")";
        show = "(look (ff (cray 2) 0" + first + ") 0)%251";
        break;
    case 3:
        defs = "ff\\" + params + "\\(n=size)?K?(J " + head + " (ff " + next + "))";
        show = "(cnt (ff 0" + first + ") 0)%251";
        break;
    case 4:
        defs = "ff\\" + params + "\\(n>size)?K?(J " + head + " (gg " + next + ")),\n" + "gg\\" + params +
               "\\(n>size)?K?(J (" + head + "*2) (ff " + next + "))";
        show = "(cnt (ff 0" + first + ") 0)%251";
        break;
    case 6:
        defs = "ff\\" + params + "\\(n=size)?0?((ff " + next + ")+" + sum + ")";
        show = "(ff 0" + first + ")%251";
        break;
    default:
        defs = "ff\\" + params + "\\(n>size)?K?(J " + head + " (gg " + next + ")),\n" + "gg\\" + params +
               "\\1+(hd (ff " + next + "))";
        show = "((ff 0" + first + ") 0 (h\\t\\h+t))%251";
        break;
    }
    return main_printing({show}, "0") + ",\n" + defs +
           ",\ncnt\\l\\k\\l k (h\\t\\cnt t (k+1)),\nhd\\l\\l 0 (h\\t\\h)" + PAST_THE_BOUND + ",\nsize\\" +
           num(1000 + rnd.below(2001));
}

std::string shape_errno_limited(Random& rnd) { return shape_errno(rnd) + UNDER_LIMITS; }
std::string shape_deep_limited(Random& rnd) { return shape_deep(rnd) + UNDER_LIMITS; }

// The kinds of program, each with its name and its share of the programs
// (out of the shares of all).
struct Shape {
    const char* name;
    std::string (*make)(Random&);
    int share;
};

const Shape SHAPES[] = {
    {"typed", typed_program, 17},       {"shadow", shape_shadow, 4},
    {"closure", shape_closure, 2},      {"lazy", shape_lazy, 2},
    {"marks", shape_marks, 2},          {"errno", shape_errno_limited, 2},
    {"deep", shape_deep_limited, 2},    {"choice", shape_choice, 2},
    {"lambdas", shape_lambdas, 2},      {"identity", shape_identity, 2},
    {"contractions", shape_contractions, 2}, {"cost", shape_cost, 4},
    {"combinators", shape_combinators, 4},   {"chain", shape_chain, 2},
    {"holders", shape_holders, 4},      {"grow", shape_grow, 2},
    {"writes", shape_writes, 3},        {"addresses", shape_addresses, 2},
    {"heads", shape_heads, 2},          {"kinds", shape_kinds, 2},
    {"brackets", shape_brackets, 2},    {"truths", shape_truths, 2},
    {"digits", shape_digits, 2},       {"fields", shape_fields, 2},
    {"chains", shape_chains, 2},        {"bound", shape_bound, 2},
    {"tests", shape_tests, 2},
};

// The shares of all the shapes together.
int shape_shares() {
    int total = 0;
    for (const Shape& shape : SHAPES) total += shape.share;
    return total;
}

// Program index of the seed: a pinned one, else one of the shape named only
// (any shape when only is null).
std::string program(uint64_t seed, int index, const Shape* only) {
    if (!only && index < int(std::size(PINNED))) return std::string(PINNED[index]) + "\n";
    Random rnd{seed * 1000003u + uint64_t(index)};
    rnd.next();
    if (only) return only->make(rnd) + "\n";
    int at = rnd.below(shape_shares());
    for (const Shape& shape : SHAPES) {
        if (at < shape.share) return shape.make(rnd) + "\n";
        at -= shape.share;
    }
    return typed_program(rnd) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const Shape* only = nullptr;
    if (argc == 5) {
        for (const Shape& shape : SHAPES)
            if (std::string(argv[4]) == shape.name) only = &shape;
    }
    if ((argc != 4 && argc != 5) || (argc == 5 && !only)) {
        std::fprintf(stderr, "usage: vorn_gen SEED COUNT DIR [SHAPE]\nshapes:");
        for (const Shape& shape : SHAPES) std::fprintf(stderr, " %s", shape.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    int count = std::atoi(argv[2]);
    for (int i = 0; i < count; i++) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/g%05d.vorn", argv[3], i);
        FILE* f = std::fopen(path, "wb");
        if (!f) {
            std::perror(path);
            return 1;
        }
        std::string text = program(seed, i, only);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return 0;
}
