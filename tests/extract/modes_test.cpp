// Unix modes from the central directory (made-by 3, the high 16 bits of the
// external attributes): the run gives them to the files it extracted, only
// their read, write and execute bits within the umask, and to no file it
// did not extract or cannot match to its central record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extract/walker.h"
#include "host/host.h"
#include "host/seams.h"
#include "run_fixture.h"
#include "support/zip_writer.h"

using namespace host;

using test::BuildZip;
using test::Member;

namespace {

// The high byte, 3, marks the attributes as Unix ones; the low byte is the ZIP version, 0x14 for
// 2.0.
constexpr uint16_t kMadeByUnix = 0x0314;
constexpr mode_t kMask = 022;
constexpr mode_t kFresh = 0666 & ~kMask;  // what a file is made with

class Modes : public RunFixture {
protected:
    void SetUp() override {
        // The umask belongs to the whole process, so the old one is kept here and put back in
        // TearDown; otherwise later tests would create files under 022.
        RunFixture::SetUp();
        oldMask_ = umask(kMask);
    }
    void TearDown() override {
        umask(oldMask_);
        RunFixture::TearDown();
    }
    // A failed stat gives 07777, which no test expects, so a missing file fails the comparison.
    // The mask drops the file type but keeps set-uid, set-gid and sticky, so a leaked 04000 would
    // show.
    mode_t ModeOf(const std::string& name) const {
        struct stat info;
        return stat((Out() / name).c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
    }
    mode_t oldMask_ = 0;
};

// The mode goes in the high 16 bits: 0100755 is 0x81ED and becomes 0x81ED0000. The name is
// appended to the data, so members differ in content.
Member Unix(const std::string& name, uint32_t mode, const std::string& data = "inhalt") {
    Member m;
    m.name = name;
    m.data = data + name;
    m.madeBy = kMadeByUnix;
    m.externalAttributes = mode << 16;
    return m;
}

TEST_F(Modes, ExtractedFilesGetTheirAccessBitsWithinTheUmask) {
    Member dos;
    dos.name = "dos.txt";
    dos.data = "aus DOS";
    dos.externalAttributes = 0x20;
    const std::vector<Member> members = {
        Unix("bin/start.sh", 0100755), Unix("geheim.txt", 0100600),
        Unix("offen.txt", 0100666),    Unix("suid", 0104755),
        Unix("ohne-typ", 0750),        Unix("verweis", 0120777),
        Unix("leer-modus", 0100000),   dos,
    };
    ASSERT_EQ(kRunComplete, Run(BuildZip(members)));
    // With umask 022, 0666 becomes 0644 and 0104755 becomes 0755. A mode without type bits still
    // counts; a link's type or empty access bits leave the file at kFresh.
    struct Case {
        const char* name;
        mode_t mode;
    } cases[] = {
        {"bin/start.sh", 0755}, {"geheim.txt", 0600}, {"offen.txt", 0644},    {"suid", 0755},
        {"ohne-typ", 0750},     {"verweis", kFresh},  {"leer-modus", kFresh}, {"dos.txt", kFresh},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mode, ModeOf(c.name)) << c.name;
}

TEST_F(Modes, CentralRecordsInAnotherOrderGiveNoFileAnotherOnesMode) {
    // Neither 0700 nor 0640 equals kFresh (0644), so a file given its own mode or the other's
    // would fail.
    ASSERT_EQ(kRunComplete,
              Run(BuildZip({Unix("eins.sh", 0100700, "a"), Unix("zwei.txt", 0100640, "bb")}, 0, true)));
    EXPECT_EQ(kFresh, ModeOf("eins.sh"));
    EXPECT_EQ(kFresh, ModeOf("zwei.txt"));
}

TEST_F(Modes, AFileKeptInTheOverwriteQuestionKeepsItsMode) {
    std::filesystem::create_directories(Out());
    const std::string kept = (Out() / "behalten.txt").string();
    {
        std::FILE* f = std::fopen(kept.c_str(), "wb");
        std::fputs("alt", f);
        std::fclose(f);
    }
    // 0640 differs from both kFresh and the archive's 0755, so any change would show.
    chmod(kept.c_str(), 0640);
    host::seam::PushMessageBoxAnswer(IDNO);
    ASSERT_EQ(kRunComplete, Run(BuildZip({Unix("behalten.txt", 0100755), Unix("neu.sh", 0100755)})));
    EXPECT_EQ(0640u, ModeOf("behalten.txt"));
    EXPECT_EQ(0755u, ModeOf("neu.sh"));
}

}  // namespace
