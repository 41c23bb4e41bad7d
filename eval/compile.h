// The compiled evaluator: runs a program that the guard (guard.h) lets
// leave the term machine. Each global function is compiled once per run,
// when first called, into code for a stack machine whose values are small
// integers held unboxed or references to nodes, and whose frames live on a
// stack of its own (never the C stack). What the code does not know how to
// do exactly as the term machine would, it hands back to the term machine:
// it builds the term the machine would hold at that point and lets the
// machine reduce it (the fallback rule); an evaluation that the machine ends
// early (an abort) ends the run there with the machine's value.
#pragma once

#include "node.h"

// What a compiled run handed to the term machine: the number of terms it
// built for the machine to reduce (a whole main expression that could not
// be compiled counts one). The benchmarks' programs need none. blocks: the
// pieces of code it compiled (functions, closure sites and dispatch
// blocks), which the program text bounds, however long the run.
// The code a run compiles is bounded by its text: past CODE_PER_TEXT_NODE
// instructions a node of the definitions (and CODE_BASE more) nothing more
// is compiled, and new sites go to the term machine. bounded: the run
// reached that bound. code_limit, when not 0, is the bound in its place
// (for tests).
// by_design: the handoffs among them that the language's rules put on the
// machine: a choice on a value that is no truth (a comparison's Z, an
// empty-list test of something other than a list), a constant whose value
// needs itself, and a call of a closure that writes into a text it
// captured through the pair the machine's instantiation shares.
struct CompileCounts {
    u64 handoffs = 0;
    u64 by_design = 0;
    u64 blocks = 0;
    u64 code = 0;  // instructions of the code made
    bool bounded = false;
    bool guarded = false;  // the guard kept the whole run on the term machine
    u64 code_limit = 0;
};

inline constexpr u64 CODE_PER_TEXT_NODE = 16;
inline constexpr u64 CODE_BASE = 65536;

// The value of (main argument), as machine_evaluate gives it for the same
// term, for a run that the guard admits; counts, when given, add up what
// the run handed to the term machine. Releases nothing it was given.
NodeRef compile_evaluate_main(const NodeRef& main, const NodeRef& argument, CompileCounts* counts = nullptr);
