// The member pipeline: block accounting, the meter threshold, methods,
// CRC-32 checks and the data descriptor skip.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "doubles.h"
#include "common/crc32.h"
#include "common/globals.h"
#include "extract/stages.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/seams.h"
#include "inflate/inflate.h"
#include "run_fixture.h"
#include "startup/stub.h"
#include "support/zip_writer.h"

using namespace host;

using test::BuildZip;
using test::Crc32Of;
using test::Member;
using test::RawDeflate;

namespace {

using Members = RunFixture;

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

// Full blocks are written from the copy loop and counted for the meter; the
// final partial block is written too but never counted.
TEST_F(Members, BlocksWrittenAndCountedBySize) {
    struct Case {
        size_t size;
        uint16_t method;
        int writes;
        uint32_t counted;
    } cases[] = {
        {0, 0, 0, 0},       {1, 0, 1, 0}, {2047, 0, 1, 0},    {2048, 0, 1, 2048}, {2049, 0, 2, 2048},
        {4096, 0, 2, 4096}, {0, 8, 0, 0}, {2048, 8, 1, 2048}, {2049, 8, 2, 2048}, {40000, 8, 20, 38912},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " method " << c.method);
        host::seam::Reset();
        BytesWritten = 0;
        std::filesystem::remove_all(Out());
        const std::string data = Pattern(c.size);
        const std::string archive = BuildZip({Member{"m.bin", data, c.method}});
        int writesBefore = host::seam::DosCallCount(0x40);
        ASSERT_EQ(Run(archive), kRunComplete);
        EXPECT_EQ(host::seam::DosCallCount(0x40) - writesBefore, c.writes);
        EXPECT_EQ(BytesWritten, c.counted);
        EXPECT_EQ(test::ReadAll(Out() / "m.bin"), data);
    }
}

// A stored member goes block by block: each 2048-byte output block is
// written before the next input block is read, so a short read in the second
// block leaves exactly the first block on disk.
TEST_F(Members, StoredMemberAlternatesReadsAndWrites) {
    const std::string data = Pattern(5000);
    ASSERT_EQ(Run(BuildZip({Member{"stored.bin", data}})), kRunComplete);
    const std::vector<WORD>& calls = host::seam::DosCalls();
    // The output file's creation: the last open before the first write.
    const auto firstWrite = std::find(calls.begin(), calls.end(), WORD{0x4000});
    const auto open = std::find(std::make_reverse_iterator(firstWrite), calls.rend(), WORD{0x716C});
    ASSERT_NE(open, calls.rend());
    std::string order;  // reads and writes between the file's creation and its close
    for (auto call = open.base(); call != calls.end() && *call != WORD{0x3E00}; ++call) {
        if (*call == WORD{0x3F00}) order += 'R';
        if (*call == WORD{0x4000}) order += 'W';
    }
    EXPECT_EQ(order, "RWRWRW");
    EXPECT_EQ(test::ReadAll(Out() / "stored.bin"), data);

    host::seam::Reset();
    doubles::Reset();
    std::filesystem::remove_all(Out());
    host::seam::ShortRead(5, 100);  // signature, header, name, first block, then the second
    EXPECT_EQ(Run(BuildZip({Member{"stored.bin", data}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_NE(FatalTexts()[0].find("Fehler beim Lesen von"), std::string::npos) << FatalTexts()[0];
    EXPECT_EQ(test::ReadAll(Out() / "stored.bin"), data.substr(0, 2048));
}

TEST_F(Members, ExtractedFileCarriesTheRecordsDosDate) {
    ASSERT_EQ(Run(BuildZip({Member{"dated.txt", "x"}})), kRunComplete);
    struct stat facts;
    ASSERT_EQ(stat((Out() / "dated.txt").c_str(), &facts), 0);
    std::tm local{};
    localtime_r(&facts.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2023);
    EXPECT_EQ(local.tm_mon + 1, 11);
    EXPECT_EQ(local.tm_mday, 14);
    EXPECT_EQ(local.tm_hour, 22);
    EXPECT_EQ(local.tm_min, 13);
    EXPECT_EQ(local.tm_sec, 20);
}

// The meter moves at the first block that brings BytesWritten to 64 KiB
// beyond the last update, counted across members.
TEST_F(Members, MeterThresholdEvery64KiBAcrossMembers) {
    struct Case {
        std::vector<size_t> sizes;
        uint32_t written;
        uint32_t lastUpdate;
    } cases[] = {
        {{65535}, 63488, 0},
        {{65536}, 65536, 65536},
        {{40000, 40000}, 77824, 65536},
        {{200000}, 198656, 196608},
    };
    for (const Case& c : cases) {
        BytesWritten = 0;
        LastMeterUpdate = 0;
        std::vector<Member> members;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            members.push_back(Member{"f" + std::to_string(i), Pattern(c.sizes[i])});
        std::filesystem::remove_all(Out());
        ASSERT_EQ(Run(BuildZip(members)), kRunComplete);
        EXPECT_EQ(BytesWritten, c.written);
        EXPECT_EQ(LastMeterUpdate, c.lastUpdate);
    }
}

TEST_F(Members, MeterPositionIsFormedWithoutOverflow) {
    struct Case {
        uint64_t written;
        uint32_t total;
        uint16_t flags;
        uint16_t position;
    } cases[] = {
        {0, 1000, 0, 0},
        {65536, 200000, 0, 32},
        {3000000000u, 4000000000u, 0, 75},  // the product needs more than 32 bits
        {50000000, 100000000, 0, 50},
        {1234, 0, 0, 100},  // no total to divide by: all of it
        // TotalSize in 64 KiB units: 73,728 units are 4.5 GiB.
        {uint64_t(2304) << 20, 73728, FlagTotalIn64KiB, 50},
        {uint64_t(4608) << 20, 73728, FlagTotalIn64KiB, 100},
        {uint64_t(4) << 30, 73728, FlagTotalIn64KiB, 88},  // past 4 GiB written
        {65536, 73728, 0, 88},                             // the same total read as bytes
    };
    for (const Case& c : cases) {
        BytesWritten = c.written;
        StubRecord.TotalSize = c.total;
        StubRecord.Flags = c.flags;
        EXPECT_EQ(MeterPosition(), c.position) << c.written << " of " << c.total;
    }
    StubRecord.Flags = 0;
}

// To-memory mode, as the catalogue is expanded at start-up: the real decoder
// and output stage put more than one block of output into the caller's
// memory without a gap, and nothing goes to a file, the CRC or the meter.
TEST_F(Members, ToMemoryOutputRunsOnWithoutGaps) {
    const std::string data = Pattern(5000);  // two full blocks and a part
    std::string stream = RawDeflate(data);
    std::string memory(data.size() + 16, '\xAA');
    InputPointer = reinterpret_cast<uint8_t*>(&stream[0]);
    InputCount = static_cast<uint16_t>(stream.size());
    RemainingCompressed = 0;
    OutputPointer = reinterpret_cast<uint8_t*>(&memory[0]);
    OutputCount = 0;
    OutputToMemory = 1;
    CrcRegister = 0x12345678;
    InflateStream();
    OutputToMemory = 0;
    EXPECT_TRUE(memory.substr(0, data.size()) == data);
    EXPECT_EQ(memory.substr(data.size()), std::string(16, '\xAA'));
    EXPECT_EQ(OutputPointer, reinterpret_cast<uint8_t*>(&memory[0]) + data.size());
    EXPECT_EQ(CrcRegister, 0x12345678u);
    EXPECT_EQ(BytesWritten, 0u);
    EXPECT_EQ(host::seam::DosCallCount(), 0);
}

TEST_F(Members, UnsupportedMethodLeavesItsEmptyFile) {
    EXPECT_EQ(Run(BuildZip({Member{"readme.txt", "imploded", 6}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0], "Nicht unterstützte Kompressionsmethode");
    ASSERT_TRUE(std::filesystem::exists(Out() / "readme.txt"));
    EXPECT_EQ(std::filesystem::file_size(Out() / "readme.txt"), 0u);
    EXPECT_EQ(OutputHandle, 0);
}

TEST_F(Members, CrcMismatchNamesTheFileAndBothSums) {
    const std::string data = "contents that the CRC will not match\n";
    Member m{"sub/bad.txt", data};
    m.crcGiven = true;
    m.crc = 0x0BADC0DEu;
    EXPECT_EQ(Run(BuildZip({Member{"good.txt", "fine"}, m, Member{"later.txt", "never"}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    char expected[400];
    std::snprintf(expected, sizeof expected,
                  "ZIP beschädigt: Datei %s: Fehlerhafte Prüfsumme %08x (sollte 0badc0de sein). "
                  "Mögliche Ursache: Dateiübertragungsfehler.",
                  OutDos("sub\\bad.txt").c_str(), Crc32Of(data));
    EXPECT_EQ(FatalTexts()[0], expected);
    // The complete file stays, dated; the one before stays, the one after never comes.
    EXPECT_EQ(test::ReadAll(Out() / "sub/bad.txt"), data);
    EXPECT_EQ(test::ReadAll(Out() / "good.txt"), "fine");
    EXPECT_FALSE(std::filesystem::exists(Out() / "later.txt"));
}

TEST_F(Members, DamagedDeflateStreamIsReportedAsBadCrc) {
    EXPECT_EQ(RunFixtureArchive("damaged.zip"), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_NE(FatalTexts()[0].find("Fehlerhafte Prüfsumme"), std::string::npos) << FatalTexts()[0];
    EXPECT_NE(FatalTexts()[0].find("guide.txt"), std::string::npos);
}

// A fixed-Huffman block whose last byte is 0xFF: the decoder takes that byte
// again as filler, and all-one bits are literal 255 for ever. The member
// must end as damaged instead of growing its file without end.
TEST_F(Members, StreamRunningOnFillerEndsAsDamaged) {
    Member m{"runaway.bin", "x", 8};
    m.rawGiven = true;
    m.raw = std::string("\xFB\xFF", 2);
    EXPECT_EQ(Run(BuildZip({m})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_NE(FatalTexts()[0].find("Fehlerhafte Prüfsumme"), std::string::npos) << FatalTexts()[0];
    EXPECT_LT(std::filesystem::file_size(Out() / "runaway.bin"), 1u << 20);
}

// The input stage reads no more than the decoder asks for: a stream that
// ends blocks before its compressed size leaves the archive inside the
// member's data, and the next signature test finds no record there.
TEST_F(Members, StreamEndingBeforeItsCompressedSizeLeavesTheWalkInTheData) {
    const std::string data = Pattern(5000);
    Member m{"early.bin", data, 8};
    m.rawGiven = true;
    m.raw = RawDeflate(data) + std::string(5000, '\x55');
    EXPECT_EQ(Run(BuildZip({m, Member{"next.txt", "n"}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0], "Ungültiger ZIP-Dateikopf. Mögliche Ursache: Dateiübertragungsfehler.");
    EXPECT_EQ(test::ReadAll(Out() / "early.bin"), data);  // complete and its CRC matched
}

// Flag bit 3: 16 bytes are passed over behind the data, whether the member
// was extracted or skipped; a descriptor without its signature is 12 bytes,
// so the walk lands 4 bytes too far and reports a bad header.
TEST_F(Members, DataDescriptorIsSkippedAsSixteenBytes) {
    Member first{"first.txt", "one", 8};
    first.descriptor = true;
    Member second{"second.txt", "two"};
    second.descriptor = true;
    ASSERT_EQ(Run(BuildZip({first, second, Member{"third.txt", "three"}})), kRunComplete);
    EXPECT_EQ(test::ReadAll(Out() / "second.txt"), "two");
    EXPECT_EQ(test::ReadAll(Out() / "third.txt"), "three");

    // Skipped (No to the overwrite question): the descriptor is passed over too.
    host::seam::PushMessageBoxAnswer(IDNO);
    host::seam::PushMessageBoxAnswer(IDNO);
    std::filesystem::remove(Out() / "third.txt");
    ASSERT_EQ(Run(BuildZip({first, second, Member{"third.txt", "three"}})), kRunComplete);
    EXPECT_EQ(test::ReadAll(Out() / "third.txt"), "three");
}

TEST_F(Members, DescriptorWithoutSignatureLandsOnABadHeader) {
    Member m{"bare.txt", "data"};
    m.bareDescriptor = true;
    EXPECT_EQ(Run(BuildZip({m, Member{"next.txt", "n"}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0], "Ungültiger ZIP-Dateikopf. Mögliche Ursache: Dateiübertragungsfehler.");
    EXPECT_EQ(test::ReadAll(Out() / "bare.txt"), "data");
}

}  // namespace
