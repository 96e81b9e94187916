// Writes that the Linux host holds back: every call sees the file as the
// platform would have it at that moment, and a held write that failed fails
// the next call on its handle, once.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support.h"

namespace {

using host::DosRegisters;
using host::WORD;
using test::Dos;

class HeldWritesTest : public test::ScratchTest {};

constexpr WORD kBlock = 2048;  // the program's block size

std::string Block(char fill) { return std::string(kBlock, fill); }

off_t SizeOnDisk(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Both ways the program creates a file: the classic create and the
// extended open, which makes a missing file exclusively.
TEST_F(HeldWritesTest, OtherCallsSeeTheHeldBytes) {
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "716Ch" : "3Ch");
        std::remove("f");
        // 716Ch: read and write, deny none; empty an existing file, create a missing one.
        const DosRegisters create =
            dos_call::Call(extended ? 0x716C : 0x3C00).Bx(0x42).Dx(0x12).DsSi("f").DsDx("f").Run();
        ASSERT_FALSE(create.carry);
        const WORD h = create.ax;
        const std::string a = Block('a'), b = Block('b');
        ASSERT_EQ(Dos(0x4000, a.data(), h, kBlock).ax, kBlock);

        // A second handle, opened by name, reads what was written.
        const DosRegisters reader = Dos(0x3D00, "f");
        ASSERT_FALSE(reader.carry);
        char buffer[2 * kBlock] = {};
        EXPECT_EQ(Dos(0x3F00, buffer, reader.ax, 16).ax, 16);
        EXPECT_EQ(std::string(buffer, 16), a.substr(0, 16));
        // The first handle writes over those bytes and on behind them (held):
        // the second reads the new bytes, not what it had read before.
        EXPECT_FALSE(Dos(0x4200, nullptr, h, 0, 0).carry);
        ASSERT_EQ(Dos(0x4000, b.data(), h, kBlock).ax, kBlock);
        ASSERT_EQ(Dos(0x4000, a.data(), h, kBlock).ax, kBlock);
        EXPECT_FALSE(Dos(0x4200, nullptr, reader.ax, 0, 0).carry);
        EXPECT_EQ(Dos(0x3F00, buffer, reader.ax, 2 * kBlock).ax, 2 * kBlock);
        EXPECT_EQ(std::string(buffer, 2 * kBlock), b + a);
        EXPECT_EQ(Dos(0x4202, nullptr, reader.ax, 0, 0).ax, 2 * kBlock)
            << "the end seen from the other handle";
        Dos(0x3E00, nullptr, reader.ax);

        ASSERT_EQ(Dos(0x4000, a.data(), h, kBlock).ax, kBlock);
        char record[host::kFindDataSize] = {};
        const DosRegisters find = dos_call::Call(0x714E).Cx(0).DsDx("f").EsDi(record).Run();
        ASSERT_FALSE(find.carry);
        uint32_t found;
        std::memcpy(&found, record + host::kFindDataSizeLow, 4);
        EXPECT_EQ(found, 3u * kBlock) << "the find reports the size with the held bytes";
        Dos(0x71A1, nullptr, find.ax);

        // The handle itself: the end, a read of what it wrote, a cut.
        EXPECT_EQ(Dos(0x4000, b.data(), h, kBlock).ax, kBlock);
        EXPECT_EQ(Dos(0x4202, nullptr, h, 0, 0).ax, 4 * kBlock);
        EXPECT_FALSE(Dos(0x4200, nullptr, h, 0, kBlock).carry);
        EXPECT_EQ(Dos(0x3F00, buffer, h, kBlock).ax, kBlock);
        EXPECT_EQ(std::string(buffer, kBlock), a);
        EXPECT_FALSE(Dos(0x4000, nullptr, h, 0).carry);
        EXPECT_EQ(SizeOnDisk("f"), 2 * kBlock);

        // The time set is the time the file keeps: no held byte lands after it.
        EXPECT_EQ(Dos(0x4000, a.data(), h, kBlock).ax, kBlock);
        EXPECT_FALSE(Dos(0x5701, nullptr, h, 0x6000, 0x2821).carry);  // 1 January 2000, 12:00
        EXPECT_FALSE(Dos(0x3E00, nullptr, h).carry);
        struct stat info;
        ASSERT_EQ(stat("f", &info), 0);
        struct tm local;
        localtime_r(&info.st_mtime, &local);
        EXPECT_EQ(local.tm_year, 100);
        EXPECT_EQ(local.tm_hour, 12);
        EXPECT_EQ(test::ReadAll("f"), b + a + a);
    }
}

// The disk takes 100 bytes of a held block. The write itself succeeds; the
// next call on the handle, whichever it is, fails with "disk full", and only
// that call: the one after it answers as usual.
TEST_F(HeldWritesTest, FailedHeldWriteFailsTheNextCallOnItsHandle) {
    struct Case {
        const char* what;
        WORD ax;  // the next call
        WORD cx, dx;
    } cases[] = {
        {"write", 0x4000, kBlock, 0},
        {"seek", 0x4201, 0, 0},
        {"read", 0x3F00, 16, 0},
        {"set time", 0x5701, 0x6000, 0x2821},
        {"write of nothing", 0x4000, 0, 0},
        {"close", 0x3E00, 0, 0},
    };
    const std::string block = Block('x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::seam::Reset();
        const WORD h = test::CreateFile("f");
        host::seam::LimitDiskSpace(100);
        const DosRegisters held = Dos(0x4000, block.data(), h, kBlock);
        EXPECT_FALSE(held.carry);
        EXPECT_EQ(held.ax, kBlock);
        EXPECT_EQ(SizeOnDisk("f"), 0) << "the block is held";
        // Calls by name and on other handles put the block on disk but do
        // not report its failure.
        const WORD other = test::CreateFile("g");
        EXPECT_EQ(SizeOnDisk("f"), 100);
        EXPECT_FALSE(Dos(0x3E00, nullptr, other).carry);

        char buffer[kBlock];
        const DosRegisters next = Dos(c.ax, c.ax == 0x4000 ? block.data() : buffer, h, c.cx, c.dx);
        EXPECT_TRUE(next.carry);
        EXPECT_EQ(next.ax, host::kDosDiskFull);
        if (c.ax != 0x3E00) {
            EXPECT_FALSE(Dos(0x4201, nullptr, h, 0, 0).carry) << "reported once";
            EXPECT_FALSE(Dos(0x3E00, nullptr, h).carry);
        } else {
            EXPECT_TRUE(Dos(0x3E00, nullptr, h).carry) << "the failed close closed the handle all the same";
        }
        EXPECT_EQ(test::ReadAll("f"), block.substr(0, 100));
    }
}

// A device whose every write meets a full disk (/dev/full): the held block
// fails at the close, as the platform's own full disk is reported.
TEST_F(HeldWritesTest, FullDeviceFailsAtClose) {
    const DosRegisters open = Dos(0x3D01, "\\dev\\full");
    ASSERT_FALSE(open.carry) << "DOS error " << open.ax;
    const std::string block = Block('x');
    EXPECT_EQ(Dos(0x4000, block.data(), open.ax, kBlock).ax, kBlock);
    const DosRegisters close = Dos(0x3E00, nullptr, open.ax);
    EXPECT_TRUE(close.carry);
    EXPECT_EQ(close.ax, host::kDosDiskFull);
}

}  // namespace
