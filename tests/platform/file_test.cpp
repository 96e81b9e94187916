// The file layer over the host's DOS services, with the long-name interface
// present and absent, and DOS failures brought about through the seams.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/seams.h"
#include "platform/file.h"
#include "platform_fixture.h"

using namespace host;

namespace {

using host::seam::DosCalls;

// With OpenCreate and OpenTruncate together, a missing file is made and an existing one starts at
// length 0. kOwnFileFlags can do neither, so the tests use it where content must survive.
constexpr uint16_t kExtractFlags = OpenReadWrite | OpenCreate | OpenTruncate | OpenBinary;  // 0x8302
constexpr uint16_t kOwnFileFlags = OpenReadOnly | OpenBinary;                               // 0x8000

// The parameter is true when the long-name interface is present. A TEST_P body that calls Reset
// must pass longNames() to the seam again, or its second half would no longer run under its own
// parameter.
class FileLayer : public PlatformTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base SetUp resets the seams, so it has to run before the long-name choice is made.
        PlatformTest::SetUp();
        host::seam::SetLongNames(GetParam());
    }
    bool longNames() const { return GetParam(); }
};

// Supplies the last part of the test's name, which googletest allows to hold only letters, digits
// and underscores.
std::string LongNamesLabel(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "LongNames" : "ClassicDos";
}

// Bad flag combinations are turned down before DOS is asked: ErrorNumber becomes 22, LastDosError
// stays 0 and the call log stays empty.
TEST_P(FileLayer, RefusedFlagsFailWithoutCallingDos) {
    const uint16_t refused[] = {
        0x0003,  // access value 3
        OpenReadWrite | OpenAppend,
        OpenReadWrite | OpenExclusive,
        OpenReadWrite | OpenText,
        OpenReadOnly | OpenTruncate,
        OpenReadOnly | OpenTruncate | OpenCreate | OpenBinary,
    };
    // The file exists, so a truncating open that slipped through would succeed and show in the
    // content check at the end.
    WriteFile("there.txt", "content");
    for (uint16_t flags : refused) {
        SCOPED_TRACE(flags);
        host::seam::Reset();
        host::seam::SetLongNames(longNames());
        ErrorNumber = 0;
        EXPECT_EQ(-1, FileOpen(At("there.txt").c_str(), flags));
        EXPECT_EQ(22, ErrorNumber);
        EXPECT_EQ(0, LastDosError);
        EXPECT_TRUE(DosCalls().empty());
    }
    EXPECT_EQ("content", ReadFile("there.txt"));
}

// ErrorNumber is 2 for both a missing file and a missing folder; just LastDosError tells them
// apart.
TEST_P(FileLayer, MissingFileOrFolderIsNoEntry) {
    EXPECT_EQ(-1, FileOpen(At("missing.txt").c_str(), kOwnFileFlags));
    EXPECT_EQ(2, ErrorNumber);
    EXPECT_EQ(host::kDosFileNotFound, LastDosError);

    EXPECT_EQ(-1, FileOpen(At("nowhere\\missing.txt").c_str(), kOwnFileFlags));
    EXPECT_EQ(2, ErrorNumber);
    EXPECT_EQ(host::kDosPathNotFound, LastDosError);
}

TEST_P(FileLayer, CreatedFileReadsBackAndReportsItsEnd) {
    std::string data(5000, '\0');
    // 7 is odd, so the pattern runs through 256 different bytes before it repeats. A block read
    // from a wrong offset shows up in the comparison unless it is off by a multiple of 256.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);

    int16_t handle = FileOpen(At("new.bin").c_str(), kExtractFlags);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(2048, FileWrite(handle, data.data(), 2048));
    // The remaining 2952 bytes go to the position the first write left, with no seek between them.
    EXPECT_EQ(static_cast<int32_t>(data.size() - 2048),
              FileWrite(handle, data.data() + 2048, data.size() - 2048));
    EXPECT_EQ(0u, FileSeek(handle, 0, 0));

    std::vector<char> back(6000);
    EXPECT_EQ(4000, FileRead(handle, back.data(), 4000));
    EXPECT_EQ(1000, FileRead(handle, back.data() + 4000, 2000));  // near the end: fewer, no error
    EXPECT_EQ(0, LastDosError);
    EXPECT_EQ(0, FileRead(handle, back.data(), 100));  // at the end: 0
    EXPECT_EQ(0, std::memcmp(back.data(), data.data(), data.size()));

    // From the end, 5000 - 10 = 4990; then from the current position, 4990 - 990 = 4000. Both
    // distances are negative.
    EXPECT_EQ(4990u, FileSeek(handle, -10, 2));
    EXPECT_EQ(4000u, FileSeek(handle, -990, 1));
    EXPECT_EQ(0, FileClose(handle));
    EXPECT_EQ(data, ReadFile("new.bin"));
}

TEST_P(FileLayer, ExtractOpenEmptiesAnExistingFile) {
    WriteFile("old.txt", "previous content that must go");
    // Clears the call log, so that the exact comparison below sees just the calls from this open
    // onwards.
    host::seam::Reset();
    host::seam::SetLongNames(longNames());

    int16_t handle = FileOpen(At("old.txt").c_str(), kExtractFlags);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(3, FileWrite(handle, "new", 3));
    EXPECT_EQ(0, FileClose(handle));
    EXPECT_EQ("new", ReadFile("old.txt"));

    // One call for the long-name open; the fallback creates, then cuts the
    // file at 0 with a seek and a write of 0 bytes.
    std::vector<WORD> expected = longNames()
                                     ? std::vector<WORD>{0x716C, 0x4000, 0x3E00}
                                     : std::vector<WORD>{0x716C, 0x3C00, 0x4200, 0x4000, 0x4000, 0x3E00};
    // In the fallback list the first 0x4000 is the cut with 0 bytes and the second is the write of
    // "new". The leading 0x716C is the long-name attempt that fails before 0x3C00 is tried.
    EXPECT_EQ(expected, DosCalls());
}

TEST_P(FileLayer, ReadOnlyOpenKeepsContent) {
    WriteFile("keep.txt", "kept");
    host::seam::Reset();
    host::seam::SetLongNames(longNames());
    int16_t handle = FileOpen(At("keep.txt").c_str(), kOwnFileFlags);
    ASSERT_GT(handle, 0);
    // Zero-filled and longer than the content, so the four bytes read are followed by a terminator
    // for EXPECT_STREQ.
    char buffer[16] = {};
    EXPECT_EQ(4, FileRead(handle, buffer, sizeof buffer));
    EXPECT_STREQ("kept", buffer);
    EXPECT_EQ(-1, FileWrite(handle, "x", 1));  // opened for reading only
    EXPECT_EQ(9, ErrorNumber);
    FileClose(handle);
    EXPECT_EQ("kept", ReadFile("keep.txt"));
    // Just the opening calls are compared, since the read, the write and the close are logged
    // after them. The fallback uses 0x3D00, which opens without creating, where the extract flags
    // led to 0x3C00.
    std::vector<WORD> opens(DosCalls().begin(), DosCalls().begin() + (longNames() ? 1 : 2));
    EXPECT_EQ((longNames() ? std::vector<WORD>{0x716C} : std::vector<WORD>{0x716C, 0x3D00}), opens);
}

TEST_P(FileLayer, PathLandsOnDiskAsItsCharacters) {
    // "Ärger.txt" in the program's UTF-8: on disk it carries the same letter.
    int16_t handle = FileOpen(At("\xC3\x84rger.txt").c_str(), kExtractFlags);
    ASSERT_GT(handle, 0);
    FileClose(handle);
    // The expected name is spelled as a code point and joined outside At, so the check doesn't
    // repeat the byte string that was passed to FileOpen.
    EXPECT_TRUE(std::filesystem::exists(Native("") / std::filesystem::u8path(u8"\u00C4rger.txt")));
}

// Bool() yields false and true, so each TEST_P of FileLayer runs once per interface.
INSTANTIATE_TEST_SUITE_P(BothInterfaces, FileLayer, ::testing::Bool(), LongNamesLabel);

class FileFailures : public PlatformTest {};

// The file exists, so a fallback to the classic open would succeed. The -1 together with the
// single logged call shows that these errors end the attempt.
TEST_F(FileFailures, LongNameOpenErrorOtherThanMissingInterfaceIsFinal) {
    struct Case {
        WORD dosError;
        uint16_t errorNumber;
    } cases[] = {{host::kDosAccessDenied, 13}, {host::kDosTooManyOpenFiles, 24}, {host::kDosPathNotFound, 2}};
    WriteFile("there.txt", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosError);
        host::seam::Reset();
        // The second argument picks which call of the service fails, here the first one after the
        // Reset.
        host::seam::FailDosCall(0x716C, 1, c.dosError);
        EXPECT_EQ(-1, FileOpen(At("there.txt").c_str(), kOwnFileFlags));
        EXPECT_EQ(c.errorNumber, ErrorNumber);
        EXPECT_EQ(c.dosError, LastDosError);
        EXPECT_EQ((std::vector<WORD>{0x716C}), DosCalls());  // no fallback
    }
}

// Read, write, seek and close set ErrorNumber to 9 whatever DOS reported. The read case shows it:
// access denied gives 13 on an open but 9 here, while LastDosError keeps the real code.
TEST_F(FileFailures, TransferFailuresAreBadHandle) {
    WriteFile("data.bin", std::string(100, 'd'));
    struct Case {
        DWORD service;
        WORD dosError;
    } cases[] = {{0x3F, host::kDosAccessDenied},
                 {0x40, host::kDosInvalidHandle},
                 {0x42, host::kDosInvalidHandle},
                 {0x3E, host::kDosInvalidHandle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        host::seam::Reset();
        int16_t handle = FileOpen(At("data.bin").c_str(), OpenReadWrite | OpenBinary);
        ASSERT_GT(handle, 0);
        // Set after the open, so that the failure strikes the call under test. The handle is
        // read-write, so neither direction is refused for its access mode.
        host::seam::FailDosCall(c.service, 1, c.dosError);
        char buffer[10] = {};
        int32_t result = 0;
        switch (c.service) {
            case 0x3F:
                result = FileRead(handle, buffer, 10);
                break;
            case 0x40:
                result = FileWrite(handle, buffer, 10);
                break;
            case 0x42:
                // FileSeek reports failure as an unsigned value with all bits set; the cast turns
                // it into -1, so one check serves all four services.
                result = static_cast<int32_t>(FileSeek(handle, 5, 0));
                break;
            case 0x3E:
                result = FileClose(handle);
                break;
        }
        EXPECT_EQ(-1, result);
        EXPECT_EQ(9, ErrorNumber);
        EXPECT_EQ(c.dosError, LastDosError);
        FileClose(handle);  // after the failed close too: the seam kept the file open
    }
}

// DOS signals a full disk by a smaller count and no error code. FileWrite therefore has to compare
// the counts itself, which is why ErrorNumber is 28 while LastDosError stays 0.
TEST_F(FileFailures, ShortWriteIsDiskFull) {
    int16_t handle = FileOpen(At("full.bin").c_str(), kExtractFlags);
    ASSERT_GT(handle, 0);
    host::seam::ShortWrite(1, 10);
    std::string block(2048, 'b');
    EXPECT_EQ(-1, FileWrite(handle, block.data(), 2048));
    EXPECT_EQ(28, ErrorNumber);
    EXPECT_EQ(0, LastDosError);
    EXPECT_EQ(2048, FileWrite(handle, block.data(), 2048));  // the next one goes through
    FileClose(handle);
    // The 10 bytes that got through stay in the file and the next block follows them: 10 + 2048 =
    // 2058.
    EXPECT_EQ(10u + 2048u, ReadFile("full.bin").size());
}

TEST_F(FileFailures, SeekWithUnknownOriginLeavesPosition) {
    WriteFile("data.bin", "0123456789");
    int16_t handle = FileOpen(At("data.bin").c_str(), kOwnFileFlags);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(4u, FileSeek(handle, 4, 0));
    // The unchanged count proves that the origin is checked before DOS is called; the relative
    // seek by 0 afterwards reads the position back.
    int before = host::seam::DosCallCount();
    EXPECT_EQ(kSeekFailed, FileSeek(handle, 1, 3));
    EXPECT_EQ(22, ErrorNumber);
    EXPECT_EQ(before, host::seam::DosCallCount());
    EXPECT_EQ(4u, FileSeek(handle, 0, 1));
    FileClose(handle);
}

TEST_F(FileFailures, FailedTruncationOnClassicPathIsNotSuccess) {
    WriteFile("old.txt", "old content");
    host::seam::Reset();
    host::seam::SetLongNames(false);
    host::seam::FailDosCall(0x42, 1, host::kDosInvalidHandle);
    // Without OpenCreate the fallback opens with 0x3D00 and then cuts the file. The seek that
    // starts the cut is the call made to fail, and the open as a whole must then return -1.
    EXPECT_EQ(-1, FileOpen(At("old.txt").c_str(), OpenReadWrite | OpenTruncate | OpenBinary));
    EXPECT_EQ(host::kDosInvalidHandle, LastDosError);
    // Inside an open the error goes through the general mapping and gives 13, not the 9 that a
    // failed FileSeek gives its caller.
    EXPECT_EQ(13, ErrorNumber);
    // The half-opened file is closed again, not left behind.
    EXPECT_EQ((std::vector<WORD>{0x716C, 0x3D00, 0x4200, 0x3E00}), DosCalls());
}

TEST_F(FileFailures, PathBeyondTheDosCopyIsRefusedNotCut) {
    // 259 characters fit the copy that DOS gets; one more must not open (or
    // create) the file that the first 259 name.
    std::string fits = At("");
    // The backslash takes one character and the name the rest. With a folder path of 40
    // characters, 40 + 1 + 218 = 259.
    fits += "\\" + std::string(259 - fits.size() - 1, 'n');
    ASSERT_EQ(259u, fits.size());
    int16_t handle = FileOpen(fits.c_str(), kExtractFlags);
    ASSERT_GT(handle, 0);
    FileClose(handle);
    // Removed so that the folder is empty again: if the longer path were cut to 259 characters,
    // this very file would reappear and the last check would catch it.
    std::filesystem::remove(Native(fits.substr(At("").size() + 1)));

    host::seam::Reset();
    EXPECT_EQ(-1, FileOpen((fits + "x").c_str(), kExtractFlags));
    EXPECT_EQ(2, ErrorNumber);
    EXPECT_EQ(host::kDosPathNotFound, LastDosError);
    EXPECT_TRUE(std::filesystem::is_empty(Native("")));
}

// FileSetTime hands the DOS error back as its result and touches neither error variable. The
// values 0 and 77 are set beforehand so that any write to them would show.
TEST_F(FileFailures, SetTimeReportsDosErrorAndLeavesErrorState) {
    int16_t handle = FileOpen(At("t.bin").c_str(), kExtractFlags);
    ASSERT_GT(handle, 0);
    LastDosError = 0;
    ErrorNumber = 77;
    host::seam::FailDosCall(0x5701, 1, host::kDosInvalidHandle);
    EXPECT_EQ(host::kDosInvalidHandle, FileSetTime(handle, 0x2821, 0x6000));
    EXPECT_EQ(0, LastDosError);
    EXPECT_EQ(77, ErrorNumber);
    FileClose(handle);
}

TEST_F(FileFailures, MapDosErrorTable) {
    struct Case {
        WORD dosError;
        int16_t result;
        uint16_t errorNumber;
    } cases[] = {{0, 0, 0}, {2, -1, 2}, {3, -1, 2}, {4, -1, 24}, {5, -1, 13}, {18, -1, 13}, {80, -1, 13}};
    for (const Case& c : cases) {
        // A value that no row expects, so the row for error 0 proves that success clears
        // ErrorNumber instead of leaving it alone.
        ErrorNumber = 99;
        LastDosError = c.dosError;
        EXPECT_EQ(c.result, MapDosError()) << c.dosError;
        EXPECT_EQ(c.errorNumber, ErrorNumber) << c.dosError;
    }
}

class LargeFile : public PlatformTest {};

TEST_F(LargeFile, SeekFromTheStartReachesPastTwoGiB) {
    // A sparse file of 3 GiB with an end-record signature near its end, read
    // through a read-only and a read-write handle: positions from the start
    // are unsigned, distances from elsewhere signed.
    constexpr uint32_t kMarkAt = 0xC0000000u;
    WriteFile("big.bin", "");
    std::filesystem::resize_file(Native("big.bin"), uint64_t{kMarkAt} + 16);
    {
        // Opening with in and out together keeps the length set by resize_file; out alone would
        // empty the file.
        std::fstream out(Native("big.bin"), std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff{kMarkAt});
        out.write("PK\x05\x06", 4);
        ASSERT_TRUE(out.good());
    }
    for (uint16_t flags : {kOwnFileFlags, static_cast<uint16_t>(OpenReadWrite | OpenBinary)}) {
        SCOPED_TRACE(flags);
        int16_t handle = FileOpen(At("big.bin").c_str(), flags);
        ASSERT_GT(handle, 0);
        // As a signed 32-bit number 0xC0000000 is -1073741824. Origin 0 has to read the same bits
        // as 3 GiB instead of refusing a negative position.
        EXPECT_EQ(kMarkAt, FileSeek(handle, static_cast<int32_t>(kMarkAt), 0));
        char mark[4] = {};
        EXPECT_EQ(4, FileRead(handle, mark, 4));
        EXPECT_EQ(0, std::memcmp(mark, "PK\x05\x06", 4));
        // The read moved the position to kMarkAt + 4, so -4 returns to the mark. The file ends at
        // kMarkAt + 16, so -16 from the end lands there too.
        EXPECT_EQ(kMarkAt, FileSeek(handle, -4, 1));
        EXPECT_EQ(kMarkAt, FileSeek(handle, -16, 2));
        EXPECT_EQ(kMarkAt - 8, FileSeek(handle, -8, 1));
        FileClose(handle);
    }
}

// The 64-bit seek (7142h) beside 42h: positions past 4 GiB, from every
// origin, through a read-only handle (read ahead) and a read-write one
// (held writes), and its refusals.
TEST_F(LargeFile, SeekOf64BitsReachesPastFourGiB) {
    // 5 GiB is 0x140000000. If the upper half were lost on the way, the seek would land at 1 GiB,
    // where the file holds zeros and not the signature.
    constexpr int64_t kMarkAt = int64_t{5} << 30;
    WriteFile("huge.bin", "");
    std::filesystem::resize_file(Native("huge.bin"), uint64_t(kMarkAt) + 16);
    {
        std::fstream out(Native("huge.bin"), std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff{kMarkAt});
        out.write("PK\x06\x06", 4);
        ASSERT_TRUE(out.good());
    }
    for (uint16_t flags : {kOwnFileFlags, static_cast<uint16_t>(OpenReadWrite | OpenBinary)}) {
        SCOPED_TRACE(flags);
        int16_t handle = FileOpen(At("huge.bin").c_str(), flags);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(kMarkAt, FileSeek64(handle, kMarkAt, 0));
        char mark[4] = {};
        EXPECT_EQ(4, FileRead(handle, mark, 4));
        EXPECT_EQ(0, std::memcmp(mark, "PK\x06\x06", 4));
        EXPECT_EQ(kMarkAt + 4, FileSeek64(handle, 0, 1));
        EXPECT_EQ(kMarkAt, FileSeek64(handle, -16, 2));
        // The distance is close to -5 GiB, which doesn't fit in 32 bits, so this and the next line
        // test the full width of relative seeks.
        EXPECT_EQ(int64_t{100}, FileSeek64(handle, 100 - kMarkAt, 1));
        EXPECT_EQ(kMarkAt, FileSeek64(handle, kMarkAt - 100, 1));  // forward by more than 4 GiB
        EXPECT_EQ(4, FileRead(handle, mark, 4));
        EXPECT_EQ(0, std::memcmp(mark, "PK\x06\x06", 4));
        if (flags != kOwnFileFlags) {
            // The position is kMarkAt + 4 after the read, so "tail" lands right behind the
            // signature and leaves it intact. The relative seek must count these 4 bytes even
            // while they are held.
            EXPECT_EQ(4, FileWrite(handle, "tail", 4));  // held, then written past 4 GiB
            EXPECT_EQ(kMarkAt + 8, FileSeek64(handle, 0, 1));
        }
        ErrorNumber = 0;
        EXPECT_EQ(-1, FileSeek64(handle, 0, 3));
        EXPECT_EQ(22, ErrorNumber);
        EXPECT_EQ(0, FileClose(handle));
        EXPECT_EQ(-1, FileSeek64(handle, 0, 0));  // a closed handle
        EXPECT_EQ(9, ErrorNumber);
    }
    // Our own service, not a long-name one: there without that interface too.
    host::seam::SetLongNames(false);
    int16_t handle = FileOpen(At("huge.bin").c_str(), kOwnFileFlags);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(kMarkAt, FileSeek64(handle, kMarkAt, 0));
    FileClose(handle);
    // Read back through the host's own stream, past the file layer, to show that the held bytes
    // reached the disk at the right offset.
    std::ifstream in(Native("huge.bin"), std::ios::binary);
    in.seekg(std::streamoff{kMarkAt + 4});
    char tail[4] = {};
    in.read(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "tail");
}

}  // namespace
