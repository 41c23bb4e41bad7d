// Host streams as arguments, the streams a run writes through (and the
// writes that failed on them), and the block I/O, positioning and state
// builtins over them. A stream is the integer address of a host FILE; a
// stream, text or buffer that names no memory is refused without a host
// call, with the builtin's failure result: errno EINVAL for the null stream
// or address (0), EFAULT for another integer that names no memory (below
// the lowest address the host maps, or at or above the top of the user
// address space, negative integers among them: bridge_required_pointer).
#pragma once

#include "call.h"

#include <cstdio>
#include <vector>

#include "bridge.h"

// The stream argument k, or null after setting errno (EINVAL for 0, EFAULT
// for another integer that names no memory): the host library would crash
// on such a stream where the bridge promises the host's failure result
// instead.
FILE* stream_arg(const BridgeCall& call, int k);

// The address argument k (a text or a buffer) as a C pointer, or null after
// setting errno as stream_arg does.
const char* stream_text_arg(const BridgeCall& call, int k);

// ---------------------------------------------------------------------------
// The streams a run writes through
// ---------------------------------------------------------------------------
// A write that fails loses its bytes at once, and the flush at the end finds
// nothing left to fail on; so the run keeps the streams it may write, each
// with the error of its first write that failed since the program last
// cleared the stream's error indicator, for the end to report
// (status_end_flushed). The indicator alone cannot say it: a failed read
// sets it too. Only the run's thread touches the list while the program
// runs, as it alone touches the streams.

// A stream kept, and errno of its first write that failed since the
// program last cleared the stream (0 while none has). A pipe whose reader
// has gone (EPIPE) loses nothing anyone still wants and never counts.
struct StreamKept {
    FILE* stream;
    int lost;
};

// The streams kept: standard output, standard error, then each stream the
// program opened (fopen, fdopen, tmpfile) in the order opened; a stream
// that fclose closes leaves the list.
const std::vector<StreamKept>& stream_kept();

// Keeps stream, which the program has just opened; a null stream is passed
// by. Answers stream. Memory that cannot be had for the list closes the
// stream and ends the process with the out-of-memory line.
FILE* stream_keep(FILE* stream);

// Lets stream go from the list (fclose is about to close it).
void stream_forget(FILE* stream);

// After a call that writes to stream answered failure: records errno as the
// stream's loss when the stream's error indicator says the host failed to
// write (not a refused argument), the stream is kept and none is recorded
// yet. Leaves errno alone.
void stream_write_failed(FILE* stream);

// clearerr stream, for the program: both indicators cleared, and the loss
// recorded for the stream forgotten, since the program has seen the failure
// and handled it.
void stream_clear(FILE* stream);

// After a read from stream answered failure or the end: a read that follows
// writes on an update stream writes those out first, and when that fails
// the stream is left writing; that is recorded as stream_write_failed does,
// a failure of the read itself is not.
void stream_read_failed(FILE* stream);

// True when stream holds bytes written but not yet given to its file.
bool stream_holds_output(FILE* stream);

// fflush stream, whose failure is recorded (stream_write_failed); 0, or EOF.
int stream_flush(FILE* stream);

// Writes out each kept stream that holds output, one by one, so that each
// failure is recorded against its own stream; 0, or EOF when one failed.
int stream_flush_kept();

// fread buf size count stream: reads up to count elements of size bytes
// into buf; the number of whole elements read, unsigned. 0 with errno
// EINVAL, nothing read, when size * count overflows or runs past the top of
// the user address space from buf (a negative size or count among them).
NodeRef builtin_fread(BuiltinCall&& args);
// fwrite data size count stream (size and count natural): writes count
// elements of size bytes from the text data; the number of whole elements
// written. 0 with errno EINVAL, nothing written, when size * count overflows,
// runs past the top of the user address space from data or past the bytes
// of a post or data text.
NodeRef builtin_fwrite(BuiltinCall&& args);
// fseek stream offset whence: moves to the low 32 bits of offset (signed)
// from the start (0), the position (1) or the end (2); 0, or -1.
NodeRef builtin_fseek(BuiltinCall&& args);
// ftell stream: the position; -1 on failure, and with errno EOVERFLOW for a
// position above 2^31 - 1.
NodeRef builtin_ftell(BuiltinCall&& args);
// fgetpos stream rec: stores the position as 8 bytes at rec; 0, or -1.
NodeRef builtin_fgetpos(BuiltinCall&& args);
// fsetpos stream rec: moves to the 8-byte position at rec (from the start),
// clearing end of file; 0, or -1.
NodeRef builtin_fsetpos(BuiltinCall&& args);
// rewind stream: to the start, both indicators cleared; "I". A loss
// recorded before is forgotten, as by clearerr; one in rewind's own write-out
// is kept, since the program cannot see it.
NodeRef builtin_rewind(BuiltinCall&& args);
// feof stream, ferror stream: 1 when the indicator is set, else 0.
NodeRef builtin_feof(BuiltinCall&& args);
NodeRef builtin_ferror(BuiltinCall&& args);
// clearerr stream: clears both indicators; "I".
NodeRef builtin_clearerr(BuiltinCall&& args);
// fflush stream: writes out the stream's buffer (every stream's for 0);
// 0, or -1 (with errno EFAULT for another integer that names no memory).
NodeRef builtin_fflush(BuiltinCall&& args);
