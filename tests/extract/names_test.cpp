// Member names are outside input: whatever they hold, nothing is written
// outside the target folder and no buffer is overrun. Also the name fix-up
// for systems without long names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "doubles.h"
#include "common/globals.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/seams.h"
#include "run_fixture.h"
#include "support/zip_writer.h"

using namespace host;

using test::BuildZip;
using test::Crc32Of;
using test::Member;

namespace {

class HostileNames : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // A name that escaped would land in the scratch folder (as drive C:
        // it stands for "/" too), where the check below finds it.
        out_ = scratch_ / "deep" / "out";
        setenv("KELVORSFX_DRIVE_C", scratch_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KELVORSFX_DRIVE_C");
        RunFixture::TearDown();
    }
    // Every file under the scratch folder but the self-extracting file.
    std::vector<std::string> FilesOutsideOut() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_)) {
            std::string relative = std::filesystem::relative(entry.path(), scratch_).generic_string();
            if (entry.is_regular_file() && relative != "setup.exe" && relative.rfind("deep/out/", 0) != 0)
                found.push_back(relative);
        }
        return found;
    }
};

TEST_F(HostileNames, StayInsideTheTargetFolder) {
    struct Case {
        const char* name;
        const char* lands;  // under the target folder; "" = skipped
    } cases[] = {
        {"../evil1.txt", "evil1.txt"},
        {"..\\..\\evil2.txt", "evil2.txt"},
        {"a/../../../evil3.txt", "a/evil3.txt"},
        {"/evil4.txt", "evil4.txt"},
        {"//evil5.txt", "evil5.txt"},
        {"C:\\evil6.txt", "evil6.txt"},
        {"C:evil7.txt", "evil7.txt"},
        {"\\\\host\\share\\evil8.txt", "host/share/evil8.txt"},
        {".. /evil9.txt", "evil9.txt"},
        {"..", ""},
        {"", ""},
    };
    std::vector<Member> members;
    for (const Case& c : cases) members.push_back(Member{c.name, std::string("payload of ") + c.name});
    members.push_back(Member{"last.txt", "the walk went on"});

    ASSERT_EQ(Run(BuildZip(members)), kRunComplete);
    EXPECT_TRUE(FatalTexts().empty());
    for (const Case& c : cases) {
        if (*c.lands) {
            EXPECT_EQ(test::ReadAll(Out() / c.lands), std::string("payload of ") + c.name) << c.name;
        }
    }
    EXPECT_EQ(test::ReadAll(Out() / "last.txt"), "the walk went on");
    EXPECT_EQ(FilesExtracted, 10);
    EXPECT_EQ(FilesOutsideOut(), std::vector<std::string>{});
}

// A target folder on a drive: every folder of the path is made in turn from
// the outside in, and the bare drive is never made.
TEST_F(HostileNames, FoldersOnADriveAreMadeButNeverTheDrive) {
    out_ = "C:\\OUT";
    ASSERT_EQ(Run(BuildZip({Member{"a/b/c.txt", "deep"}})), kRunComplete);
    EXPECT_EQ(test::ReadAll(scratch_ / "OUT/a/b/c.txt"), "deep");
    EXPECT_EQ(host::seam::DosCallCount(0x7139), 3);  // C:\OUT, C:\OUT\a, C:\OUT\a\b
}

// Every prefix of the target path is looked at from the outside in: the
// drive (never made), then each folder, made where it is missing. A folder
// that cannot be made ends the run with its own name, and nothing deeper is
// tried.
TEST_F(HostileNames, FoldersAreMadeFromTheDriveInwards) {
    out_ = "C:\\OUT";
    ASSERT_EQ(Run(BuildZip({Member{"a/b/c.txt", "deep"}})), kRunComplete);
    // From the member's long-name probe to the creation of its file: a find
    // for C: alone, then a find and a make for each folder, then the find of
    // the overwrite test.
    const std::vector<WORD>& calls = host::seam::DosCalls();
    auto from = std::find(calls.begin(), calls.end(), 0x71A0);
    auto to = std::find(from, calls.end(), 0x716C);
    EXPECT_EQ(std::vector<WORD>(from, to),
              (std::vector<WORD>{0x71A0, 0x714E, 0x714E, 0x7139, 0x714E, 0x7139, 0x714E, 0x7139, 0x714E}));

    const char* const folders[] = {"C:\\OUT", "C:\\OUT\\a", "C:\\OUT\\a\\b"};
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(folders[nth - 1]);
        std::filesystem::remove_all(scratch_ / "OUT");
        host::seam::Reset();
        doubles::Reset();
        host::seam::FailDosCall(0x7139, nth, host::kDosPathNotFound);
        EXPECT_EQ(Run(BuildZip({Member{"a/b/c.txt", "deep"}})), kRunFailed);
        ASSERT_EQ(FatalTexts().size(), 1u);
        EXPECT_EQ(FatalTexts()[0], std::string("Konnte ") + folders[nth - 1] +
                                       " nicht erstellen - Unzip-Vorgang wird abgebrochen");
        EXPECT_EQ(host::seam::DosCallCount(0x7139), nth);
    }
}

using Names = RunFixture;

// Without long names: slash to backslash, blank and plus to underscores;
// with them the name is kept (only the slash becomes a backslash).
TEST_F(Names, FixUpWithoutLongNames) {
    struct Case {
        bool longNames;
        const char* lands;
    } cases[] = {{false, "docs/read_me_.txt"}, {true, "docs/read me+.txt"}};
    for (const Case& c : cases) {
        host::seam::Reset();
        host::seam::SetLongNames(c.longNames);
        std::filesystem::remove_all(Out());
        ASSERT_EQ(Run(BuildZip({Member{"docs/read me+.txt", "text"}})), kRunComplete);
        EXPECT_EQ(test::ReadAll(Out() / c.lands), "text") << c.lands;
        EXPECT_EQ(ListFiles(Out()).size(), 1u);
    }
}

// Info-ZIP's Unicode path field: tag, size, version 1, the CRC-32 of the
// stored name it stands for, the name in UTF-8.
std::string UnicodePathField(const std::string& utf8, uint32_t crc) {
    std::string field = "\x75\x70";
    const size_t size = 5 + utf8.size();
    field += static_cast<char>(size & 0xFF);
    field += static_cast<char>(size >> 8);
    field += '\x01';
    for (int i = 0; i < 4; ++i) field += static_cast<char>(crc >> (8 * i));
    return field + utf8;
}

// Every name lands in UTF-8: as stored when bit 11 says so (and it is), from
// a Unicode path field whose CRC-32 matches the stored name, else from code
// page 850, with long names and without. 850's characters that 1252 lacks
// (dotless i, box drawing) land as themselves.
TEST_F(Names, EveryNameLandsInUtf8) {
    const std::string polish =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA-\xE2\x82\xAC\xE2\x80\x93.txt";  // no blank: short names change it
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC/\xCE\xB1\xD0\x96.txt";
    struct Case {
        const char* what;
        std::string stored;
        uint16_t flags;
        std::string extra;
        std::string lands;
    };
    const std::string stale = "old.txt";
    const Case cases[] = {
        {"bit 11", polish, 0x0800, "", polish},
        {"bit 11, a folder in it", japanese, 0x0800, "", japanese},
        {"850",
         "d\xD5r/Tabelle\xC4"
         "1\x84.txt",
         0, "",
         "d\xC4\xB1r/Tabelle\xE2\x94\x80"
         "1\xC3\xA4.txt"},
        {"bit 11 but not UTF-8: 850", "M\x84rz.txt", 0x0800, "", "M\xC3\xA4rz.txt"},
        {"Unicode path field", "_.txt", 0, UnicodePathField(polish, Crc32Of("_.txt")), polish},
        {"stale Unicode path field", stale, 0, UnicodePathField(polish, Crc32Of("other.txt")), stale},
        {"field behind another", "_2.txt", 0,
         std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9) +
             UnicodePathField(japanese, Crc32Of("_2.txt")),
         japanese},
    };
    for (bool longNames : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (longNames ? ", long names" : ", short names"));
            host::seam::Reset();
            doubles::Reset();
            host::seam::SetLongNames(longNames);
            std::filesystem::remove_all(Out());
            Member m{c.stored, "data"};
            m.flags = c.flags;
            m.extra = c.extra;
            ASSERT_EQ(Run(BuildZip({m})), kRunComplete);
            EXPECT_TRUE(FatalTexts().empty());
            EXPECT_EQ(test::ReadAll(Out() / c.lands), "data");
            EXPECT_EQ(ListFiles(Out()).size(), 1u);
        }
    }
}

// Lengths are bytes: a stored name within the 261 bytes that grows past them
// in UTF-8 ends the run as a name that is too long, and so does a Unicode
// path field's name beyond them.
TEST_F(Names, NameTooLongInUtf8EndsTheRun) {
    const std::string grows(200, '\x84');  // 200 bytes of 850, 400 of UTF-8
    std::string longUtf8;
    for (int i = 0; i < 131; ++i) longUtf8 += "\xC3\xA4";  // 262 bytes
    const std::vector<Member> archives[] = {
        {Member{grows, "data"}},
        {[&] {
            Member m{"short.txt", "data"};
            m.extra = UnicodePathField(longUtf8, Crc32Of(m.name));
            return m;
        }()},
    };
    for (const auto& members : archives) {
        doubles::Reset();
        std::filesystem::remove_all(Out());
        EXPECT_EQ(Run(BuildZip(members)), kRunFailed);
        ASSERT_EQ(FatalTexts().size(), 1u);
        EXPECT_NE(FatalTexts()[0].find("zu lang"), std::string::npos) << FatalTexts()[0];
        EXPECT_TRUE(ListFiles(Out()).empty());
    }
}

TEST_F(Names, RealArchiveWithoutLongNames) {
    host::seam::SetLongNames(false);
    ASSERT_EQ(RunFixtureArchive("zip-deflated.zip"), kRunComplete);
    EXPECT_EQ(test::ReadAll(Out() / "docs/read_me_.txt"),
              test::ReadAll(FixturePath("tree/docs/read me+.txt")));
    EXPECT_EQ(test::ReadAll(Out() / "docs/deep/leaf.bin"),
              test::ReadAll(FixturePath("tree/docs/deep/leaf.bin")));
}

TEST_F(Names, EmptyNameIsSkippedWithItsData) {
    // The data of the nameless member is itself a local record: were it not
    // skipped, "inner.txt" would appear.
    const std::string inner = BuildZip({Member{"inner.txt", "smuggled"}});
    const std::string innerRecord = inner.substr(0, inner.find("PK\x01\x02"));
    ASSERT_EQ(Run(BuildZip({Member{"", innerRecord}, Member{"after.txt", "after"}})), kRunComplete);
    EXPECT_FALSE(std::filesystem::exists(Out() / "inner.txt"));
    EXPECT_EQ(test::ReadAll(Out() / "after.txt"), "after");
}

TEST_F(Names, DirectoryEntryIsFollowedByTheNextRecordAtOnce) {
    ASSERT_EQ(Run(BuildZip({Member{"folder/", ""}, Member{"folder\\", ""}, Member{"x.txt", "x"}})),
              kRunComplete);
    EXPECT_FALSE(std::filesystem::exists(Out() / "folder"));
    EXPECT_EQ(test::ReadAll(Out() / "x.txt"), "x");
}

TEST_F(Names, LocalNameLongerThanTheBufferEndsTheRun) {
    const std::string longName(300, 'n');
    EXPECT_EQ(Run(BuildZip({Member{"before.txt", "b"}, Member{longName, "x"}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(FatalTexts()[0],
              "Der Name eines Eintrags im ZIP-Archiv ist zu lang. Unzip-Vorgang wird abgebrochen.");
    EXPECT_EQ(ListFiles(Out()).size(), 1u);
}

TEST_F(Names, CentralNameLongerThanTheBufferIsPassedOver) {
    Member m{"short.txt", "s"};
    m.centralName = std::string(4000, 'c');
    ASSERT_EQ(Run(BuildZip({m, Member{"second.txt", "2"}})), kRunComplete);
    EXPECT_TRUE(FatalTexts().empty());
    EXPECT_EQ(test::ReadAll(Out() / "second.txt"), "2");
}

// The file layer hands DOS at most 259 characters: a joined path of 259 is
// written, one of 260 is refused before anything is made for it.
TEST_F(Names, TargetPathLimitIs259Characters) {
    const size_t folder = OutDos().size() + 1;  // the target folder and its backslash
    auto NameOfTotal = [&](size_t total) {
        std::string name;
        size_t left = total - folder;
        while (left > 100) {
            name += std::string(99, 'd') + "/";
            left -= 100;
        }
        return name + std::string(left, 'f');
    };
    const std::string fits = NameOfTotal(259), tooLong = NameOfTotal(260);
    ASSERT_EQ(Run(BuildZip({Member{fits, "fits"}})), kRunComplete);
    EXPECT_EQ(test::ReadAll(Out() / fits), "fits");

    std::filesystem::remove_all(Out());
    EXPECT_EQ(Run(BuildZip({Member{tooLong, "long"}})), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    std::string shown = tooLong;
    for (char& c : shown)
        if (c == '/') c = '\\';
    EXPECT_EQ(FatalTexts()[0], "Der Zielpfad für " + shown + " ist zu lang. Unzip-Vorgang wird abgebrochen.");
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

}  // namespace
