// What both hosts' tests ask of a handle that reads only, which each host
// reads ahead in pieces of 64 KiB: every read moves the bytes a plain read
// would, every seek answers the position the platform's seek would, and
// bytes that reach the file by another handle are what the reader reads
// next. Each host's test makes the files and opens the handles with its own
// fixture and runs these against its DOS services.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dos_call.h"
#include "host/host.h"
#include "host/seams.h"

namespace read_ahead_cases {

using dos_call::Dos;
using dos_call::Position;
using host::DosRegisters;
using host::WORD;

// A seek by CX:DX from `origin` (0, 1, 2); the registers after it.
inline DosRegisters Seek(WORD handle, WORD origin, uint32_t distance) {
    return Dos(static_cast<WORD>(0x4200 | origin), nullptr, handle, static_cast<WORD>(distance >> 16),
               static_cast<WORD>(distance));
}

// Bytes that tell every offset from its neighbours and from those one
// piece (64 KiB) away.
inline std::string Content(size_t size) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return content;
}

constexpr size_t kLargeSize = 200000;  // three pieces and a part

// On a handle opened for reading only on a file of Content(kLargeSize),
// standing at its start.
inline void ReadsAndSeeksAsUnbuffered(WORD h) {
    const std::string content = Content(kLargeSize);
    std::string buffer(2048, '\0');
    struct Step {
        int32_t skip;  // a seek from the current position ...
        WORD read;     // ... then a read of this many bytes, all there
    };
    const Step steps[] = {
        {0, 2048},    {30, 2048},    {65536 - 4126, 2048},  // the third read crosses the first piece's end
        {-5000, 100}, {70000, 2048}, {0, 1},                // back into the piece read before, then far on
    };
    int64_t expected = 0;
    for (const Step& step : steps) {
        const DosRegisters s = Seek(h, 1, static_cast<uint32_t>(step.skip));
        ASSERT_FALSE(s.carry);
        expected += step.skip;
        EXPECT_EQ(Position(s), expected);
        const DosRegisters r = Dos(0x3F00, &buffer[0], h, step.read);
        ASSERT_FALSE(r.carry);
        ASSERT_EQ(r.ax, step.read);
        EXPECT_EQ(buffer.substr(0, step.read), content.substr(expected, step.read)) << "at " << expected;
        expected += step.read;
    }

    // The end: fewer bytes than asked, without an error, then none.
    EXPECT_EQ(Position(Seek(h, 2, static_cast<uint32_t>(-10))), kLargeSize - 10);
    DosRegisters last = Dos(0x3F00, &buffer[0], h, 2048);
    EXPECT_FALSE(last.carry);
    EXPECT_EQ(last.ax, 10);
    EXPECT_EQ(buffer.substr(0, 10), content.substr(kLargeSize - 10));
    last = Dos(0x3F00, &buffer[0], h, 2048);
    EXPECT_FALSE(last.carry);
    EXPECT_EQ(last.ax, 0);

    // Past the end: the position is taken, a read there moves nothing, and
    // a seek back from it reads again.
    EXPECT_EQ(Position(Seek(h, 0, kLargeSize + 5000)), kLargeSize + 5000);
    EXPECT_EQ(Dos(0x3F00, &buffer[0], h, 2048).ax, 0);
    EXPECT_EQ(Position(Seek(h, 1, static_cast<uint32_t>(-5010))), kLargeSize - 10);
    EXPECT_EQ(Dos(0x3F00, &buffer[0], h, 2048).ax, 10);
    // From the start CX:DX is unsigned: 4 GiB - 1 is a position, not -1.
    EXPECT_EQ(Position(Seek(h, 0, 0xFFFFFFFFu)), 0xFFFFFFFFu);
    const DosRegisters far = Dos(0x3F00, &buffer[0], h, 2048);
    EXPECT_FALSE(far.carry);
    EXPECT_EQ(far.ax, 0);

    // Refused seeks move nothing: before the start, an origin DOS lacks.
    ASSERT_EQ(Position(Seek(h, 0, 70000)), 70000u);
    DosRegisters refused = Seek(h, 1, static_cast<uint32_t>(-70001));
    EXPECT_TRUE(refused.carry);
    EXPECT_EQ(refused.ax, host::kDosSeekError);
    refused = Seek(h, 3, 0);
    EXPECT_TRUE(refused.carry);
    EXPECT_EQ(refused.ax, host::kDosInvalidFunction);
    EXPECT_EQ(Position(Seek(h, 1, 0)), 70000u);
    ASSERT_EQ(Dos(0x3F00, &buffer[0], h, 16).ax, 16);
    EXPECT_EQ(buffer.substr(0, 16), content.substr(70000, 16));

    // The seam still cuts a read served from the piece.
    host::seam::ShortRead(1, 5);
    Seek(h, 0, 100);
    EXPECT_EQ(Dos(0x3F00, &buffer[0], h, 2048).ax, 5);
    EXPECT_EQ(buffer.substr(0, 5), content.substr(100, 5));
}

constexpr WORD kBlock = 2048;  // the program's block size
constexpr size_t kSmallSize = 3000;

// On a handle opened for reading only on the file `name` of kSmallSize
// bytes 'a': bytes that reach the file by another handle, in each way they
// can, are what the reader reads next, though its piece held the old ones.
inline void ReaderSeesWhatOtherHandlesPutInTheFile(WORD reader, const char* name) {
    char buffer[kBlock] = {};
    ASSERT_EQ(Dos(0x3F00, buffer, reader, 16).ax, 16);  // the whole file is in the piece now
    EXPECT_EQ(std::string(buffer, 16), std::string(16, 'a'));
    const std::string b(kBlock, 'b'), c(16, 'c');

    {
        SCOPED_TRACE("a held write, put on disk before the reader's next call");
        const DosRegisters writer = Dos(0x3D02, name);
        ASSERT_FALSE(writer.carry);
        ASSERT_EQ(Dos(0x4000, b.data(), writer.ax, kBlock).ax, kBlock);
        ASSERT_EQ(Position(Seek(reader, 0, 0)), 0u);
        EXPECT_EQ(Dos(0x3F00, buffer, reader, kBlock).ax, kBlock);
        EXPECT_EQ(std::string(buffer, kBlock), b);

        SCOPED_TRACE("a held write, put on disk by its handle's close");
        ASSERT_EQ(Position(Seek(writer.ax, 0, 0)), 0u);
        ASSERT_EQ(Dos(0x4000, c.data(), writer.ax, 16).ax, 16);
        EXPECT_FALSE(Dos(0x3E00, nullptr, writer.ax).carry);
        ASSERT_EQ(Position(Seek(reader, 0, 0)), 0u);
        EXPECT_EQ(Dos(0x3F00, buffer, reader, 32).ax, 32);
        EXPECT_EQ(std::string(buffer, 32), c + b.substr(0, 16));
    }
    {
        SCOPED_TRACE("a write of nothing cuts the file");
        const DosRegisters cutter = Dos(0x3D02, name);
        ASSERT_FALSE(cutter.carry);
        ASSERT_EQ(Position(Seek(cutter.ax, 0, 100)), 100u);
        EXPECT_FALSE(Dos(0x4000, buffer, cutter.ax, 0).carry);
        EXPECT_FALSE(Dos(0x3E00, nullptr, cutter.ax).carry);
        EXPECT_EQ(Position(Seek(reader, 2, 0)), 100u);
        ASSERT_EQ(Position(Seek(reader, 0, 90)), 90u);
        EXPECT_EQ(Dos(0x3F00, buffer, reader, kBlock).ax, 10) << "a short read at the new end";
    }
    {
        SCOPED_TRACE("a create empties the file");
        ASSERT_EQ(Position(Seek(reader, 0, 0)), 0u);
        ASSERT_EQ(Dos(0x3F00, buffer, reader, 16).ax, 16);  // the piece holds the start again
        const DosRegisters creator = Dos(0x3C00, name);
        ASSERT_FALSE(creator.carry);
        EXPECT_FALSE(Dos(0x3E00, nullptr, creator.ax).carry);
        ASSERT_EQ(Position(Seek(reader, 0, 0)), 0u);
        EXPECT_EQ(Dos(0x3F00, buffer, reader, 16).ax, 0);
    }
}

}  // namespace read_ahead_cases
