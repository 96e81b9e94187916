// Damaged archives and failing file services: each ends the run with its
// message and result 2, closes the output file, and keeps what was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "doubles.h"
#include "common/globals.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/seams.h"
#include "run_fixture.h"
#include "support/zip_writer.h"

using namespace host;

using test::BuildZip;
using test::Member;

namespace {

using Failures = RunFixture;

std::string ReadErrorText(const std::string& path) {
    return "Fehler beim Lesen von " + path +
           ". Mögliche Ursache: Fehlerhafter Datenträger oder Dateiübertragungsfehler.";
}

const char kBadHeader[] = "Ungültiger ZIP-Dateikopf. Mögliche Ursache: Dateiübertragungsfehler.";

std::string ThreeMembers() {
    return BuildZip({Member{"a.txt", std::string(3000, 'a')}, Member{"b.txt", std::string(5000, 'b')},
                     Member{"c.txt", "c"}});
}

// Cutting the archive anywhere before its end record: a short read of a
// signature, a header, a name or member data, all reported with the own path.
TEST_F(Failures, TruncatedArchiveReportsReadErrorWithOwnPath) {
    const std::string archive = ThreeMembers();
    // a.txt's record is 30 + 5 + 3000 bytes; b.txt's begins right behind it.
    const size_t cuts[] = {0, 2, 20, 32, 1000, 3035, 3037, 3070, 6000, archive.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        doubles::Reset();
        std::filesystem::remove_all(Out());
        EXPECT_EQ(Run(archive.substr(0, cut)), kRunFailed);
        ASSERT_EQ(FatalTexts().size(), 1u);
        EXPECT_EQ(FatalTexts()[0], ReadErrorText(sfxPath_));
        EXPECT_EQ(OutputHandle, 0);
        EXPECT_EQ(RunBusy, 0);
        EXPECT_EQ(doubles::Calls().cursors.back(), IDC_ARROW);
    }
}

// What an automatic run's exit code is made of: whether the archive's bytes
// were at fault, and how many file members the walk met.
TEST_F(Failures, RunTellsWhetherTheArchiveWasAtFault) {
    Member badCrc{"a.txt", "a"};
    badCrc.crcGiven = true;
    badCrc.crc = 0x12345678;
    std::string badHeader = ThreeMembers();
    badHeader.insert(3035, "PK\x03\x05");
    struct Case {
        const char* what;
        std::string archive;
        uint16_t result;
        bool damaged;
        uint32_t found;
        bool diskFull = false;
    } cases[] = {
        {"sound", ThreeMembers(), kRunComplete, false, 3},
        {"a folder entry is no member", BuildZip({Member{"d/", ""}, Member{"d/x", "x"}}), kRunComplete, false,
         1},
        {"CRC mismatch", BuildZip({badCrc}), kRunFailed, true, 1},
        {"bad signature", badHeader, kRunFailed, true, 1},
        {"cut short", ThreeMembers().substr(0, 1000), kRunFailed, true, 1},
        {"method 6", BuildZip({Member{"m.txt", "m", 6}}), kRunFailed, false, 1},
        {"disk full", ThreeMembers(), kRunFailed, false, 1, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::seam::Reset();
        doubles::Reset();
        std::filesystem::remove_all(Out());
        if (c.diskFull) host::seam::ShortWrite(1, 100);
        ArchiveDamaged = c.damaged ? 0 : 1;  // left over from an earlier run
        MembersFound = 77;
        EXPECT_EQ(Run(c.archive), c.result);
        EXPECT_EQ(ArchiveDamaged, c.damaged ? 1 : 0);
        EXPECT_EQ(MembersFound, c.found);
    }
}

TEST_F(Failures, CompressedSizePastTheEndOfTheFile) {
    struct Case {
        const char* name;  // ".." is skipped with its data: the skip seeks
        uint32_t size;
    } cases[] = {{"file.txt", 100000}, {"..", 100000}, {"..", 0xFFFFFFF0u}, {"file.txt", 0x80000000u}};
    OverwriteFlag = 2;  // file.txt is there from the case before
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " with size " << c.size);
        doubles::Reset();
        Member m{c.name, "short"};
        m.sizeGiven = true;
        m.compressedSize = c.size;
        EXPECT_EQ(Run(BuildZip({m})), kRunFailed);
        ASSERT_EQ(FatalTexts().size(), 1u);
        EXPECT_EQ(FatalTexts()[0], ReadErrorText(sfxPath_));
    }
}

TEST_F(Failures, UnknownSignatureIsABadHeader) {
    std::string archive = ThreeMembers();
    archive.insert(3035, "PK\x03\x05");  // between a.txt and b.txt
    EXPECT_EQ(Run(archive), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0], kBadHeader);
    EXPECT_EQ(test::ReadAll(Out() / "a.txt"), std::string(3000, 'a'));
    EXPECT_FALSE(std::filesystem::exists(Out() / "b.txt"));
}

TEST_F(Failures, SeekToTheArchiveThatFailsIsAnIoError) {
    host::seam::FailDosCall(0x42, 1, 6);
    EXPECT_EQ(Run(ThreeMembers()), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0], "E/A-Fehler bei Datei. Mögliche Ursache: Dateiübertragungsfehler.");
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(Failures, ShortReadOfMemberData) {
    host::seam::ShortRead(4, 100);  // signature, header, name, then the first data block
    EXPECT_EQ(Run(ThreeMembers()), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0], ReadErrorText(sfxPath_));
    EXPECT_TRUE(std::filesystem::exists(Out() / "a.txt"));
    EXPECT_EQ(OutputHandle, 0);
}

// Disk full in the middle of b.txt: a.txt stays whole, b.txt keeps what was
// written, the message names it, and c.txt is not begun.
TEST_F(Failures, DiskFullMidFileKeepsThePartialFile) {
    host::seam::ShortWrite(3, 100);  // a.txt takes writes 1 and 2
    EXPECT_EQ(Run(ThreeMembers()), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0],
              "Fehler beim Schreiben von " + OutDos("b.txt") + ". Mögliche Ursache: Datenträger voll.");
    EXPECT_EQ(test::ReadAll(Out() / "a.txt"), std::string(3000, 'a'));
    EXPECT_EQ(test::ReadAll(Out() / "b.txt"), std::string(100, 'b'));
    EXPECT_FALSE(std::filesystem::exists(Out() / "c.txt"));
    EXPECT_EQ(OutputHandle, 0);
}

// The host may hold writes back and report a failed one at the next call on
// the file, which for a member's last blocks is its set-time or its close:
// these are checked as a write is. Each case ends the run with the write
// error naming b.txt, which keeps what reached the disk; c.txt is not begun.
TEST_F(Failures, FailuresAfterTheLastWriteAreWriteErrors) {
    const std::string big(100000, 'b');  // more than the host holds at once
    const std::string archive = BuildZip(
        {Member{"a.txt", std::string(3000, 'a')}, Member{"b.txt", big}, Member{"c.txt", "c"}});
    struct Case {
        const char* what;
        void (*arm)();
        size_t kept;  // bytes of b.txt on disk after the run
    } cases[] = {
        {"disk full in b.txt's first held bytes, found at a later write",
         [] { host::seam::LimitDiskSpace(3000 + 1000); }, 1000},
        {"disk full in b.txt's last held bytes, found at its set-time",
         [] { host::seam::LimitDiskSpace(3000 + 99000); }, 99000},
        {"set-time of b.txt failed by its handle",
         [] { host::seam::FailDosCall(0x5701, 2, host::kDosInvalidHandle); }, big.size()},
        {"close of b.txt refused", [] { host::seam::FailDosCall(0x3E, 2, host::kDosInvalidHandle); },
         big.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::seam::Reset();
        doubles::Reset();
        std::filesystem::remove_all(Out());
        c.arm();
        EXPECT_EQ(Run(archive), kRunFailed);
        ASSERT_EQ(FatalTexts().size(), 1u);
        EXPECT_EQ(FatalTexts()[0],
                  "Fehler beim Schreiben von " + OutDos("b.txt") + ". Mögliche Ursache: Datenträger voll.");
        EXPECT_EQ(test::ReadAll(Out() / "a.txt"), std::string(3000, 'a'));
        EXPECT_EQ(test::ReadAll(Out() / "b.txt"), big.substr(0, c.kept));
        EXPECT_FALSE(std::filesystem::exists(Out() / "c.txt"));
        EXPECT_EQ(OutputHandle, 0);
    }
}

// A set-time that the platform refuses (a date it cannot represent, a file
// we may write but not re-date) is no write error: the member is extracted
// with whatever time the platform left it, and the run goes on.
TEST_F(Failures, SetTimeThePlatformRefusesDoesNotEndTheRun) {
    const std::string archive = BuildZip({Member{"a.txt", std::string(3000, 'a')},
                                          Member{"b.txt", std::string(100000, 'b')}, Member{"c.txt", "c"}});
    host::seam::RefuseSetTime(2);  // b.txt's
    EXPECT_EQ(Run(archive), kRunComplete);
    EXPECT_TRUE(FatalTexts().empty());
    EXPECT_EQ(test::ReadAll(Out() / "b.txt"), std::string(100000, 'b'));
    EXPECT_EQ(test::ReadAll(Out() / "c.txt"), "c");
}

TEST_F(Failures, OutputFileThatCannotBeCreated) {
    host::seam::FailDosCall(0x716C, 3, 5);  // the own file, a.txt, then b.txt
    EXPECT_EQ(Run(ThreeMembers()), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0], "Ausgabe-Datei kann nicht erstellt werden: " + OutDos("b.txt"));
    EXPECT_FALSE(std::filesystem::exists(Out() / "b.txt"));
    EXPECT_EQ(OutputHandle, 0);
}

// A file where a folder should be: the folder inside it cannot be made.
TEST_F(Failures, FolderThatCannotBeMade) {
    std::filesystem::create_directories(Out());
    { std::ofstream(Out() / "made") << "a file"; }
    EXPECT_EQ(Run(BuildZip({Member{"first.txt", "1"}, Member{"made/refused/x.txt", "x"}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0],
              "Konnte " + OutDos("made\\refused") + " nicht erstellen - Unzip-Vorgang wird abgebrochen");
    EXPECT_EQ(test::ReadAll(Out() / "first.txt"), "1");
    EXPECT_EQ(test::ReadAll(Out() / "made"), "a file");
}

}  // namespace
