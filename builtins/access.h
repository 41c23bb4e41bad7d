// The memory accessors over the bytes of terms, one template over family,
// width and direction: rec (the content of a data text, range-checked,
// integers), red (the text of any leaf after its first byte, numbers), rel
// (the payload of a post, range-checked, integers) and rem (the payload of
// a post, numbers). The letters h, i, j, k read 1, 2, 4, 8 bytes; l, m, n,
// o write them. The shared rules (byte order, range rule) are memory.h's;
// who holds a container written in place is bridge.h's.
#pragma once

#include "call.h"
#include "node.h"
#include "tables.h"

// rech z i ... reck z i: the bytes of data text z's content from offset i
// (negative from the end) as an unsigned integer; Z when z is not a data
// text, i not an integer or the bytes not all inside the content.
// recl z i v ... reco z i v: z with those bytes replaced by the low bytes
// of integer v, written into z when it is an unshared leaf, else into a new
// data leaf; Z, nothing written, for the read's refusals and when the
// written bytes would change the bracket balance of the bytes they replace.
NodeRef builtin_rech(BuiltinCall&& args);
NodeRef builtin_reci(BuiltinCall&& args);
NodeRef builtin_recj(BuiltinCall&& args);
NodeRef builtin_reck(BuiltinCall&& args);
NodeRef builtin_recl(BuiltinCall&& args);
NodeRef builtin_recm(BuiltinCall&& args);
NodeRef builtin_recn(BuiltinCall&& args);
NodeRef builtin_reco(BuiltinCall&& args);

// redh t o ... redk t o: the bytes at byte 1 + o of leaf t (o a number,
// taken as its absolute value) as an unsigned integer. redl t o v ... redo
// t o v: stores the low bytes of number v there and answers t itself, seen
// by every holder. Z, nothing written, for a pair, an offset or value that
// is not a number, bytes reaching past the leaf's text, and writes into a
// vector's slots or a post's length digits and ")".
NodeRef builtin_redh(BuiltinCall&& args);
NodeRef builtin_redi(BuiltinCall&& args);
NodeRef builtin_redj(BuiltinCall&& args);
NodeRef builtin_redk(BuiltinCall&& args);
NodeRef builtin_redl(BuiltinCall&& args);
NodeRef builtin_redm(BuiltinCall&& args);
NodeRef builtin_redn(BuiltinCall&& args);
NodeRef builtin_redo(BuiltinCall&& args);

// relh p o ... relk p o: the payload bytes of post p from offset o
// (negative from the end) as an unsigned integer; Z when p is not a post, o
// not an integer or the bytes not all inside the payload. rell p o v ...
// relo p o v: p with those bytes set to the low bytes of integer v, written
// into p when it is unshared, else into a new post of the same length.
NodeRef builtin_relh(BuiltinCall&& args);
NodeRef builtin_reli(BuiltinCall&& args);
NodeRef builtin_relj(BuiltinCall&& args);
NodeRef builtin_relk(BuiltinCall&& args);
NodeRef builtin_rell(BuiltinCall&& args);
NodeRef builtin_relm(BuiltinCall&& args);
NodeRef builtin_reln(BuiltinCall&& args);
NodeRef builtin_relo(BuiltinCall&& args);

// Whether fn is one of the checked writes recl ... reco, rell ... relo,
// which write into their container whenever nothing but the pair applying
// them holds it, however many hold that pair: a partial application kept
// and applied again, or a closure whose body applies one to a value it
// captured, sees each write.
bool access_writes_through_pair(BuiltinFn fn);

// remh p o ... remk p o: the payload bytes of post p at offset o (a
// number, taken as its absolute value) as an unsigned integer. reml p o v
// ... remo p o v: stores the low bytes of number v there and answers p
// itself, seen by every holder. Z, nothing written, when p is not a post, o
// or v not a number, or the bytes reach past the payload.
NodeRef builtin_remh(BuiltinCall&& args);
NodeRef builtin_remi(BuiltinCall&& args);
NodeRef builtin_remj(BuiltinCall&& args);
NodeRef builtin_remk(BuiltinCall&& args);
NodeRef builtin_reml(BuiltinCall&& args);
NodeRef builtin_remm(BuiltinCall&& args);
NodeRef builtin_remn(BuiltinCall&& args);
NodeRef builtin_remo(BuiltinCall&& args);
