// Zip64 in the walk: sizes from the local record's 0x0001 block when a
// 32-bit size is the marker, 24-byte data descriptors behind such members,
// the Zip64 end record and its locator stepped over, Deflate64 members; and
// damaged Zip64 fields, which end the run with the damaged-archive message.
#include <gtest/gtest.h>

#include "common/globals.h"
#include "doubles.h"
#include "extract/walker.h"
#include "run_fixture.h"
#include "support/scratch.h"
#include "support/zip_writer.h"

using test::BuildZip;
using test::Crc32Of;
using test::Member;

namespace {

using Zip64Walk = RunFixture;

const char kDamagedZip[] = "ZIP ist beschädigt oder wurde seit Erstellung der EXE Datei verändert";

std::string Le(uint64_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; i++) s.push_back(char(value >> (8 * i)));
    return s;
}

// The Zip64 block of a local record: both sizes, in 64 bits.
std::string Zip64Block(uint64_t uncompressed, uint64_t compressed, int bodyBytes = 16) {
    std::string body = Le(uncompressed, 8) + Le(compressed, 8);
    body.resize(size_t(bodyBytes));
    return Le(0x0001, 2) + Le(uint64_t(bodyBytes), 2) + body;
}

// One stored member whose local record marks both sizes, with `extra` as its
// extra field; the record's 32-bit uncompressed size is `uncompressed32`.
std::string MarkedArchive(const std::string& data, const std::string& extra,
                          uint32_t uncompressed32 = 0xFFFFFFFFu) {
    Member m{"big.bin", data};
    m.sizeGiven = true;
    m.compressedSize = 0xFFFFFFFFu;
    m.extra = extra;
    std::string zip = BuildZip({m});
    zip.replace(22, 4, Le(uncompressed32, 4));
    return zip;
}

// The Zip64 end record (with `recordSize` in its size field) and its
// locator, put in front of the end record as Zip64 writers put them.
std::string WithZip64End(std::string zip, uint64_t recordSize = 44) {
    size_t end = zip.size() - 22;
    std::string record = Le(0x06064B50, 4) + Le(recordSize, 8) + Le(45, 2) + Le(45, 2) + Le(0, 4) + Le(0, 4) +
                         Le(1, 8) + Le(1, 8) + std::string(16, '\0');
    record.resize(size_t(12 + recordSize));
    std::string locator = Le(0x07064B50, 4) + Le(0, 4) + Le(end, 8) + Le(1, 4);
    zip.insert(end, record + locator);
    return zip;
}

TEST_F(Zip64Walk, SizesComeFromTheZip64BlockAndZip64EndRecordsAreSteppedOver) {
    const std::string data = "the member's bytes, sized by Zip64";
    const uint64_t n = data.size();
    std::string withOther = Le(0x000A, 2) + Le(4, 2) + "abcd" + Zip64Block(n, n) + Le(0x5455, 2) + Le(1, 2) +
                            "x";
    struct Case {
        const char* what;
        std::string archive;
    } cases[] = {
        {"both sizes marked", MarkedArchive(data, Zip64Block(n, n))},
        {"only the compressed size marked", MarkedArchive(data, Zip64Block(n, n), uint32_t(n))},
        {"other blocks around it", MarkedArchive(data, withOther)},
        {"a longer block (with an offset)", MarkedArchive(data, Zip64Block(n, n, 24))},
        {"Zip64 end record and locator", WithZip64End(MarkedArchive(data, Zip64Block(n, n)))},
        {"Zip64 end record with extensible data", WithZip64End(MarkedArchive(data, Zip64Block(n, n)), 60)},
        {"a classic member before Zip64 end records", WithZip64End(BuildZip({Member{"big.bin", data}}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doubles::Reset();
        std::filesystem::remove_all(Out());
        EXPECT_EQ(Run(c.archive, uint32_t(n)), kRunComplete);
        EXPECT_TRUE(FatalTexts().empty());
        EXPECT_EQ(test::ReadAll(Out() / "big.bin"), data);
    }
}

TEST_F(Zip64Walk, Zip64MemberIsFollowedByA24ByteDescriptor) {
    const std::string data = "described";
    std::string zip = MarkedArchive(data, Zip64Block(data.size(), data.size()));
    const size_t dataEnd = 30 + 7 + 20 + data.size();
    zip[6] = char(zip[6] | 0x08);  // bit 3: a descriptor follows the data
    zip.insert(dataEnd, Le(0x08074B50, 4) + Le(Crc32Of(data), 4) + Le(data.size(), 8) + Le(data.size(), 8));
    // A 16-byte step would land inside the descriptor: a bad signature.
    EXPECT_EQ(Run(zip, 100), kRunComplete);
    EXPECT_TRUE(FatalTexts().empty());
    EXPECT_EQ(test::ReadAll(Out() / "big.bin"), data);
}

TEST_F(Zip64Walk, DamagedZip64FieldsEndWithTheDamagedArchiveMessage) {
    const std::string data = "zip64 data";
    const uint64_t n = data.size();
    std::string pastEnd = Le(0x0001, 2) + Le(40, 2) + Le(n, 8) + Le(n, 8);
    struct Case {
        const char* what;
        std::string archive;
    } cases[] = {
        {"no Zip64 block", MarkedArchive(data, "")},
        {"only another block", MarkedArchive(data, Le(0x000A, 2) + Le(4, 2) + "abcd")},
        {"a short block", MarkedArchive(data, Zip64Block(n, n, 8))},
        {"a block running past the extra field", MarkedArchive(data, pastEnd)},
        {"sizes that disagree", MarkedArchive(data, Zip64Block(n, n), uint32_t(n + 1))},
        {"a Zip64 end record shorter than its fields", WithZip64End(BuildZip({Member{"a", "a"}}), 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doubles::Reset();
        std::filesystem::remove_all(Out());
        EXPECT_EQ(Run(c.archive, 100), kRunFailed);
        ASSERT_EQ(FatalTexts().size(), 1u);
        EXPECT_EQ(FatalTexts()[0], kDamagedZip);
        EXPECT_EQ(ArchiveDamaged, 1);
        EXPECT_EQ(OutputHandle, 0);
    }
}

}  // namespace
