// Number parsing and absolute value builtins. Texts are parsed in the "C"
// locale; the integer parsers give the values of a 32-bit long, clamping at
// -2^31 and 2^31 - 1 with errno ERANGE. A null text (the integer 0) gives 0
// with errno EINVAL. An end address (0 for none) receives 8 bytes: the
// address of the first byte not parsed, the text's own when nothing was. A
// text or end address that names no memory (but 0: bridge_is_stray) gives
// 0 with errno EFAULT, nothing parsed.
#pragma once

#include "call.h"
#include "node.h"

// atof s: the double at the start of s (0.0 for none).
NodeRef builtin_atof(BuiltinCall&& args);
// atoi s (also atol): the integer at the start of s in base 10.
NodeRef builtin_atoi(BuiltinCall&& args);
// strtod s end: the double at the start of s.
NodeRef builtin_strtod(BuiltinCall&& args);
// strtol s end base: the integer at the start of s in the base (the low 32
// bits; 0 reads a 0x or 0 prefix); a base outside 0 and 2 .. 36 gives 0 with
// errno EINVAL.
NodeRef builtin_strtol(BuiltinCall&& args);
// strtoul s end base: as strtol, the result shown as unsigned 64 bits
// ("-1" gives 18446744073709551615).
NodeRef builtin_strtoul(BuiltinCall&& args);
// abs v: |v| in 64-bit two's complement (the most negative value stays).
NodeRef builtin_abs(BuiltinCall&& args);
// labs v: |w| for w the low 32 bits as a signed int (-2^31 stays).
NodeRef builtin_labs(BuiltinCall&& args);
