// Block I/O, positioning and stream state builtins over host streams.
// Blocks go through the unlocked calls, as bytes and lines do (streams.cpp).
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bridge.h"
#include "memory.h"
#include "streams.h"

// True when the size * count bytes at buffer argument k can be asked of
// the host: the product does not overflow and the range is one a program
// may own (bridge_is_range, so never past the top of the user address
// space); else errno EINVAL.
static bool blockio_range_ok(const BridgeCall& call, int k, u64 size, u64 count) {
    u64 total;
    if (!__builtin_mul_overflow(size, count, &total) && bridge_is_range(call.word[k], total)) return true;
    errno = EINVAL;
    return false;
}

NodeRef builtin_fread(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "IIII")) return bridge_error();
    char* buffer = stream_text_arg(call, 0) ? bridge_pointer<char>(call, 0) : nullptr;
    FILE* stream = buffer ? stream_arg(call, 3) : nullptr;
    if (!stream || !blockio_range_ok(call, 0, call.word[1], call.word[2])) return bridge_unsigned(call, 0);
    size_t read = fread_unlocked(buffer, call.word[1], call.word[2], stream);
    if (read < call.word[2]) stream_read_failed(stream);
    return bridge_unsigned(call, read);
}

NodeRef builtin_fwrite(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "TNNI")) return bridge_error();
    const char* data = stream_text_arg(call, 0);
    FILE* stream = data ? stream_arg(call, 3) : nullptr;
    if (!stream || !blockio_range_ok(call, 0, call.word[1], call.word[2])) return bridge_signed(call, 0);
    if (!bridge_text_holds(call, 0, call.word[1] * call.word[2])) return bridge_signed(call, 0);
    size_t written = fwrite_unlocked(data, call.word[1], call.word[2], stream);
    if (written < call.word[2] && call.word[1] != 0) stream_write_failed(stream);  // size 0 writes nothing
    return bridge_signed(call, i64(written));
}

// fseeko, which first writes out what stream holds; output lost there is
// recorded (stream_write_failed).
static int blockio_seek(FILE* stream, off_t offset, int whence) {
    bool holding = stream_holds_output(stream);
    int result = fseeko(stream, offset, whence);
    if (result != 0 && holding) stream_write_failed(stream);
    return result;
}

NodeRef builtin_fseek(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "III")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    if (!stream) return bridge_signed(call, -1);
    return bridge_signed(call, blockio_seek(stream, off_t(bridge_int(call, 1)), bridge_int(call, 2)));
}

NodeRef builtin_ftell(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    if (!stream) return bridge_signed(call, -1);
    off_t position = ftello(stream);
    if (position > INT32_MAX) {  // the position is a 32-bit long to programs
        errno = EOVERFLOW;
        return bridge_signed(call, -1);
    }
    return bridge_signed(call, position);
}

NodeRef builtin_fgetpos(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    char* record = stream && stream_text_arg(call, 1) ? bridge_pointer<char>(call, 1) : nullptr;
    if (!record) return bridge_signed(call, -1);
    off_t position = ftello(stream);
    if (position < 0) return bridge_signed(call, -1);
    memory_store<8>(record, u64(position));
    return bridge_signed(call, 0);
}

NodeRef builtin_fsetpos(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    const char* record = stream ? stream_text_arg(call, 1) : nullptr;
    if (!record) return bridge_signed(call, -1);
    return bridge_signed(call, blockio_seek(stream, off_t(memory_load<8>(record)), SEEK_SET));
}

NodeRef builtin_rewind(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    if (FILE* stream = stream_arg(call, 0)) {
        // The host's rewind, but for a loss in its own write-out, which the
        // program cannot see and which stays recorded; a failure before it
        // is the program's, cleared first so that the indicator tells.
        stream_clear(stream);
        blockio_seek(stream, 0, SEEK_SET);
        std::clearerr(stream);
    }
    return bridge_unit();
}

NodeRef builtin_clearerr(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    if (FILE* stream = stream_arg(call, 0)) stream_clear(stream);
    return bridge_unit();
}

// feof and ferror: 1 when the stream's indicator is set, else 0.
static NodeRef blockio_indicator(BuiltinCall&& args, int (*indicator)(FILE*)) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    return bridge_signed(call, stream && indicator(stream) != 0 ? 1 : 0);
}

NodeRef builtin_feof(BuiltinCall&& args) { return blockio_indicator(std::move(args), std::feof); }

NodeRef builtin_ferror(BuiltinCall&& args) { return blockio_indicator(std::move(args), std::ferror); }

NodeRef builtin_fflush(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    if (bridge_stray_address(call, 0)) return bridge_signed(call, EOF);
    if (FILE* stream = bridge_pointer<FILE>(call, 0)) return bridge_signed(call, stream_flush(stream));
    int kept = stream_flush_kept();
    int others = std::fflush(nullptr);  // 0: every stream, those the run does not keep too
    return bridge_signed(call, kept == 0 && others == 0 ? 0 : EOF);
}
