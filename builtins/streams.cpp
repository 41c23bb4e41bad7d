// Stream builtins: opening and closing host streams, and character and line
// I/O through them; and the list of the streams a run writes through, with
// the writes that failed on each. While a program runs, its run is the only
// thread that touches a stream, so bytes and lines go through the C
// library's unlocked calls, which skip its per-call lock and do the same
// otherwise.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bridge.h"
#include "fail.h"
#include "host.h"
#include "streams.h"

// The buffer size that setbuf gives a stream: programs supply 512 bytes.
static const size_t SETBUF_SIZE = 512;

FILE* stream_arg(const BridgeCall& call, int k) { return bridge_required_pointer<FILE>(call, k); }

const char* stream_text_arg(const BridgeCall& call, int k) { return bridge_required_pointer<const char>(call, k); }

// ---------------------------------------------------------------------------
// The streams a run writes through
// ---------------------------------------------------------------------------

// The list behind stream_kept, made on first use.
static std::vector<StreamKept>& stream_kept_list() {
    static std::vector<StreamKept> kept{{stdout, 0}, {stderr, 0}};
    return kept;
}

const std::vector<StreamKept>& stream_kept() { return stream_kept_list(); }

FILE* stream_keep(FILE* stream) {
    if (stream == nullptr) return nullptr;
    try {
        stream_kept_list().push_back({stream, 0});
    } catch (const std::bad_alloc&) {
        std::fclose(stream);
        fail_out_of_memory(sizeof(StreamKept));
    }
    return stream;
}

void stream_forget(FILE* stream) {
    std::vector<StreamKept>& kept = stream_kept_list();
    for (size_t i = kept.size(); i-- > 0;) {  // the latest first: streams tend to close in reverse
        if (kept[i].stream != stream) continue;
        kept.erase(kept.begin() + ptrdiff_t(i));
        return;
    }
}

// The entry that keeps stream; null for a stream the run does not keep.
static StreamKept* stream_kept_find(FILE* stream) {
    for (StreamKept& kept : stream_kept_list())
        if (kept.stream == stream) return &kept;
    return nullptr;
}

void stream_write_failed(FILE* stream) {
    int error = errno;
    if (error == EPIPE || !std::ferror(stream)) return;
    StreamKept* kept = stream_kept_find(stream);
    if (kept && kept->lost == 0) kept->lost = error;
}

void stream_clear(FILE* stream) {
    std::clearerr(stream);
    if (StreamKept* kept = stream_kept_find(stream)) kept->lost = 0;
}

void stream_read_failed(FILE* stream) {
    if (__freadable(stream) && __fwriting(stream)) stream_write_failed(stream);  // still writing: the switch failed
}

bool stream_holds_output(FILE* stream) { return __fpending(stream) > 0; }

int stream_flush(FILE* stream) {
    if (std::fflush(stream) == 0) return 0;
    stream_write_failed(stream);
    return EOF;
}

int stream_flush_kept() {
    int result = 0;
    for (const StreamKept& kept : stream_kept_list())
        if (stream_holds_output(kept.stream) && stream_flush(kept.stream) != 0) result = EOF;
    return result;
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

NodeRef builtin_fopen(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "TT")) return bridge_error();
    const char* path = stream_text_arg(call, 0);
    const char* mode = path ? stream_text_arg(call, 1) : nullptr;
    if (!mode) return bridge_address(call, nullptr);
    return bridge_address(call, stream_keep(std::fopen(path, mode)));
}

NodeRef builtin_fdopen(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "IT")) return bridge_error();
    const char* mode = stream_text_arg(call, 1);
    if (!mode) return bridge_address(call, nullptr);
    return bridge_address(call, stream_keep(fdopen(bridge_int(call, 0), mode)));
}

NodeRef builtin_tmpfile(BuiltinCall&& args) {
    call_release(args);
    return bridge_address(args, stream_keep(std::tmpfile()));
}

// A name "/tmp/file" + six letters that no file has at the moment of the
// call, written to buffer or, when it is null, to a buffer of our own that
// the next call overwrites; null when no free name turns up. Our own rather
// than the C library's, whose use the linker warns about.
static char* host_tmpnam(char* buffer) {
    static char own[260];
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t state = uint64_t(getpid()) * 0x9E3779B97F4A7C15u ^ uint64_t(time(nullptr));
    char name[] = "/tmp/fileXXXXXX";
    for (int attempt = 0; attempt < 10000; ++attempt) {
        for (char* p = name + 9; *p; ++p) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            *p = LETTERS[(state >> 33) % 62];
        }
        struct stat seen;
        if (lstat(name, &seen) == 0) continue;  // taken: try another
        if (errno != ENOENT) return nullptr;    // /tmp cannot be searched
        char* out = buffer ? buffer : own;
        std::memcpy(out, name, sizeof name);
        return out;
    }
    return nullptr;
}

NodeRef builtin_tmpnam(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    if (bridge_stray_address(call, 0)) return bridge_address(call, nullptr);
    int saved = errno;
    char* name = host_tmpnam(bridge_pointer<char>(call, 0));
    if (name) errno = saved;
    return bridge_address(call, name);
}

NodeRef builtin_remove(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "T")) return bridge_error();
    return bridge_signed(call, std::remove(bridge_pointer<const char>(call, 0)));
}

NodeRef builtin_rename(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "TT")) return bridge_error();
    return bridge_signed(call, std::rename(bridge_pointer<const char>(call, 0), bridge_pointer<const char>(call, 1)));
}

// Gives stream the program's buffer of SETBUF_SIZE bytes, or none for null.
// The host writes out what the stream holds first; output lost there is
// recorded (stream_write_failed).
static void stream_set_buffer(FILE* stream, char* buffer) {
    bool holding = stream_holds_output(stream);
    // The host's own setbuf would assume a buffer of BUFSIZ bytes.
    if (std::setvbuf(stream, buffer, buffer ? _IOFBF : _IONBF, SETBUF_SIZE) != 0 && holding) stream_write_failed(stream);
}

NodeRef builtin_setbuf(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    char* buffer = bridge_pointer<char>(call, 1);
    if (stream && !bridge_stray_address(call, 1)) stream_set_buffer(stream, buffer);
    return bridge_unit();
}

NodeRef builtin_fclose(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    if (!stream) return bridge_signed(call, EOF);
    stream_forget(stream);  // closed even when fclose fails
    return bridge_signed(call, std::fclose(stream));
}

NodeRef builtin_fileno(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    return bridge_signed(call, stream ? fileno(stream) : -1);
}

NodeRef builtin_stdout(BuiltinCall&& args) {
    call_release(args);
    return bridge_address(args, stdout);
}

NodeRef builtin_stderr(BuiltinCall&& args) {
    call_release(args);
    return bridge_address(args, stderr);
}

// ---------------------------------------------------------------------------
// Character and line I/O
// ---------------------------------------------------------------------------

// fgetc and getc: one byte from the stream argument.
static NodeRef stream_read_byte(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    FILE* stream = stream_arg(call, 0);
    if (!stream) return bridge_signed(call, EOF);
    int byte = getc_unlocked(stream);
    if (byte == EOF) stream_read_failed(stream);
    return bridge_signed(call, byte);
}

NodeRef builtin_fgetc(BuiltinCall&& args) { return stream_read_byte(std::move(args)); }

NodeRef builtin_getc(BuiltinCall&& args) { return stream_read_byte(std::move(args)); }

NodeRef builtin_getchar(BuiltinCall&& args) {
    call_release(args);
    return call_integer(args, getchar_unlocked());
}

NodeRef builtin_ungetc(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    FILE* stream = stream_arg(call, 1);
    return bridge_signed(call, stream ? std::ungetc(bridge_int(call, 0), stream) : EOF);
}

// True when the length of fgets, narrowed to the host's int, fits its
// buffer argument: a length of 0 or less (the host then reads nothing and
// answers null), or one whose bytes end at or below the top of the user
// address space; else errno EINVAL.
static bool stream_line_room(const BridgeCall& call) {
    int length = bridge_int(call, 1);
    if (length <= 0 || bridge_is_range(call.word[0], u64(length))) return true;
    errno = EINVAL;
    return false;
}

NodeRef builtin_fgets(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "III")) return bridge_error();
    char* buffer = stream_text_arg(call, 0) ? bridge_pointer<char>(call, 0) : nullptr;
    FILE* stream = buffer && stream_line_room(call) ? stream_arg(call, 2) : nullptr;
    if (!stream) return bridge_address(call, nullptr);
    char* line = fgets_unlocked(buffer, bridge_int(call, 1), stream);
    if (!line) stream_read_failed(stream);
    return bridge_address(call, line);
}

// fputc and putc: one byte to the stream argument.
static NodeRef stream_write_byte(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    FILE* stream = stream_arg(call, 1);
    if (!stream) return bridge_signed(call, EOF);
    int written = fputc_unlocked(bridge_int(call, 0), stream);
    if (written == EOF) stream_write_failed(stream);
    return bridge_signed(call, written);
}

NodeRef builtin_fputc(BuiltinCall&& args) { return stream_write_byte(std::move(args)); }

NodeRef builtin_putc(BuiltinCall&& args) { return stream_write_byte(std::move(args)); }

// The stream of quick argument k: a small integer that is an address, as
// stream_arg takes it; else null (the builtin then sets errno).
static FILE* stream_quick_arg(const BuiltinQuick& call, int k) {
    if (call.nodes[k] != nullptr || !bridge_is_address(u64(call.smalls[k]))) return nullptr;
    return reinterpret_cast<FILE*>(uintptr_t(call.smalls[k]));
}

// The byte read from the stream of quick argument 0, named name while it
// runs (a fault in the host's code names it).
static bool stream_read_byte_quick(BuiltinQuick& call, const char* name) {
    FILE* stream = stream_quick_arg(call, 0);
    if (stream == nullptr) return false;
    FailBuiltinRunning running(name);
    call.node = nullptr;
    call.small = getc_unlocked(stream);
    if (call.small == EOF) stream_read_failed(stream);
    return true;
}

// The byte of quick argument 0 written to the stream of argument 1.
static bool stream_write_byte_quick(BuiltinQuick& call, const char* name) {
    FILE* stream = stream_quick_arg(call, 1);
    if (stream == nullptr || call.nodes[0] != nullptr) return false;
    FailBuiltinRunning running(name);
    call.node = nullptr;
    call.small = fputc_unlocked(int(uint32_t(call.smalls[0])), stream);
    if (call.small == EOF) stream_write_failed(stream);
    return true;
}

bool fgetc_quick(BuiltinQuick& call) { return stream_read_byte_quick(call, "fgetc"); }
bool getc_quick(BuiltinQuick& call) { return stream_read_byte_quick(call, "getc"); }
bool fputc_quick(BuiltinQuick& call) { return stream_write_byte_quick(call, "fputc"); }
bool putc_quick(BuiltinQuick& call) { return stream_write_byte_quick(call, "putc"); }

bool putchar_quick(BuiltinQuick& call) {
    if (call.nodes[0] != nullptr) return false;
    FailBuiltinRunning running("putchar");
    call.node = nullptr;
    call.small = putchar_unlocked(int(uint32_t(call.smalls[0])));
    if (call.small == EOF) stream_write_failed(stdout);
    return true;
}

NodeRef builtin_putchar(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "I")) return bridge_error();
    int written = putchar_unlocked(bridge_int(call, 0));
    if (written == EOF) stream_write_failed(stdout);
    return bridge_signed(call, written);
}

NodeRef builtin_fputs(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "II")) return bridge_error();
    const char* text = stream_text_arg(call, 0);
    FILE* stream = text ? stream_arg(call, 1) : nullptr;
    if (!stream) return bridge_signed(call, EOF);
    int written = std::fputs(text, stream);
    if (written == EOF) stream_write_failed(stream);
    return bridge_signed(call, written);
}

NodeRef builtin_puts(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "T")) return bridge_error();
    const char* text = stream_text_arg(call, 0);
    if (!text) return bridge_signed(call, EOF);
    int written = std::puts(text);
    if (written == EOF) stream_write_failed(stdout);
    return bridge_signed(call, written);
}

NodeRef builtin_perror(BuiltinCall&& args) {
    BridgeCall call;
    if (!bridge_take(call, args, "T")) return bridge_error();
    // The host's perror may fail on the way (reopening a redirected standard
    // error) and change errno; the program sees what the call before left.
    int saved = errno;
    const char* text = bridge_is_address(call.word[0]) ? bridge_pointer<const char>(call, 0) : nullptr;
    bool failed_before = std::ferror(stderr);
    std::perror(text);  // null: the message alone
    if (!failed_before) stream_write_failed(stderr);  // the indicator says whether this one failed
    errno = saved;
    return bridge_unit();
}
