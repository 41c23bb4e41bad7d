// Block I/O, positioning and stream state over a temporary file, and
// descriptor I/O over a pipe.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "bridge.h"
#include "descriptors.h"
#include "host.h"
#include "host_fixture.h"
#include "streams.h"

using namespace host_test;

namespace {

// Each test gets a temporary file holding "0123456789", positioned at its start. The base fixture
// is set up first, and the file is closed, which removes it, in TearDown.
class BlockIo : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fputs("0123456789", file);
        std::rewind(file);
    }
    void TearDown() override { std::fclose(file); }
    FILE* file = nullptr;
};

TEST_F(BlockIo, ReadToTheEndAndTheIndicators) {
    char buffer[16] = {};
    // Three items of 4 bytes are asked from 10 bytes, so two whole items are counted. The buffer
    // still holds all 10 bytes.
    EXPECT_EQ(answer(builtin_fread, {addr(buffer), num(4), num(3), addr(file)}), "2");
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // A short read sets the end-of-file indicator but not the error indicator. The void builtins
    // answer "I".
    EXPECT_EQ(answer(builtin_feof, {addr(file)}), "1");
    EXPECT_EQ(answer(builtin_ferror, {addr(file)}), "0");
    EXPECT_EQ(answer(builtin_clearerr, {addr(file)}), "I");
    EXPECT_EQ(answer(builtin_feof, {addr(file)}), "0");
    // Reading at the end sets the end indicator again. rewind must clear it and return to byte 0.
    std::fgetc(file);
    EXPECT_EQ(answer(builtin_rewind, {addr(file)}), "I");
    EXPECT_EQ(answer(builtin_feof, {addr(file)}), "0");
    EXPECT_EQ(std::fgetc(file), '0');
}

TEST_F(BlockIo, WriteSeekTell) {
    // Whence 2 is SEEK_END, so the position is 10.
    EXPECT_EQ(answer(builtin_fseek, {addr(file), num(0), num(2)}), "0");
    EXPECT_EQ(answer(builtin_ftell, {addr(file)}), "10");
    // Writes the 2 bytes "ab" from the post, the 3 bytes "[x]" of the leaf with its brackets, and
    // two NUL bytes.
    EXPECT_EQ(answer(builtin_fwrite, {post("abc"), num(1), num(2), addr(file)}), "2");
    EXPECT_EQ(answer(builtin_fwrite, {leaf("[x]"), num(3), num(1), addr(file)}), "1");
    EXPECT_EQ(answer(builtin_fwrite, {post(std::string("\0\0", 2)), num(2), num(1), addr(file)}), "1");
    EXPECT_EQ(answer(builtin_fflush, {addr(file)}), "0");
    // A null stream flushes every stream and answers 0.
    EXPECT_EQ(answer(builtin_fflush, {num(0)}), "0");
    // The offset 2^32 + 5 lands at position 5.
    EXPECT_EQ(answer(builtin_fseek, {addr(file), num(TWO_32 + 5), num(0)}), "0");
    EXPECT_EQ(answer(builtin_ftell, {addr(file)}), "5");
    char rest[16] = {};
    // The 12 bytes after position 5 are "56789", then the three writes in order.
    EXPECT_EQ(std::fread(rest, 1, sizeof rest, file), 12u);
    EXPECT_EQ(std::string(rest, 12), std::string("56789ab[x]\0\0", 12));
    // A negative position fails with the failure answer "01".
    EXPECT_EQ(answer(builtin_fseek, {addr(file), num(-1), num(0)}), "01");
    ASSERT_EQ(fseeko(file, 3000000000, SEEK_SET), 0);  // past a 32-bit long
    errno = 0;
    // The position 3000000000 is past 2^31 − 1, so ftell fails with EOVERFLOW.
    EXPECT_EQ(answer(builtin_ftell, {addr(file)}), "01");
    EXPECT_EQ(errno, EOVERFLOW);
}

TEST_F(BlockIo, PositionRecordsRoundTrip) {
    unsigned char record[12];
    // Filling the record with 0xAB shows whether any byte past the 8-byte position was written.
    std::memset(record, 0xAB, sizeof record);
    std::fgetc(file);
    std::fgetc(file);
    EXPECT_EQ(answer(builtin_fgetpos, {addr(file), addr(record)}), "0");
    // The position 2 is stored low byte first across 8 bytes.
    EXPECT_EQ(record[0], 2);
    EXPECT_EQ(record[7], 0);
    EXPECT_EQ(record[8], 0xAB);  // nothing past the 8 bytes
    std::fgetc(file);
    std::fgetc(file);
    // Restoring the recorded position makes the next byte '2', not '4'.
    EXPECT_EQ(answer(builtin_fsetpos, {addr(file), addr(record)}), "0");
    EXPECT_EQ(std::fgetc(file), '2');
}

TEST_F(BlockIo, RefusalsAndWrongKinds) {
    char buffer[4] = "abc";
    // Each refusal answers its kind's failure value (0 for fread and fwrite, "01" for positioning,
    // "I" for the void builtins) and sets EINVAL, whether the cause is a null stream or buffer or
    // a byte count that cannot be met.
    struct Case {
        BuiltinFn fn;
        std::vector<NodeRef> args;
        const char* result;
    } cases[] = {
        {builtin_fread, {addr(buffer), num(1), num(-1), addr(file)}, "0"},  // 2^64 - 1 bytes
        {builtin_fread, {addr(buffer), unum(u64(1) << 32), unum(u64(1) << 32), addr(file)}, "0"},
        {builtin_fread, {num(0), num(1), num(1), addr(file)}, "0"},
        {builtin_fread, {addr(buffer), num(1), num(1), num(0)}, "0"},
        {builtin_fwrite, {post("a"), unum(u64(1) << 62), num(2), addr(file)}, "0"},
        {builtin_fwrite, {num(0), num(1), num(1), addr(file)}, "0"},
        {builtin_fwrite, {post("a"), num(1), num(1), num(0)}, "0"},
        {builtin_fseek, {num(0), num(0), num(0)}, "01"},
        {builtin_ftell, {num(0)}, "01"},
        {builtin_fgetpos, {num(0), addr(buffer)}, "01"},
        {builtin_fgetpos, {addr(file), num(0)}, "01"},
        {builtin_fsetpos, {addr(file), num(0)}, "01"},
        {builtin_feof, {num(0)}, "0"},
        {builtin_ferror, {num(0)}, "0"},
        {builtin_rewind, {num(0)}, "I"},
        {builtin_clearerr, {num(0)}, "I"},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(answer(c.fn, c.args), c.result);
        EXPECT_EQ(errno, EINVAL);
    }
    // None of the refused reads changed the buffer.
    EXPECT_STREQ(buffer, "abc");
    // A negative size or count on a post, a real as the buffer, a post as fread's destination, and
    // a real offset all answer "Z". The unchanged position shows that none of them moved the
    // stream.
    EXPECT_EQ(answer(builtin_fwrite, {post("abc"), num(-1), num(1), addr(file)}), "Z");
    EXPECT_EQ(answer(builtin_fwrite, {post("abc"), num(1), num(-1), addr(file)}), "Z");
    EXPECT_EQ(answer(builtin_fwrite, {real(1.0), num(1), num(1), addr(file)}), "Z");
    EXPECT_EQ(answer(builtin_fread, {post("abc"), num(1), num(1), addr(file)}), "Z");
    EXPECT_EQ(answer(builtin_fseek, {addr(file), real(0.0), num(0)}), "Z");
    EXPECT_EQ(std::ftell(file), 0);
}

// A post or data text holds a known number of bytes: a count past them
// writes nothing and fails with EINVAL, as a count past 2^31 - 1 does for
// write. An integer address is taken at its word.
TEST_F(BlockIo, CountsPastTheTextWriteNothing) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The write end of a pipe, which collects every byte actually written.
    NodeRef out = num(ends[1]);
    struct Case {
        BuiltinFn fn;
        std::vector<NodeRef> args;
        const char* result;
    } cases[] = {
        {builtin_write, {out, post("hi"), num(3)}, "01"},
        {builtin_write, {out, leaf("[hi]"), num(5)}, "01"},
        {builtin_write, {out, zits_pair("[a]", "[b]"), num(7)}, "01"},  // flattened: [a[b]], 6 bytes
        {builtin_write, {out, post("hi"), num(2147483648)}, "01"},
        {builtin_write, {out, post("hi"), num(TWO_32 - 1)}, "01"},
        {builtin_fwrite, {post("hi"), num(1), num(3), addr(file)}, "0"},
        {builtin_fwrite, {post("hi"), num(3), num(1), addr(file)}, "0"},
        {builtin_fwrite, {leaf("[hi]"), num(1), num(100), addr(file)}, "0"},
        {builtin_fwrite, {zits_pair("[a]", "[b]"), num(7), num(1), addr(file)}, "0"},
    };
    // Each count goes past the bytes the text holds, or past 2^31 − 1 for write. Each must fail
    // with EINVAL. For write, 2^31 and 2^32 − 1 stay past 2^31 − 1 after narrowing.
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(answer(c.fn, c.args), c.result);
        EXPECT_EQ(errno, EINVAL);
    }
    std::fflush(file);
    // Nothing reached the file.
    EXPECT_EQ(std::ftell(file), 0);
    // A pair is flattened to "[a[b]]", and a count of exactly its 6 bytes is written.
    EXPECT_EQ(answer(builtin_write, {out, zits_pair("[a]", "[b]"), num(6)}), "6");
    char bytes[4] = "xyz";
    // The 4 bytes include the array's NUL, so the pipe receives 6 + 4 = 10 bytes.
    EXPECT_EQ(answer(builtin_write, {out, addr(bytes), num(4)}), "4");  // the program's own extent
    close(ends[1]);
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 10);
    EXPECT_EQ(std::string(got, 10), std::string("[a[b]]xyz\0", 10));
    close(ends[0]);
}

// A count runs past the top of the user address space from its buffer, or
// is one no program can own: the failure result, nothing read or written,
// errno EINVAL (EFAULT from read and write for a range past the top). The
// descriptor and line counts are narrowed to their low 32 bits first: read
// and write refuse a narrowed count past 2^31 - 1, and fgets reads nothing
// for a narrowed length of 0 or less (2^32, 2^48 and 2^32 - 1 narrow to 0,
// 0 and -1).
TEST_F(BlockIo, CountsNoProgramOwnsTouchNothing) {
    char buffer[16] = "untouched";
    NodeRef b = addr(buffer), d = num(fileno(file)), s = addr(file);
    // Reading or writing 8 bytes from here would pass the top of the address space, which gives
    // EFAULT.
    NodeRef near_top = unum(BRIDGE_ADDRESS_TOP - 4);  // an address, with 4 bytes below the top
    struct Case {
        BuiltinFn fn;
        std::vector<NodeRef> args;
        const char* result;
        int error;
    } cases[] = {
        {builtin_read, {d, near_top, num(8)}, "01", EFAULT},
        {builtin_write, {d, near_top, num(8)}, "01", EFAULT},
        {builtin_fread, {b, num(1), num(-1), s}, "0", EINVAL},
        {builtin_fread, {b, num(-1), num(1), s}, "0", EINVAL},
        {builtin_fread, {b, num(1), unum(BRIDGE_ADDRESS_TOP), s}, "0", EINVAL},
        {builtin_fread, {near_top, num(2), num(4), s}, "0", EINVAL},
        {builtin_fwrite, {near_top, num(1), num(8), s}, "0", EINVAL},
        {builtin_fgets, {near_top, num(8), s}, "0", EINVAL},
        {builtin_read, {d, b, num(0x80000000)}, "01", EINVAL},
        {builtin_read, {d, b, num(TWO_32 - 1)}, "01", EINVAL},
        {builtin_read, {d, b, num(-1)}, "01", EINVAL},
        {builtin_write, {d, post("abc"), num(0x80000003)}, "01", EINVAL},
        {builtin_write, {d, post("abc"), num(TWO_32 - 1)}, "01", EINVAL},
        {builtin_read, {d, b, unum(BRIDGE_ADDRESS_TOP)}, "0", 0},  // narrowed to 0: nothing to read
        {builtin_fgets, {b, num(TWO_32), s}, "0", 0},
        {builtin_fgets, {b, num(TWO_32 - 1), s}, "0", 0},
        {builtin_fgets, {b, num(-5), s}, "0", 0},
    };
    for (const Case& c : cases) {
        errno = 0;
        // The streamed text names the buffer and count of the failing row.
        EXPECT_EQ(answer(c.fn, c.args), c.result) << text(c.args[1]) << " " << text(c.args[2]);
        EXPECT_EQ(errno, c.error) << text(c.args[1]) << " " << text(c.args[2]);
    }
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(std::ftell(file), 0);
    // The buffer, the stream position and the file size of 10 are all unchanged.
    EXPECT_EQ(lseek(fileno(file), 0, SEEK_END), 10);  // nothing written
}

// Counts past 2^32 are the program's request narrowed to the low 32 bits:
// the host is given those, and the bytes moved are as many.
TEST_F(BlockIo, CountsNarrowedToTheirLow32Bits) {
    char buffer[16] = "untouched";
    // 2^32 + 3 narrows to 3, so "012" replaces the first three bytes.
    EXPECT_EQ(answer(builtin_read, {num(fileno(file)), addr(buffer), num(TWO_32 + 3)}), "3");
    EXPECT_STREQ(buffer, "012ouched");
    // The top's low 32 bits are zero, so TOP + 2 narrows to 2 and reads "34".
    EXPECT_EQ(answer(builtin_read, {num(fileno(file)), addr(buffer), unum(BRIDGE_ADDRESS_TOP + 2)}), "2");
    EXPECT_STREQ(buffer, "342ouched");
    // 3·2^32 + 4 narrows to 4, so fgets reads three bytes and a NUL and answers the buffer's
    // address.
    EXPECT_EQ(answer(builtin_fgets, {addr(buffer), num(3 * TWO_32 + 4), addr(file)}), text(addr(buffer)));
    EXPECT_STREQ(buffer, "567");  // three bytes and the NUL
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // 2^32 + 4 and 2^32 + 2 narrow to 4 and 2, writing "[ab]" and "he".
    EXPECT_EQ(answer(builtin_write, {num(ends[1]), leaf("[ab]"), num(TWO_32 + 4)}), "4");
    EXPECT_EQ(answer(builtin_write, {num(ends[1]), post("hello"), num(TWO_32 + 2)}), "2");
    close(ends[1]);
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 6);
    EXPECT_STREQ(got, "[ab]he");
    close(ends[0]);
}

TEST_F(BlockIo, DescriptorsReadAndWrite) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(answer(builtin_write, {num(ends[1]), post("abc"), num(3)}), "3");
    // The descriptor is narrowed too, so 2^32 + ends[1] writes to ends[1].
    EXPECT_EQ(answer(builtin_write, {num(TWO_32 + ends[1]), leaf("[ab]"), num(4)}), "4");
    EXPECT_EQ(answer(builtin_write, {num(ends[1]), post(std::string("x\0y", 3)), num(3)}), "3");
    close(ends[1]);
    char buffer[32] = {};
    // The three writes give 3 + 4 + 3 = 10 bytes, including an embedded NUL.
    EXPECT_EQ(answer(builtin_read, {num(ends[0]), addr(buffer), num(sizeof buffer)}), "10");
    EXPECT_EQ(std::string(buffer, 10), std::string("abc[ab]x\0y", 10));
    // Once the write end is closed and the pipe is drained, read answers 0.
    EXPECT_EQ(answer(builtin_read, {num(ends[0]), addr(buffer), num(sizeof buffer)}), "0");
    errno = 0;
    EXPECT_EQ(answer(builtin_read, {num(ends[0]), addr(buffer), num(-1)}), "01");  // 4294967295 bytes
    EXPECT_EQ(errno, EINVAL);
    close(ends[0]);
    // errno is still EINVAL from the call before, so seeing EBADF proves this read on the closed
    // descriptor set it.
    EXPECT_EQ(answer(builtin_read, {num(ends[0]), addr(buffer), num(1)}), "01");
    EXPECT_EQ(errno, EBADF);
    // A post as the read buffer, a real count and a real write buffer all answer "Z".
    EXPECT_EQ(answer(builtin_read, {num(0), post("x"), num(1)}), "Z");
    EXPECT_EQ(answer(builtin_read, {num(0), addr(buffer), real(1.0)}), "Z");
    EXPECT_EQ(answer(builtin_write, {num(1), real(1.0), num(1)}), "Z");
}

}  // namespace
