// The installer mode's services of the Windows host under Wine: the fresh
// folder under the temporary folder, a program started there and waited
// for with its exit code, and the removal that takes links away as links.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "wine_links.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Installer, FreshFoldersAreNewAndOurOwnUnderTheTemporaryFolder) {
    char first[262], second[262];
    ASSERT_TRUE(host::CreateFreshTempFolder(first, sizeof first));
    ASSERT_TRUE(host::CreateFreshTempFolder(second, sizeof second));
    EXPECT_STRNE(first, second);
    for (const char* folder : {first, second}) {
        const fs::path path(folder);
        EXPECT_TRUE(fs::is_directory(path)) << folder;
        EXPECT_TRUE(fs::is_empty(path)) << folder;
        EXPECT_EQ(fs::temp_directory_path().string(), path.parent_path().string() + "\\");
        EXPECT_EQ(0u, path.filename().string().rfind("kelvorsfx-", 0)) << folder;
        EXPECT_TRUE(host::RemoveFolderTree(folder));
        EXPECT_FALSE(fs::exists(path));
    }
    char small[8];
    EXPECT_FALSE(host::CreateFreshTempFolder(small, sizeof small))
        << "a path that does not fit is not handed out";
}

TEST(Installer, ProgramRunsInTheFolderAndItsExitCodeComesBackWhole) {
    char folder[262];
    ASSERT_TRUE(host::CreateFreshTempFolder(folder, sizeof folder));
    host::DWORD code = 0;
    ASSERT_TRUE(host::RunAndWait(folder, "cmd.exe /c cd > wo.txt & exit 3010", &code));
    EXPECT_EQ(3010u, code);
    // The command waited for: its output is complete when the call returns.
    const std::string where = Read(fs::path(folder) / "wo.txt");
    EXPECT_TRUE(fs::equivalent(fs::path(folder), fs::path(where.substr(0, where.find_first_of("\r\n")))))
        << where;
    EXPECT_FALSE(host::RunAndWait(folder, "kv-no-such-program.exe", &code));
    EXPECT_TRUE(host::RemoveFolderTree(folder));
}

TEST(Installer, RemovalTakesEverythingAndFollowsNoLink) {
    char folder[262];
    ASSERT_TRUE(host::CreateFreshTempFolder(folder, sizeof folder));
    const fs::path root(folder);
    fs::create_directories(root / "a" / "b");
    Write(root / "a" / "b" / "tief.txt", "tief");
    Write(root / "schreibgeschuetzt.txt", "r/o");
    fs::permissions(root / "schreibgeschuetzt.txt", fs::perms::owner_write, fs::perm_options::remove);
    const fs::path outside = fs::temp_directory_path() / "kv_installer_outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    Write(outside / "bleibt.txt", "bleibt");
    Write(outside / "auch.txt", "auch");
    fs::create_directories(outside / "leer");
    if (wine_links::Available()) {
        ASSERT_TRUE(wine_links::Make(outside / "auch.txt", root / "a" / "datei"));
        ASSERT_TRUE(wine_links::Make(outside / "leer", root / "a" / "zum-leeren"));
    }
    const fs::path link = root / "a" / "verweis";
    const bool linked = wine_links::Available() && wine_links::Make(outside, link);
    if (linked) {
        // Wine removes a Linux link to a folder by no Windows call: the link
        // stays, with the folders that hold it, and the removal says so.
        EXPECT_FALSE(host::RemoveFolderTree(folder));
        EXPECT_EQ("bleibt", Read(outside / "bleibt.txt")) << "the link was followed";
        EXPECT_FALSE(fs::exists(root / "a" / "b"));
        EXPECT_FALSE(fs::exists(root / "schreibgeschuetzt.txt"));
        // A link to a file, which Wine shows as that file and would delete
        // the file behind it with, stays for the same reason.
        EXPECT_TRUE(fs::exists(root / "a" / "datei"));
        // Nor does an empty folder behind a link go, which Wine's removal of
        // the link would take away instead of it.
        EXPECT_TRUE(fs::is_directory(outside / "leer"));
        wine_links::Remove(link);
        wine_links::Remove(root / "a" / "datei");
        wine_links::Remove(root / "a" / "zum-leeren");
    }
    EXPECT_TRUE(host::RemoveFolderTree(folder));
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ("auch", Read(outside / "auch.txt")) << "the link's file was removed";
    fs::remove_all(outside);
    EXPECT_TRUE(host::RemoveFolderTree(folder)) << "a folder that is gone already is no failure";
}

TEST(Installer, FilesCarryNoModesHere) { EXPECT_FALSE(host::KeepsFileModes()); }

}  // namespace
