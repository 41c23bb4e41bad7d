// The builtin registry: the program-wide table `builtins` binding each of the
// 255 builtin names to its arity and its implementation.
#pragma once

#include "fail.h"  // FailBuiltinRunning, which marks a builtin while it runs
#include "node.h"
#include "tables.h"

// The number of builtins.
inline constexpr int BUILTIN_COUNT = 255;

// One row of the registry: a builtin's name, arity and implementation, and
// its quick way for compiled code where it has one.
struct BuiltinSpec {
    const char* name;
    u8 arity;
    BuiltinFn fn;
    BuiltinQuickFn quick = nullptr;
    bool reads_values = false;  // the arithmetic and the order: values alone
};

// The 255 rows, in the order the registry enters them.
extern const BuiltinSpec BUILTIN_SPECS[BUILTIN_COUNT];

// Before a builtin or its quick way runs: one that may read or write memory
// by address, where a program can reach a leaf's bytes without leaf_bytes,
// finds every text written.
inline void builtin_texts_settle(const BuiltinEntry& entry) {
    if (leaf_unwritten_table.count != 0 && !entry.reads_values) leaf_unwritten_settle_all();
}

// The program-wide table `builtins`, created on first use. Whenever it is
// found empty, all 255 rows are entered first; a table holding entries is
// returned unchanged. Never fails.
BuiltinTable& builtin_registry();

