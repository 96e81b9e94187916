// The DOS services of the Windows host, called as the file layer and the
// directory services call them, with the long-name interface present and
// absent; results checked on disk through std::filesystem, which goes
// through the system's wide functions and so is independent of ours.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/seams.h"
#include "wine_links.h"

#include "../host_shared/dos_call.h"
#include "../host_shared/read_ahead_cases.h"

using namespace host;

namespace {

namespace fs = std::filesystem;

using dos_call::Call;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A fresh scratch folder, made current; the seams reset.
class DosTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::seam::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / (std::string("kv_w32_") + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        home_ = fs::current_path();
        fs::current_path(root_);  // DOS paths below are relative to the scratch folder
    }
    void TearDown() override {
        host::seam::Reset();
        host::SetTargetFolder("");  // lets go of the folder the last open walked to
        fs::current_path(home_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void Write(const char* name, const std::string& bytes) {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    WORD LongOpen(const char* path, WORD access, WORD action, host::DosRegisters* out = nullptr) {
        host::DosRegisters r = Call(0x716C).Bx(0x40 | access).Cx(0).Dx(action).DsSi(path).Run();
        if (out) *out = r;
        return r.carry ? 0 : r.ax;
    }
    void Close(WORD handle) { EXPECT_FALSE(Call(0x3E00).Bx(handle).Run().carry); }

    fs::path root_, home_;
};

namespace {

TEST_F(DosTest, ClassicServicesWorkWhileLongNamesAreAbsent) {
    host::seam::SetLongNames(false);
    const WORD longServices[] = {0x7139, 0x713B, 0x714E, 0x71A1, 0x716C, 0x71A0, 0x7160};
    for (WORD ax : longServices) {
        char path[] = "C:\\";
        BYTE record[host::kFindDataSize];
        host::DosRegisters r = Call(ax).DsDx(path).DsSi(path).EsDi(record).Cx(16).Run();
        EXPECT_TRUE(r.carry) << std::hex << ax;
        EXPECT_EQ(r.ax, host::kDosNoLongNames) << std::hex << ax;
    }
    EXPECT_TRUE(fs::is_empty(root_)) << "nothing was made";

    host::DosRegisters r = Call(0x3C00).Cx(0).DsDx("new.txt").Run();
    ASSERT_FALSE(r.carry);
    const WORD h = r.ax;
    EXPECT_FALSE(Call(0x4000).Bx(h).Cx(3).DsDx("abc").Run().carry);
    Close(h);
    r = Call(0x3C00).Cx(0).DsDx("new.txt").Run();  // 3Ch empties an existing file
    ASSERT_FALSE(r.carry);
    Close(r.ax);
    EXPECT_EQ(fs::file_size(root_ / "new.txt"), 0u);

    r = Call(0x3D00).DsDx("new.txt").Run();
    ASSERT_FALSE(r.carry);
    Close(r.ax);
    r = Call(0x3D00).DsDx("gone.txt").Run();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosFileNotFound);

    EXPECT_FALSE(Call(0x3900).DsDx("sub").Run().carry);
    EXPECT_TRUE(fs::is_directory(root_ / "sub"));
    r = Call(0x3900).DsDx("sub").Run();
    EXPECT_TRUE(r.carry) << "an existing folder";
    EXPECT_EQ(r.ax, host::kDosAccessDenied);
    EXPECT_FALSE(Call(0x3B00).DsDx("sub").Run().carry);
    EXPECT_EQ(fs::current_path(), root_ / "sub");
}

TEST_F(DosTest, LongFindFillsTheFindDataRecordAndHandsOutASearchHandle) {
    Write("Ein langer Dateiname.text", std::string(70000, 'x'));
    BYTE record[host::kFindDataSize + 4];
    std::memset(record, 0xEE, sizeof record);
    host::DosRegisters r = Call(0x714E).Cx(0x0037).Si(0).DsDx("Ein langer*").EsDi(record).Run();
    ASSERT_FALSE(r.carry);
    const WORD search = r.ax;
    EXPECT_NE(search, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(record + host::kFindDataLongName), "Ein langer Dateiname.text");
    const char* shortName = reinterpret_cast<char*>(record + host::kFindDataShortName);
    EXPECT_NE(std::strchr(shortName, '~'), nullptr) << shortName;
    EXPECT_LE(std::strlen(shortName), 12u);
    const uint32_t sizeLow = record[32] | (record[33] << 8) | (record[34] << 16) | (record[35] << 24);
    EXPECT_EQ(sizeLow, 70000u);
    EXPECT_EQ(record[host::kFindDataSize], 0xEE) << "nothing written past the record";
    EXPECT_FALSE(Call(0x71A1).Bx(search).Run().carry);
    EXPECT_TRUE(Call(0x71A1).Bx(search).Run().carry) << "the search is closed";

    fs::create_directory(root_ / "Ordner");
    r = Call(0x714E).Cx(0x0037).DsDx("Ordner").EsDi(record).Run();
    ASSERT_FALSE(r.carry) << "folders match when the allowed mask has 0x10";
    Call(0x71A1).Bx(r.ax).Run();
    r = Call(0x714E).Cx(0x0027).DsDx("Ordner").EsDi(record).Run();
    EXPECT_TRUE(r.carry) << "and not without it";
    EXPECT_EQ(r.ax, host::kDosNoMoreFiles);
    r = Call(0x714E).Cx(0x1037).DsDx("Ein langer*").EsDi(record).Run();
    EXPECT_TRUE(r.carry) << "a required folder bit excludes the file";
}

// A find of an exact name may be answered without a directory search; its
// answer must be the search's: for a missing name the search of a pattern
// that matches only that name's place, for an entry the record of the first
// find (made by a search), as the entry stands at each find.
TEST_F(DosTest, ExactNameFindsAnswerAsTheDirectorySearch) {
    Write("liesmich.txt", "12345");
    Write("Ein langer Dateiname.text", "abc");
    fs::create_directory(root_ / "Ordner");
    Write("Ordner/innen.txt", "x");
    BYTE first[host::kFindDataSize], again[host::kFindDataSize];
    auto find = [](const char* name, BYTE* record) {
        std::memset(record, 0, host::kFindDataSize);
        return Call(0x714E).Cx(0x0037).Si(0).DsDx(name).EsDi(record).Run();
    };
    auto closeSearch = [](const host::DosRegisters& r) {
        if (!r.carry) {
            EXPECT_FALSE(Call(0x71A1).Bx(r.ax).Run().carry);
        }
    };
    auto sizeLow = [](const BYTE* record) {
        const BYTE* at = record + host::kFindDataSizeLow;
        return at[0] | (at[1] << 8) | (at[2] << 16) | (at[3] << 24);
    };

    for (const char* name : {"liesmich.txt", "Ein langer Dateiname.text", "Ordner", "Ordner\\innen.txt"}) {
        SCOPED_TRACE(name);
        const host::DosRegisters searched = find(name, first);
        ASSERT_FALSE(searched.carry);
        closeSearch(searched);
        const host::DosRegisters answered = find(name, again);
        ASSERT_FALSE(answered.carry);
        closeSearch(answered);
        EXPECT_EQ(std::memcmp(first + host::kFindDataAttributes, again + host::kFindDataAttributes, 4), 0);
        EXPECT_EQ(std::memcmp(first + host::kFindDataWriteTime, again + host::kFindDataWriteTime, 8), 0);
        EXPECT_EQ(sizeLow(first), sizeLow(again));
        EXPECT_STREQ(reinterpret_cast<char*>(again + host::kFindDataLongName),
                     reinterpret_cast<char*>(first + host::kFindDataLongName));
        EXPECT_STREQ(reinterpret_cast<char*>(again + host::kFindDataShortName),
                     reinterpret_cast<char*>(first + host::kFindDataShortName));
        if (std::strchr(name, ' ')) {  // not an 8.3 name: its short alias is kept too
            EXPECT_NE(std::strchr(reinterpret_cast<char*>(again + host::kFindDataShortName), '~'), nullptr);
        }
    }

    // What changes between finds is seen: the size now, the entry gone.
    Write("liesmich.txt", std::string(70000, 'y'));
    host::DosRegisters r = find("liesmich.txt", again);
    ASSERT_FALSE(r.carry);
    closeSearch(r);
    EXPECT_EQ(sizeLow(again), 70000);
    fs::remove(root_ / "liesmich.txt");
    r = find("liesmich.txt", again);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosFileNotFound);

    const struct {
        const char* exact;
        const char* pattern;  // the same place, through a search
    } missing[] = {
        {"fehlt.txt", "fehlt.tx?"},
        {"kein\\ordner.txt", "kein\\ordner.tx?"},
        {"Ordner\\innen.txt\\x", "Ordner\\innen.txt\\?"},
    };
    for (const auto& m : missing) {
        SCOPED_TRACE(m.exact);
        const host::DosRegisters exact = find(m.exact, again);
        const host::DosRegisters searched = find(m.pattern, first);
        EXPECT_TRUE(exact.carry);
        EXPECT_EQ(exact.carry, searched.carry);
        EXPECT_EQ(exact.ax, searched.ax);
    }

    // An entry that the masks hold back stays not found, however often asked.
    r = Call(0x714E).Cx(0x0027).DsDx("Ordner").EsDi(again).Run();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, host::kDosNoMoreFiles);
}

TEST_F(DosTest, AFolderTurnedIntoALinkIsSeenAtTheNextMakeOrAfterAPause) {
    fs::create_directory(root_ / "woanders");
    if (!wine_links::Available()) GTEST_SKIP() << "links are made through Wine only";
    BYTE record[host::kFindDataSize];
    auto find = [&](const char* name) {
        const host::DosRegisters r = Call(0x714E).Cx(0x0037).Si(0).DsDx(name).EsDi(record).Run();
        if (!r.carry) Call(0x71A1).Bx(r.ax).Run();
        return r;
    };
    // As a run goes: the member's folder is found, the member made in it;
    // then the folder is swapped for a link, and the next member's make
    // comes either at once or after the folder was found again and a
    // question kept the make waiting.
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "after a pause" : "at the next make");
        const std::string folder = pause ? "zwei" : "eins";
        fs::create_directory(root_ / folder);
        ASSERT_FALSE(find(folder.c_str()).carry);
        const WORD first = LongOpen((folder + "\\a.txt").c_str(), 2, 0x12);
        ASSERT_NE(first, 0);
        Close(first);
        if (pause) {
            ASSERT_FALSE(find(folder.c_str()).carry);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        fs::rename(root_ / folder, root_ / (folder + ".alt"));
        ASSERT_TRUE(wine_links::Make(root_ / "woanders", root_ / folder));

        host::DosRegisters r;
        EXPECT_EQ(LongOpen((folder + "\\b.txt").c_str(), 2, 0x12, &r), 0);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, host::kDosPathNotFound);
        EXPECT_TRUE(fs::is_empty(root_ / "woanders")) << "written through the link";
        wine_links::Remove(root_ / folder);
    }
}

// Wine shows a Linux link to a file as that file, without a reparse point;
// what it leads to is told by where the open file really is.
TEST_F(DosTest, AFileReachedThroughALinkIsNotWritten) {
    if (!wine_links::Available()) GTEST_SKIP() << "links are made through Wine only";
    fs::create_directories(root_ / "woanders");
    fs::create_directories(root_ / "ziel");
    Write("woanders/opfer.txt", "bleibt");
    ASSERT_TRUE(wine_links::Make(root_ / "woanders" / "opfer.txt", root_ / "ziel" / "datei.txt"));
    Write("ziel/eigen.txt", "alt");
    const struct {
        const char* name;
        WORD access, action;
    } opens[] = {
        {"ziel\\datei.txt", 2, 0x12},  // create or replace
        {"ziel\\datei.txt", 1, 0x01},  // open for writing
        {"ziel\\DATEI.TXT", 2, 0x12},  // another case of the name
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.name);
        host::DosRegisters r;
        EXPECT_EQ(LongOpen(open.name, open.access, open.action, &r), 0);
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, host::kDosAccessDenied);
        EXPECT_EQ(Slurp(root_ / "woanders" / "opfer.txt"), "bleibt");
    }
    const WORD classic = Call(0x3C00).Cx(0).DsDx("ziel\\datei.txt").Run().ax;
    EXPECT_EQ(classic, host::kDosAccessDenied);
    EXPECT_EQ(Slurp(root_ / "woanders" / "opfer.txt"), "bleibt");

    // A file of its own in the same folder is replaced as before, by either name.
    for (const char* name : {"ziel\\eigen.txt", "ZIEL\\EIGEN.TXT"}) {
        const WORD h = LongOpen(name, 2, 0x12);
        ASSERT_NE(h, 0) << name;
        Close(h);
    }
    EXPECT_EQ(fs::file_size(root_ / "ziel" / "eigen.txt"), 0u);
    wine_links::Remove(root_ / "ziel" / "datei.txt");
}

// The folder the person chose is theirs with every link on the way to it,
// and it may be a link itself (Wine makes Desktop, Documents and Downloads
// links in every prefix): it is made, found and written through them. From
// the folder down links stay refused; without a target none is passed.
TEST_F(DosTest, LinksAtOrAboveTheTargetAreFollowedBelowItRefused) {
    if (!wine_links::Available()) GTEST_SKIP() << "links are made through Wine only";
    fs::create_directories(root_ / "real");
    fs::create_directories(root_ / "outside" / "data");
    ASSERT_TRUE(wine_links::Make(root_ / "real", root_ / "home"));
    ASSERT_TRUE(wine_links::Make(root_ / "outside" / "data", root_ / "real" / "Desktop"));
    BYTE record[host::kFindDataSize];
    auto find = [&](const char* name) {
        const host::DosRegisters r = Call(0x714E).Cx(0x0037).Si(0).DsDx(name).EsDi(record).Run();
        if (!r.carry) Call(0x71A1).Bx(r.ax).Run();
        return r;
    };
    const struct {
        const char* target;
        fs::path made;  // where it really is
    } cases[] = {
        {"home\\ziel", root_ / "real" / "ziel"},
        {"HOME\\Ziel\\", root_ / "real" / "ziel"},  // another case, a closing separator
        {"home\\Desktop", root_ / "outside" / "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        host::SetTargetFolder(c.target);
        std::string target = c.target;
        if (target.back() == '\\') target.pop_back();
        const host::DosRegisters made = Call(0x7139).DsDx(target.c_str()).Run();
        EXPECT_TRUE(!made.carry || made.ax == host::kDosAccessDenied) << "DOS error " << made.ax;
        EXPECT_FALSE(find(target.c_str()).carry);
        EXPECT_FALSE(Call(0x7139).DsDx((target + "\\innen").c_str()).Run().carry);
        const WORD h = LongOpen((target + "\\innen\\a.txt").c_str(), 2, 0x12);
        ASSERT_NE(h, 0);
        Call(0x4000).Bx(h).Cx(3).DsDx("neu").Run();
        Close(h);
        EXPECT_FALSE(find((target + "\\innen\\a.txt").c_str()).carry) << "not found behind the target";
        EXPECT_EQ(Slurp(c.made / "innen" / "a.txt"), "neu");
        fs::remove_all(c.made / "innen");
    }
    // Below the target a link is refused as before.
    host::SetTargetFolder("home");
    ASSERT_TRUE(wine_links::Make(root_ / "outside", root_ / "real" / "sub"));
    host::DosRegisters r;
    EXPECT_EQ(LongOpen("home\\sub\\v.txt", 2, 0x12, &r), 0);
    EXPECT_EQ(r.ax, host::kDosPathNotFound);
    EXPECT_EQ(Call(0x7139).DsDx("home\\sub\\neu").Run().ax, host::kDosPathNotFound);
    EXPECT_EQ(LongOpen("home\\Desktop\\v.txt", 2, 0x12, &r), 0);
    EXPECT_EQ(r.ax, host::kDosPathNotFound);
    host::SetTargetFolder("");
    EXPECT_EQ(LongOpen("home\\ziel\\b.txt", 2, 0x12, &r), 0);
    EXPECT_EQ(r.ax, host::kDosPathNotFound);
    EXPECT_FALSE(fs::exists(root_ / "outside" / "v.txt"));
    EXPECT_FALSE(fs::exists(root_ / "outside" / "neu"));
    EXPECT_FALSE(fs::exists(root_ / "outside" / "data" / "v.txt"));
    for (const char* link : {"home", "real/Desktop", "real/sub"}) wine_links::Remove(root_ / link);
}

// Wine shows a Linux mount point as a reparse point: one at or above the
// target is the person's own (a tmpfs /tmp, a separate /home), one below
// it is refused as a link.
TEST_F(DosTest, MountPointsAtOrAboveTheTargetAreThePersonsOwn) {
    const fs::path mounted = "Z:\\dev\\shm";  // a tmpfs on every Linux
    std::error_code missing;
    if (!wine_links::Available() || !fs::is_directory(mounted, missing))
        GTEST_SKIP() << "no mount point at hand";
    const std::string target = "Z:\\dev\\shm\\kv_w32_mount";
    fs::remove_all(target);
    host::SetTargetFolder(target.c_str());
    EXPECT_FALSE(Call(0x7139).DsDx(target.c_str()).Run().carry);
    const WORD h = LongOpen((target + "\\a.txt").c_str(), 2, 0x12);
    EXPECT_NE(h, 0);
    if (h) Close(h);
    EXPECT_TRUE(fs::exists(fs::path(target) / "a.txt"));
    fs::remove_all(target);
    host::SetTargetFolder("Z:\\dev");
    host::DosRegisters r;
    EXPECT_EQ(LongOpen("Z:\\dev\\shm\\kv_w32_below.txt", 2, 0x12, &r), 0);
    EXPECT_EQ(r.ax, host::kDosPathNotFound);
    EXPECT_FALSE(fs::exists("Z:\\dev\\shm\\kv_w32_below.txt"));
    host::SetTargetFolder("");
}

// Another process swaps an entry for a link after the service looked at the
// path and before it opens: a member's folder for a link to a folder
// outside, or the member's file for a link to a file outside. What the
// opens reach is judged on their handles, so nothing is written outside.
TEST_F(DosTest, ASwapBetweenTheLookAndTheOpenWritesNothingOutside) {
    if (!wine_links::Available()) GTEST_SKIP() << "links are made through Wine only";
    fs::create_directories(root_ / "outside");
    struct Swap {
        fs::path entry, link, pointsTo;
    };
    static Swap swap;
    const auto swapNow = [](void*) {
        wine_links::Make(swap.pointsTo, swap.link);
        wine_links::Rename(swap.entry, swap.entry.string() + ".alt");
        wine_links::Rename(swap.link, swap.entry);
    };
    const struct {
        const char* target;  // "" = none told
        const char* path;
        const char* swapped;  // the entry swapped, below the scratch folder
        const char* pointsTo;
        WORD error;
    } cases[] = {
        {"ziel", "ziel\\tree\\a.txt", "ziel/tree", "outside", host::kDosPathNotFound},
        {"", "ziel\\tree\\a.txt", "ziel/tree", "outside", host::kDosPathNotFound},
        {"ziel", "ziel\\tree\\deep\\a.txt", "ziel/tree", "outside", host::kDosPathNotFound},
        {"ziel", "ziel\\tree\\f.txt", "ziel/tree/f.txt", "outside/victim.txt", host::kDosAccessDenied},
        {"", "ziel\\tree\\f.txt", "ziel/tree/f.txt", "outside/victim.txt", host::kDosAccessDenied},
    };
    for (const auto& c : cases) {
        for (const WORD service : {WORD{0x716C}, WORD{0x3C00}, WORD{0x3D01}}) {
            SCOPED_TRACE(testing::Message()
                         << c.path << " target '" << c.target << "' service " << std::hex << service);
            host::SetTargetFolder(c.target);  // lets go of the last case's folder too
            fs::remove_all(root_ / "ziel");
            fs::create_directories(root_ / "ziel" / "tree" / "deep");
            Write("ziel/tree/f.txt", "alt");
            Write("ziel/tree/deep/a.txt", "alt");
            Write("ziel/tree/a.txt", "alt");
            Write("outside/victim.txt", "bleibt");
            swap = Swap{root_ / c.swapped, root_ / "ziel" / "swapping", root_ / c.pointsTo};
            host::seam::BetweenLookAndOpen(swapNow, nullptr);
            host::DosRegisters r = service == 0x716C ? Call(0x716C).Bx(0x42).Cx(0).Dx(0x12).DsSi(c.path).Run()
                                                     : Call(service).Cx(0).DsDx(c.path).Run();
            host::seam::BetweenLookAndOpen(nullptr, nullptr);
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ax, c.error);
            if (!r.carry) {
                Call(0x4000).Bx(r.ax).Cx(3).DsDx("neu").Run();
                Close(r.ax);
            }
            EXPECT_EQ(Slurp(root_ / "outside" / "victim.txt"), "bleibt");
            EXPECT_FALSE(fs::exists(root_ / "outside" / "a.txt"));
            EXPECT_FALSE(fs::exists(root_ / "outside" / "deep"));
            wine_links::Remove(root_ / c.swapped);
        }
    }
    host::SetTargetFolder("");
}

// The same swap by a process that races the opens, bounded: a member's
// folder flips between itself and a link to a folder outside while files
// are made in it. However the race falls, nothing lands outside.
TEST_F(DosTest, AFolderFlippingToALinkDuringOpensWritesNothingOutside) {
    if (!wine_links::Available()) GTEST_SKIP() << "links are made through Wine only";
    fs::create_directories(root_ / "outside");
    fs::create_directories(root_ / "ziel" / "tree");
    ASSERT_TRUE(wine_links::Make(root_ / "outside", root_ / "ziel" / "tree.link"));
    host::SetTargetFolder("ziel");
    std::atomic<bool> done{false};
    std::thread racer([&] {
        const fs::path tree = root_ / "ziel" / "tree", real = root_ / "ziel" / "tree.real",
                       link = root_ / "ziel" / "tree.link";
        while (!done) {
            wine_links::Rename(tree, real);
            wine_links::Rename(link, tree);
            wine_links::Rename(tree, link);
            wine_links::Rename(real, tree);
        }
    });
    int made = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "ziel\\tree\\m" + std::to_string(i) + ".txt";
        const WORD h = LongOpen(name.c_str(), 2, 0x12);
        if (h == 0) continue;
        ++made;
        Call(0x4000).Bx(h).Cx(1).DsDx("x").Run();
        Close(h);
    }
    done = true;
    racer.join();
    host::SetTargetFolder("");
    EXPECT_TRUE(fs::is_empty(root_ / "outside")) << made << " of 300 made";
    wine_links::Remove(root_ / "ziel" / "tree.link");
    wine_links::Remove(root_ / "ziel" / "tree");
}

// As a run goes through folders and the folders in them: each folder is
// found missing and made, then its members are made, several in a row (the
// host keeps the folder it walked to for them). Every member lands, and a
// folder made again is "access denied", as DOS says for one that exists.
TEST_F(DosTest, MembersOfFoldersMadeInARowAllLand) {
    host::SetTargetFolder("out");
    fs::create_directories(root_ / "out");
    BYTE record[host::kFindDataSize];
    for (const char* name : {"tree", "tree\\d0", "tree\\d0\\sub", "tree\\d1", "tree\\d1\\sub"}) {
        const std::string folder = std::string("out\\") + name;
        SCOPED_TRACE(folder);
        const host::DosRegisters found =
            Call(0x714E).Cx(0x0037).Si(0).DsDx(folder.c_str()).EsDi(record).Run();
        EXPECT_TRUE(found.carry);
        EXPECT_FALSE(Call(0x7139).DsDx(folder.c_str()).Run().carry);
        EXPECT_EQ(Call(0x7139).DsDx(folder.c_str()).Run().ax, host::kDosAccessDenied);
        for (int i = 0; i < 3; ++i) {
            const std::string file = folder + "\\f" + std::to_string(i) + ".txt";
            const WORD h = LongOpen(file.c_str(), 2, 0x12);
            ASSERT_NE(h, 0) << file;
            Call(0x4000).Bx(h).Cx(1).DsDx("x").Run();
            Close(h);
        }
    }
    for (const char* name : {"tree", "tree/d0", "tree/d0/sub", "tree/d1", "tree/d1/sub"})
        EXPECT_EQ(Slurp(root_ / "out" / name / "f2.txt"), "x") << name;
}

// The folder a member was made in is held for the run's later members; what
// happens to it meanwhile (here on the Linux side, as another program there
// would do it) shows at the next member's create as the folder stands then:
// one that went fails "path not found" (the run's "cannot create" message),
// one made anew takes the member, and a link swapped in, by name before the
// create or between the look and the open, carries nothing outside, however
// long the folder was held.
TEST_F(DosTest, AHeldFolderAnswersAsItStandsAtTheNextCreate) {
    fs::create_directories(root_ / "outside");
    if (!wine_links::Available()) GTEST_SKIP() << "the folder is changed through Wine only";
    struct Swap {
        fs::path folder, outside;
    };
    static Swap swap;
    swap = Swap{root_ / "ziel" / "tree", root_ / "outside"};
    const auto swapNow = [](void*) {
        wine_links::Rename(swap.folder, swap.folder.string() + ".alt");
        wine_links::Make(swap.outside, swap.folder);
    };
    enum Change { kRemoved, kMadeAnew, kLinkByName, kLinkAtTheOpen };
    const struct {
        Change change;
        bool lands;
    } cases[] = {
        {kRemoved, false},
        {kMadeAnew, true},
        {kLinkByName, false},
        {kLinkAtTheOpen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        host::SetTargetFolder("ziel");
        fs::remove_all(root_ / "ziel");
        fs::create_directories(root_ / "ziel");
        const host::DosRegisters made = Call(0x7139).DsDx("ziel\\tree").Run();
        ASSERT_FALSE(made.carry) << "DOS error " << made.ax;
        const WORD first = LongOpen("ziel\\tree\\a.txt", 2, 0x12);
        ASSERT_NE(first, 0);
        Close(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // held past any short keeping
        switch (c.change) {
            case kRemoved:
            case kMadeAnew:
                wine_links::Remove(root_ / "ziel" / "tree" / "a.txt");
                ASSERT_TRUE(wine_links::RemoveFolder(root_ / "ziel" / "tree"));
                if (c.change == kMadeAnew) {
                    ASSERT_TRUE(wine_links::MakeFolder(root_ / "ziel" / "tree"));
                }
                break;
            case kLinkByName:
                swapNow(nullptr);
                break;
            case kLinkAtTheOpen:
                host::seam::BetweenLookAndOpen(swapNow, nullptr);
                break;
        }
        host::DosRegisters r;
        const WORD second = LongOpen("ziel\\tree\\b.txt", 2, 0x12, &r);
        host::seam::BetweenLookAndOpen(nullptr, nullptr);
        if (second != 0) {
            Call(0x4000).Bx(second).Cx(3).DsDx("neu").Run();
            Close(second);
        }
        EXPECT_TRUE(fs::is_empty(root_ / "outside")) << "written through the link";
        if (c.lands) {
            EXPECT_NE(second, 0);
            EXPECT_EQ(Slurp(root_ / "ziel" / "tree" / "b.txt"), "neu");
        } else if (c.change == kLinkAtTheOpen) {
            // The held handle reaches the folder as it was judged, now moved aside.
            if (second != 0) {
                EXPECT_EQ(Slurp(root_ / "ziel" / "tree.alt" / "b.txt"), "neu");
            }
        } else {
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ax, host::kDosPathNotFound);
        }
        if (c.change == kLinkByName || c.change == kLinkAtTheOpen)
            wine_links::Remove(root_ / "ziel" / "tree");
    }
    host::SetTargetFolder("");
}

// A file that has another name (a hard link planted in the target reaches a
// file outside) is replaced by every open that empties it, never written
// into; the file outside keeps its bytes. An open that keeps the content
// writes the file as it is.
TEST_F(DosTest, AFileWithOtherLinksIsReplacedNotWrittenInto) {
    if (!wine_links::Available()) GTEST_SKIP() << "links are made through Wine only";
    fs::create_directories(root_ / "outside");
    fs::create_directories(root_ / "ziel");
    host::SetTargetFolder("ziel");
    for (const WORD service : {WORD{0x716C}, WORD{0x3C00}}) {
        SCOPED_TRACE(service);
        Write("outside/victim.txt", "keep");
        fs::remove(root_ / "ziel" / "f.txt");
        ASSERT_TRUE(wine_links::MakeHard(root_ / "outside" / "victim.txt", root_ / "ziel" / "f.txt"));
        host::DosRegisters r = service == 0x716C
                                   ? Call(0x716C).Bx(0x42).Cx(0).Dx(0x12).DsSi("ziel\\f.txt").Run()
                                   : Call(service).Cx(0).DsDx("ziel\\f.txt").Run();
        ASSERT_FALSE(r.carry) << "DOS error " << r.ax;
        if (service == 0x716C) {
            EXPECT_EQ(r.cx, 3) << "replaced";
        }
        const WORD h = r.ax;
        Call(0x4000).Bx(h).Cx(3).DsDx("neu").Run();
        Close(h);
        EXPECT_EQ(Slurp(root_ / "outside" / "victim.txt"), "keep");
        EXPECT_EQ(Slurp(root_ / "ziel" / "f.txt"), "neu");
        EXPECT_EQ(fs::hard_link_count(root_ / "outside" / "victim.txt"), 1u);
    }
    Write("outside/victim.txt", "keep");
    fs::remove(root_ / "ziel" / "f.txt");
    ASSERT_TRUE(wine_links::MakeHard(root_ / "outside" / "victim.txt", root_ / "ziel" / "f.txt"));
    const WORD kept = LongOpen("ziel\\f.txt", 1, 0x01);
    ASSERT_NE(kept, 0);
    Call(0x4000).Bx(kept).Cx(1).DsDx("K").Run();
    Close(kept);
    EXPECT_EQ(Slurp(root_ / "outside" / "victim.txt"), "Keep");
    host::SetTargetFolder("");
}

TEST_F(DosTest, DosDateAndTimeAreLocalTime) {
    ASSERT_NE(std::getenv("TZ"), nullptr) << "ctest runs this test in a zone other than UTC";
    const WORD h = LongOpen("dated.txt", 2, 0x12);
    ASSERT_NE(h, 0);
    const WORD date = ((2019 - 1980) << 9) | (7 << 5) | 14;  // 14 July 2019
    const WORD time = (13 << 11) | (45 << 5) | (30 / 2);     // 13:45:30
    EXPECT_FALSE(Call(0x5701).Bx(h).Cx(time).Dx(date).Run().carry);
    Close(h);

    struct _stat info;
    ASSERT_EQ(_stat("dated.txt", &info), 0);
    std::tm* local = std::localtime(&info.st_mtime);
    EXPECT_EQ(local->tm_year + 1900, 2019);
    EXPECT_EQ(local->tm_mon + 1, 7);
    EXPECT_EQ(local->tm_mday, 14);
    EXPECT_EQ(local->tm_hour, 13) << "the DOS time is local, not universal";
    EXPECT_EQ(local->tm_min, 45);
    EXPECT_EQ(local->tm_sec, 30);

    BYTE dta[host::kDtaSize];
    Call(0x1A00).DsDx(dta).Run();
    ASSERT_FALSE(Call(0x4E00).Cx(0).DsDx("dated.txt").Run().carry);
    EXPECT_EQ(dta[host::kDtaTime] | (dta[host::kDtaTime + 1] << 8), time);
    EXPECT_EQ(dta[host::kDtaDate] | (dta[host::kDtaDate + 1] << 8), date);
    EXPECT_TRUE(Call(0x5701).Bx(0).Cx(time).Dx(date).Run().carry);
}

TEST_F(DosTest, NamesReachTheDiskAsTheCharactersTheyStandFor) {
    // The program's UTF-8, with characters of no single code page.
    const char name[] =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xC5\x81\xC3\xB3"
        "d\xC5\xBA \xE2\x82\xAC \xE6\x97\xA5.txt";
    host::DosRegisters r;
    const WORD h = LongOpen(name, 2, 0x12, &r);
    ASSERT_NE(h, 0);
    Close(h);
    EXPECT_TRUE(fs::exists(root_ / fs::path(L"Gr\u00FC\u00DFe \u0141\u00F3d\u017A \u20AC \u65E5.txt")));

    BYTE record[host::kFindDataSize];
    r = Call(0x714E).Cx(0x37).DsDx("Gr*").EsDi(record).Run();
    ASSERT_FALSE(r.carry);
    Call(0x71A1).Bx(r.ax).Run();
    EXPECT_STREQ(reinterpret_cast<char*>(record + host::kFindDataLongName), name)
        << "names come back as they are";
}

// Bytes that are not UTF-8 (a name of code page 850) never reach Windows:
// the system would make the file under a replacement character instead.
TEST_F(DosTest, NameThatIsNotUtf8IsAPathNotFound) {
    host::DosRegisters r;
    EXPECT_EQ(LongOpen("M\x84rz.txt", 2, 0x12, &r), 0);
    EXPECT_EQ(r.ax, host::kDosPathNotFound);
    EXPECT_TRUE(Call(0x7139).DsDx("Ordner \x84").Run().carry);
    EXPECT_TRUE(fs::is_empty(root_)) << "nothing made under another name";
}

TEST_F(DosTest, FullShortAndLongFormsOfAPath) {
    fs::create_directory(root_ / "Langer Ordner");
    Write("Langer Ordner\\Lange Datei.txt", "x");
    char shortForm[261] = {};
    host::DosRegisters r =
        Call(0x7160).Cx(0x8001).DsSi("Langer Ordner\\Lange Datei.txt").EsDi(shortForm).Run();
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(shortForm[1], ':') << "the form is that of a full path: " << shortForm;
    EXPECT_EQ(std::strchr(shortForm, ' '), nullptr) << shortForm;

    char longForm[261] = {};
    r = Call(0x7160).Cx(0x8002).DsSi(shortForm).EsDi(longForm).Run();
    ASSERT_FALSE(r.carry);
    const std::string expected = (root_ / "Langer Ordner" / "Lange Datei.txt").string();
    EXPECT_EQ(fs::path(longForm), fs::path(expected));

    char fullForm[261] = {};
    r = Call(0x7160).Cx(0x8000).DsSi("no such file").EsDi(fullForm).Run();
    EXPECT_FALSE(r.carry) << "the full form needs no file";
    EXPECT_EQ(fs::path(fullForm), root_ / "no such file");

    char untouched[261] = {};
    r = Call(0x7160).Cx(0x8002).DsSi("no such file").EsDi(untouched).Run();
    EXPECT_TRUE(r.carry) << "the long form needs the file";
    EXPECT_EQ(untouched[0], '\0');
}

TEST_F(DosTest, VolumeInformationAnnouncesTheLongNameFunctions) {
    char root[16] = "C:\\";
    char fileSystem[16];
    std::memset(fileSystem, 0x55, sizeof fileSystem);
    host::DosRegisters r = Call(0x71A0).Cx(sizeof fileSystem).DsDx(root).EsDi(fileSystem).Run();
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.bx & 0x4000, 0x4000);
    EXPECT_GE(r.cx, 255);
    EXPECT_EQ(r.dx, 260);
    EXPECT_GT(std::strlen(fileSystem), 0u);
    EXPECT_LT(std::strlen(fileSystem), sizeof fileSystem);
}

TEST_F(DosTest, SelectDiskMakesTheDriveCurrent) {
    host::DosRegisters r = Call(0x0E00).Dx(2).Run();  // C:
    EXPECT_GE(r.ax & 0xFF, 3) << "at least A: to C:";
    EXPECT_EQ(fs::current_path().string().substr(0, 2), "C:");
}

TEST_F(DosTest, SeamsFailCountAndShortenTheCallsTheyName) {
    Write("f.bin", std::string(100, 'a'));
    const WORD h = LongOpen("f.bin", 2, 0x01);
    ASSERT_NE(h, 0);
    host::seam::Reset();
    char buffer[100];

    host::seam::FailDosCall(0x3F, 2, host::kDosAccessDenied);
    EXPECT_FALSE(Call(0x3F00).Bx(h).Cx(1).DsDx(buffer).Run().carry);
    host::DosRegisters r = Call(0x3F00).Bx(h).Cx(1).DsDx(buffer).Run();
    EXPECT_TRUE(r.carry) << "the second read fails";
    EXPECT_EQ(r.ax, host::kDosAccessDenied);
    EXPECT_FALSE(Call(0x3F00).Bx(h).Cx(1).DsDx(buffer).Run().carry) << "and only that one";

    host::seam::ShortRead(1, 10);
    r = Call(0x3F00).Bx(h).Cx(50).DsDx(buffer).Run();
    EXPECT_EQ(r.ax, 10);
    host::seam::ShortWrite(1, 7);
    r = Call(0x4000).Bx(h).Cx(20).DsDx(buffer).Run();
    EXPECT_FALSE(r.carry) << "a short write is no DOS error";
    EXPECT_EQ(r.ax, 7);
    Close(h);
    EXPECT_EQ(fs::file_size(root_ / "f.bin"), 100u) << "7 bytes overwritten at 12, none added";

    host::seam::FailDosCall(0x716C, 1, host::kDosTooManyOpenFiles);
    host::seam::SetLongNames(false);
    host::DosRegisters open;
    LongOpen("f.bin", 0, 0x01, &open);
    EXPECT_EQ(open.ax, host::kDosTooManyOpenFiles) << "an armed failure comes before the absence";

    EXPECT_EQ(host::seam::DosCallCount(0x3F), 4);
    EXPECT_EQ(host::seam::DosCallCount(0x716C), 1);
    EXPECT_EQ(host::seam::DosCalls().back(), 0x716C);
}

// A file opened for reading only is read ahead in large pieces; every read
// and seek must answer as a plain one would, across the pieces' borders, and
// see what other handles put in the file.
TEST_F(DosTest, ReadOnlyHandleReadsAndSeeksAsUnbuffered) {
    Write("big.bin", read_ahead_cases::Content(read_ahead_cases::kLargeSize));
    const WORD h = LongOpen("big.bin", 0, 0x01);
    ASSERT_NE(h, 0);
    read_ahead_cases::ReadsAndSeeksAsUnbuffered(h);
    Close(h);
}

TEST_F(DosTest, ReadOnlyHandleReadsWhatOtherHandlesPutInTheFile) {
    Write("f.bin", std::string(read_ahead_cases::kSmallSize, 'a'));
    const host::DosRegisters open = Call(0x3D00).DsDx("f.bin").Run();
    ASSERT_FALSE(open.carry);
    read_ahead_cases::ReaderSeesWhatOtherHandlesPutInTheFile(open.ax, "f.bin");
    Close(open.ax);
}

// Writes held back by the host: a second handle, the end of the file and a
// time set see them; a held write that the disk cannot take fails the next
// call on its handle, once, whichever call that is.
TEST_F(DosTest, HeldWritesAreSeenByEveryLaterCall) {
    const std::string a(2048, 'a'), b(2048, 'b');
    const WORD h = LongOpen("held.bin", 2, 0x12);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Call(0x4000).Bx(h).Cx(2048).DsDx(a.data()).Run().ax, 2048);
    const WORD reader = LongOpen("held.bin", 0, 0x01);
    ASSERT_NE(reader, 0);
    char buffer[4096] = {};
    EXPECT_EQ(Call(0x3F00).Bx(reader).Cx(4096).DsDx(buffer).Run().ax, 2048);
    EXPECT_EQ(Call(0x4000).Bx(h).Cx(2048).DsDx(b.data()).Run().ax, 2048);
    EXPECT_EQ(Call(0x3F00).Bx(reader).Cx(4096).DsDx(buffer).Run().ax, 2048) << "read by the other handle";
    EXPECT_EQ(std::string(buffer, 2048), b);
    Close(reader);
    EXPECT_EQ(Call(0x4000).Bx(h).Cx(2048).DsDx(a.data()).Run().ax, 2048);
    EXPECT_EQ(Call(0x4202).Bx(h).Cx(0).Dx(0).Run().ax, 3 * 2048) << "the end with the held bytes";
    EXPECT_EQ(Call(0x4000).Bx(h).Cx(2048).DsDx(b.data()).Run().ax, 2048);
    const WORD date = ((2019 - 1980) << 9) | (7 << 5) | 14;
    EXPECT_FALSE(Call(0x5701).Bx(h).Cx(13 << 11).Dx(date).Run().carry);
    Close(h);
    EXPECT_EQ(Slurp(root_ / "held.bin"), a + b + a + b);
    struct _stat info;
    ASSERT_EQ(_stat("held.bin", &info), 0);
    EXPECT_EQ(std::localtime(&info.st_mtime)->tm_year + 1900, 2019) << "no held byte landed after the time";
}

TEST_F(DosTest, FailedHeldWriteFailsTheNextCallOnItsHandle) {
    struct Case {
        const char* what;
        WORD ax, cx, dx;
    } cases[] = {
        {"write", 0x4000, 2048, 0},           {"seek", 0x4201, 0, 0},  {"read", 0x3F00, 16, 0},
        {"set time", 0x5701, 0x6000, 0x2821}, {"close", 0x3E00, 0, 0},
    };
    const std::string block(2048, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::seam::Reset();
        const WORD h = LongOpen("full.bin", 2, 0x12);
        ASSERT_NE(h, 0);
        host::seam::LimitDiskSpace(100);
        host::DosRegisters r = Call(0x4000).Bx(h).Cx(2048).DsDx(block.data()).Run();
        EXPECT_FALSE(r.carry) << "held";
        EXPECT_EQ(r.ax, 2048);
        // An open by name puts the block on disk but reports nothing.
        const WORD other = LongOpen("other.bin", 2, 0x12);
        ASSERT_NE(other, 0);
        Close(other);
        char buffer[2048];
        r = Call(c.ax).Bx(h).Cx(c.cx).Dx(c.dx).DsDx(c.ax == 0x4000 ? block.data() : buffer).Run();
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, host::kDosDiskFull);
        if (c.ax != 0x3E00)
            Close(h);  // reported once: the close succeeds
        else
            EXPECT_TRUE(Call(0x3E00).Bx(h).Run().carry) << "the failed close closed the handle";
        EXPECT_EQ(Slurp(root_ / "full.bin"), block.substr(0, 100));
    }
}

}  // namespace

class DosContract : public DosTest {};

// The contract that both hosts keep, case by case.
#include "../host_shared/dos_contract_cases.h"

// Windows reaches one entry by several names. Within a run the names in a
// folder that the run made are remembered under a key that folds ASCII
// letters and separators, so a member made as "Foo.txt" is seen as
// "FOO.TXT"; every other name form (an 8.3 alias, trailing dots and blanks,
// a stream, a device, letters beyond ASCII) is asked of the system. A file
// that another program puts into the run's folder shows which answers came
// from the memory: it is missing to a name with a key, and seen through
// every other form.
namespace dos_contract {

// The 8.3 alias of the first entry that `pattern` (a search, asked of the
// system) finds, in the folder `folder`.
std::string ShortNameOf(const char* pattern, const std::string& folder) {
    BYTE record[host::kFindDataSize] = {};
    const DosRegisters r =
        Call(0x714E).Cx(0x0037).Si(host::kFindTimesFileTime).DsDx(pattern).EsDi(record).Run();
    if (r.carry) return "";
    EXPECT_FALSE(Dos(0x71A1, nullptr, r.ax).carry);
    return folder + reinterpret_cast<const char*>(record + host::kFindDataShortName);
}

TEST_F(DosContract, NameFormsOfOneEntryInAFolderTheRunMade) {
    fs::create_directories("ziel");
    host::SetTargetFolder("ziel");
    ASSERT_FALSE(Dos(0x7139, "ziel\\neu").carry);
    EXPECT_EQ(FindError("ziel\\neu\\FOO.TXT"), host::kDosFileNotFound);
    ASSERT_TRUE(MakeFile("ziel\\neu\\Foo.txt"));
    ASSERT_TRUE(MakeFile("ziel/neu/bar.txt"));
    for (const char* made :
         {"ziel\\neu\\FOO.TXT", "ziel\\neu\\foo.txt", "ZIEL\\NEU\\Foo.Txt", "ziel\\neu\\BAR.TXT"}) {
        EXPECT_EQ(FindError(made), kNone) << made;
    }

    // Another program's files, during the run.
    Put("ziel/neu/fremd.txt", "x");
    Put("ziel/neu/ein langer name.txt", "x");
    std::ofstream(fs::u8path("ziel/neu/\xC3\x84pfel.txt"), std::ios::binary) << "x";
    EXPECT_EQ(FindError("ziel\\neu\\fremd.txt"), host::kDosFileNotFound) << "remembered as missing";
    EXPECT_EQ(FindError("ziel\\neu\\EIN LANGER NAME.TXT"), host::kDosFileNotFound) << "remembered as missing";
    const std::string alias = ShortNameOf("ziel\\neu\\ein*", "ziel\\neu\\");
    ASSERT_NE(alias.find('~'), std::string::npos) << alias;
    for (const std::string& other :
         {alias, std::string("ziel\\neu\\fremd.txt."), std::string("ziel\\neu\\fremd.txt "),
          std::string("ziel\\neu\\fremd.txt. ."), std::string("ziel\\neu\\\xC3\xA4pfel.txt"),
          std::string("ziel\\neu\\\xC3\x84PFEL.TXT")}) {
        EXPECT_EQ(FindError(other.c_str()), kNone) << other << ": asked of the system";
    }
    // A device answers as the system answers for it, in the run and after.
    const char* devices[] = {"ziel\\neu\\NUL", "ziel\\neu\\com1.txt", "ziel\\neu\\Con .txt"};
    WORD inRun[3];
    for (int i = 0; i < 3; ++i) inRun[i] = FindError(devices[i]);

    // A touch without a key may make an entry that a name with a key names
    // ("x." is "x", letters beyond ASCII fold by the system's tables): the
    // run's missing names are then asked of the system.
    ASSERT_TRUE(MakeFile("ziel\\neu\\\xC3\x96l.txt"));
    EXPECT_EQ(FindError("ziel\\neu\\fremd.txt"), kNone) << "after a touch without a key";
    host::SetTargetFolder("");

    for (int i = 0; i < 3; ++i) EXPECT_EQ(FindError(devices[i]), inRun[i]) << devices[i];
}

}  // namespace dos_contract
