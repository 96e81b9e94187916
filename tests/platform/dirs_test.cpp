// The directory and name services over the host's DOS services, with the
// long-name interface present and absent.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/seams.h"
#include "platform/dirs.h"
#include "platform/file.h"
#include "platform_fixture.h"
#include "support/bytes.h"

using namespace host;

namespace {

using host::seam::DosCalls;

class DirectoryServices : public PlatformTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        host::seam::SetLongNames(GetParam());
    }
    void ResetSeams() {
        host::seam::Reset();
        host::seam::SetLongNames(GetParam());
    }
    bool longNames() const { return GetParam(); }
};

std::string LongNamesLabel(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "LongNames" : "ClassicDos";
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void* CurrentDta() {
    host::DosRegisters regs;
    regs.ax = 0x2F00;
    host::DOS3Call(&regs);
    return regs.es_bx;
}

TEST_P(DirectoryServices, MakeFolderCreatesToleratesExistingAndNeedsItsParent) {
    EXPECT_EQ(0, MakeFolder(At("made").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(Native("made")));
    EXPECT_EQ((longNames() ? std::vector<WORD>{0x7139} : std::vector<WORD>{0x7139, 0x3900}), DosCalls());

    EXPECT_EQ(0, MakeFolder(At("made").c_str()));  // there already: access denied counts as success
    EXPECT_EQ(13, ErrorNumber);

    EXPECT_EQ(-1, MakeFolder(At("no\\parent").c_str()));
    EXPECT_EQ(2, ErrorNumber);
    EXPECT_FALSE(std::filesystem::exists(Native("no")));
}

TEST_P(DirectoryServices, PathExistsFindsFilesAndFoldersOnlyWithLongNames) {
    WriteFile("file.dat", std::string(1234, 'f'));
    std::filesystem::create_directory(Native("sub"));
    ResetSeams();

    std::memset(FindData, 0xEE, sizeof FindData);
    EXPECT_EQ(0, PathExists(At("file.dat").c_str()));
    EXPECT_EQ(1234u, test::Read32(FindData + host::kFindDataSizeLow));
    EXPECT_EQ(0u, test::Read32(FindData + host::kFindDataSizeHigh));
    EXPECT_EQ("FILE.DAT", Upper(reinterpret_cast<char*>(FindData + host::kFindDataLongName)));
    if (longNames()) {
        EXPECT_EQ((std::vector<WORD>{0x714E, 0x71A1}), DosCalls());
    } else {
        // The classic find has only the 8.3 name and puts it into both fields.
        EXPECT_EQ("FILE.DAT", Upper(reinterpret_cast<char*>(FindData + host::kFindDataShortName)));
        EXPECT_EQ((std::vector<WORD>{0x714E, 0x2F00, 0x1A00, 0x4E00, 0x1A00}), DosCalls());
    }

    // The classic find matches ordinary files only; MakeFolder copes with that.
    EXPECT_EQ(longNames() ? 0 : -1, PathExists(At("sub").c_str()));
    EXPECT_EQ(0, MakeFolder(At("sub").c_str()));

    EXPECT_EQ(-1, PathExists(At("missing.dat").c_str()));
    EXPECT_EQ(2, ErrorNumber);
}

TEST_P(DirectoryServices, ClassicFindRestoresTheCallersTransferArea) {
    WriteFile("file.dat", "x");
    uint8_t callersArea[host::kDtaSize] = {};
    host::DosRegisters set;
    set.ax = 0x1A00;
    set.ds_dx = callersArea;
    host::DOS3Call(&set);

    EXPECT_EQ(0, PathExists(At("file.dat").c_str()));
    EXPECT_EQ(-1, PathExists(At("missing.dat").c_str()));
    EXPECT_EQ(static_cast<void*>(callersArea), CurrentDta());
    for (uint8_t byte : callersArea)
        EXPECT_EQ(0, byte);  // the find wrote into its own area, not the caller's
}

TEST_P(DirectoryServices, ChangeFolderAndSelectDrive) {
    std::filesystem::create_directory(Native("target"));
    EXPECT_EQ(0, ChangeFolder(At("target").c_str()));
    EXPECT_TRUE(std::filesystem::equivalent(Native("target"), std::filesystem::current_path()));
    std::filesystem::current_path(home_);

    EXPECT_EQ(-1, ChangeFolder(At("missing").c_str()));
    EXPECT_EQ(2, ErrorNumber);

    // A lower-case drive letter names the same drive. The scratch folder as a
    // full DOS path: on Windows the current folder has a drive already, on
    // Linux every drive letter maps to the root.
    std::string full = std::filesystem::absolute(Native("target")).string();
    for (char& c : full)
        if (c == '/') c = '\\';
    if (full.size() < 2 || full[1] != ':') full = "C:" + full;
    full[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(full[0])));
    ResetSeams();
    EXPECT_EQ(0, SelectDriveAndFolder(full.c_str()));
    EXPECT_TRUE(std::filesystem::equivalent(Native("target"), std::filesystem::current_path()));
    EXPECT_EQ((longNames() ? std::vector<WORD>{0x0E00, 0x713B} : std::vector<WORD>{0x0E00, 0x713B, 0x3B00}),
              DosCalls());
}

TEST_P(DirectoryServices, LongNameProbe) {
    EXPECT_EQ(longNames() ? 1 : 0, HasLongNameSupport());
    EXPECT_EQ((std::vector<WORD>{0x71A0}), DosCalls());
    host::seam::FailDosCall(0x71A0, 1, host::kDosInvalidDrive);
    EXPECT_EQ(0, HasLongNameSupport());
    // The call succeeds, but the file system lacks the long-name functions.
    host::seam::SetVolumeWithoutLongNames(true);
    EXPECT_EQ(0, HasLongNameSupport());
}

TEST_P(DirectoryServices, PathFormsNameTheSameFile) {
    WriteFile("a rather long file name.text", "named");
    ResetSeams();
    std::string source = At("a rather long file name.text");
    for (int form : {host::kPathFormShort, host::kPathFormLong}) {
        SCOPED_TRACE(form);
        char converted[262] = {};
        ConvertPathName(converted, source.c_str(), form);
        if (!longNames()) {
            EXPECT_EQ(source, converted);  // no interface: the path as it was
            continue;
        }
        ASSERT_NE('\0', converted[0]);
        int16_t handle = FileOpen(converted, OpenReadOnly | OpenBinary);
        ASSERT_GT(handle, 0) << converted;
        char buffer[8] = {};
        EXPECT_EQ(5, FileRead(handle, buffer, sizeof buffer));
        EXPECT_STREQ("named", buffer);
        FileClose(handle);
    }

    // In place, as the driver converts its own path.
    char inPlace[262];
    std::strcpy(inPlace, source.c_str());
    LongPathName(inPlace, inPlace);
    if (!longNames()) {
        EXPECT_EQ(source, inPlace);
    } else {
        char viaCopy[262] = {};
        LongPathName(viaCopy, source.c_str());
        EXPECT_STREQ(viaCopy, inPlace);
        EXPECT_EQ(0, PathExists(inPlace)) << inPlace;
    }
}

INSTANTIATE_TEST_SUITE_P(BothInterfaces, DirectoryServices, ::testing::Bool(), LongNamesLabel);

class DirectoryFailures : public PlatformTest {};

TEST_F(DirectoryFailures, LongNameErrorIsFinalMissingInterfaceFallsBack) {
    host::seam::FailDosCall(0x7139, 1, host::kDosPathNotFound);
    EXPECT_EQ(-1, MakeFolder(At("made").c_str()));
    EXPECT_EQ(2, ErrorNumber);
    EXPECT_EQ(host::kDosPathNotFound, LastDosError);
    EXPECT_EQ((std::vector<WORD>{0x7139}), DosCalls());
    EXPECT_FALSE(std::filesystem::exists(Native("made")));

    host::seam::Reset();
    host::seam::FailDosCall(0x7139, 1, host::kDosNoLongNames);  // one call answers "missing"
    EXPECT_EQ(0, MakeFolder(At("made").c_str()));
    EXPECT_EQ((std::vector<WORD>{0x7139, 0x3900}), DosCalls());
    EXPECT_TRUE(std::filesystem::is_directory(Native("made")));

    host::seam::Reset();
    host::seam::FailDosCall(0x714E, 1, host::kDosNoMoreFiles);
    EXPECT_EQ(-1, PathExists(At("made").c_str()));
    EXPECT_EQ(13, ErrorNumber);
    EXPECT_EQ((std::vector<WORD>{0x714E}), DosCalls());
}

TEST_F(DirectoryFailures, PathBeyondTheDosCopyIsRefusedNotCut) {
    // Each 260-character path below would, cut to the 259 characters that the
    // copy for DOS holds, name an existing file or folder or make a new one.
    std::string folder = At("");
    folder += "\\" + std::string(259 - folder.size() - 3, 'd');
    ASSERT_EQ(0, MakeFolder(folder.c_str()));
    const std::string file = folder + "\\f", sub = folder + "\\g", fresh = folder + "\\h";
    ASSERT_EQ(259u, file.size());
    int16_t handle = FileOpen(file.c_str(), OpenReadWrite | OpenCreate | OpenTruncate | OpenBinary);
    ASSERT_GT(handle, 0);
    FileClose(handle);
    ASSERT_EQ(0, PathExists(file.c_str()));
    ASSERT_EQ(0, MakeFolder(sub.c_str()));

    EXPECT_EQ(-1, PathExists((file + "x").c_str()));
    EXPECT_EQ(2, ErrorNumber);
    EXPECT_EQ(-1, MakeFolder((sub + "x").c_str()));  // not "there already"
    EXPECT_EQ(2, ErrorNumber);
    EXPECT_EQ(-1, MakeFolder((fresh + "x").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Native(fresh.substr(At("").size() + 1))));
    EXPECT_EQ(-1, ChangeFolder((sub + "x").c_str()));
    EXPECT_TRUE(std::filesystem::equivalent(home_, std::filesystem::current_path()));

    // Removed by short relative names: on Windows the full paths are longer
    // than the C++ library's calls there take.
    ASSERT_EQ(0, ChangeFolder(folder.c_str()));
    std::filesystem::remove("f");
    std::filesystem::remove("g");
    std::filesystem::current_path(Native(""));
    std::filesystem::remove(folder.substr(At("").size() + 1));
}

TEST_F(DirectoryFailures, SetTimeStampsDateAndTime) {
    // Two files a day and a minute apart in DOS time (date and time moved by
    // different amounts, so that exchanged registers show); the long-name find
    // gives the last write time as a 64-bit count of 100 ns units.
    const uint16_t date = ((1995 - 1980) << 9) | (3 << 5) | 14;  // 14 March 1995
    const uint16_t time = (10 << 11) | (20 << 5) | (30 / 2);     // 10:20:30
    const char* names[] = {"first.bin", "second.bin"};
    for (int i = 0; i < 2; ++i) {
        int16_t handle = FileOpen(At(names[i]).c_str(),
                                  OpenReadWrite | OpenCreate | OpenTruncate | OpenBinary);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(0, FileSetTime(handle, static_cast<uint16_t>(date + i),
                                 static_cast<uint16_t>(time + i * (1 << 5))));
        FileClose(handle);
    }
    uint64_t stamps[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, PathExists(At(names[i]).c_str()));
        constexpr int kLastWrite = 20;
        stamps[i] = test::Read32(FindData + kLastWrite) |
                    (static_cast<uint64_t>(test::Read32(FindData + kLastWrite + 4)) << 32);
    }
    EXPECT_EQ(uint64_t{86400 + 60} * 10000000u, stamps[1] - stamps[0]);
}

}  // namespace
