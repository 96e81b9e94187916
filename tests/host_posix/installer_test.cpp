// The installer mode's services of the Linux host: the fresh folder under
// TMPDIR, the command started there by fork and exec and its status, the
// removal that never follows a link, and the Unix modes of extracted files.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "support.h"

namespace {

// Checks the temporary folder, command, removal and file mode services against the real file
// system. SetUp points TMPDIR at a folder inside the scratch folder, and TearDown puts the old
// value back before the base class cleans up. Most tests begin with Fresh, which gives one folder
// in two spellings: the DOS path goes to the host calls, the Linux path to the direct checks.
// ModeOf then looks at the result without following links.
class InstallerTest : public test::ScratchTest {
protected:
    void SetUp() override {
        test::ScratchTest::SetUp();
        const char* old = std::getenv("TMPDIR");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        oldTmpdir_ = old ? old : "";
        // Kept apart from the text, so that an unset TMPDIR is unset again and not left as an
        // empty one.
        hadTmpdir_ = old != nullptr;
        mkdir(Path("temp").c_str(), 0700);
        setenv("TMPDIR", Path("temp").c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpdir_)
            setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        test::ScratchTest::TearDown();
    }
    // A fresh folder's DOS path and its Linux path.
    std::string Fresh(std::string* onDisk) {
        char folder[262];
        EXPECT_TRUE(host::CreateFreshTempFolder(folder, sizeof folder));
        // Dropping the drive and its colon and turning the backslashes gives the Linux path:
        // "Z:\tmp\x" becomes "/tmp/x".
        std::string dos = folder;
        *onDisk = dos.substr(2);
        for (char& c : *onDisk)
            if (c == '\\') c = '/';
        return dos;
    }
    std::string oldTmpdir_;
    bool hadTmpdir_ = false;
};

// Gives the type and permission bits of the entry itself, a link included. 0 means that lstat
// failed; an existing entry has type bits and so is never 0.
mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST_F(InstallerTest, FreshFolderIsNewPrivateAndUnderTmpdir) {
    std::string first, second;
    const std::string dos = Fresh(&first);
    Fresh(&second);
    EXPECT_EQ(':', dos[1]) << "a DOS path on a drive whose folder holds it";
    EXPECT_NE(first, second);
    char real[PATH_MAX];
    // The host's path is compared in resolved form, as the scratch folder may itself be reached
    // through a link.
    ASSERT_NE(nullptr, realpath(Path("temp").c_str(), real));
    for (const std::string& folder : {first, second}) {
        // The last six characters differ from folder to folder, so only what stands before them is
        // compared.
        EXPECT_EQ(std::string(real) + "/kelvorsfx-", folder.substr(0, folder.size() - 6)) << folder;
        EXPECT_EQ(static_cast<mode_t>(S_IFDIR | 0700), ModeOf(folder)) << folder;
    }
    // A TMPDIR that does not exist: /tmp.
    setenv("TMPDIR", "/kv-no-such-folder", 1);
    std::string fallback;
    Fresh(&fallback);
    EXPECT_EQ(0u, fallback.rfind("/tmp/kelvorsfx-", 0)) << fallback;
    // This folder lies outside the scratch folder, so the test removes it itself. Fresh cut the
    // drive off, hence the "Z:" put back in front.
    EXPECT_TRUE(host::RemoveFolderTree(("Z:" + fallback).c_str()));
    // One named beyond any older code page is used as it stands (UTF-8).
    const std::string japanese = Path("\xE6\x97\xA5\xE6\x9C\xAC");
    mkdir(japanese.c_str(), 0700);
    setenv("TMPDIR", japanese.c_str(), 1);
    std::string inside;
    Fresh(&inside);
    ASSERT_NE(nullptr, realpath(japanese.c_str(), real));
    EXPECT_EQ(std::string(real) + "/kelvorsfx-", inside.substr(0, inside.size() - 6)) << inside;
    EXPECT_TRUE(host::RemoveFolderTree(("Z:" + inside).c_str()));
}

// Covers both ways a command can end and the failure to start. An exit gives its own code, a
// signal gives 128 plus its number (KILL is 9, so 137), and a program that is not found makes
// RunAndWait return FALSE.
TEST_F(InstallerTest, CommandRunsInTheFolderWithoutShellAndItsStatusComesBack) {
    std::string onDisk;
    const std::string folder = Fresh(&onDisk);
    test::WriteFile(onDisk + "/probe", "#!/bin/sh\npwd > \"$1\"\nexit 5\n");
    chmod((onDisk + "/probe").c_str(), 0755);
    struct Case {
        const char* commandLine;
        bool started;
        host::DWORD code;
    } cases[] = {
        {"probe wo.txt", true, 5},  // the program shipped in the folder, not one along PATH
        {"sh -c \"exit 3\"", true, 3},
        {"sh -c \"kill -KILL $$\"", true, 128 + 9},
        {"sh -c \"echo $0 > args.txt\" \"a b\"", true, 0},  // quotes group, no shell reads the line
        {"kv-no-such-program", false, 0},
        {"./kv-no-such-program", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // A value no case expects, so a code that was never written cannot pass for a result.
        host::DWORD code = 12345;
        EXPECT_EQ(c.started ? host::TRUE : host::FALSE,
                  host::RunAndWait(folder.c_str(), c.commandLine, &code));
        if (c.started) {
            EXPECT_EQ(c.code, code);
        }
    }
    char real[PATH_MAX];
    ASSERT_NE(nullptr, realpath(onDisk.c_str(), real));
    // The script wrote its working folder to a relative name, so both the place of the file and
    // its content show where it ran.
    EXPECT_EQ(std::string(real) + "\n", test::ReadAll(onDisk + "/wo.txt"));
    // After the -c text, sh takes the next argument as $0. "a b" in the file shows that the quoted
    // words arrived as one argument.
    EXPECT_EQ("a b\n", test::ReadAll(onDisk + "/args.txt"));
    EXPECT_TRUE(host::RemoveFolderTree(folder.c_str()));
}

TEST_F(InstallerTest, RemovalTakesEverythingAndFollowsNoLink) {
    std::string onDisk;
    const std::string folder = Fresh(&onDisk);
    const std::string outside = Path("outside");
    mkdir(outside.c_str(), 0755);
    test::WriteFile(outside + "/bleibt.txt", "bleibt");
    mkdir((onDisk + "/a").c_str(), 0755);
    mkdir((onDisk + "/a/zu").c_str(), 0755);
    test::WriteFile(onDisk + "/a/zu/datei.txt", "x");
    // Without write permission on the folder, an ordinary user cannot delete datei.txt in it, so
    // the removal has to change the mode first.
    chmod((onDisk + "/a/zu").c_str(), 0500);  // made unwritable by the command
    ASSERT_EQ(0, symlink(outside.c_str(), (onDisk + "/a/ordner-verweis").c_str()));
    ASSERT_EQ(0, symlink((outside + "/bleibt.txt").c_str(), (onDisk + "/datei-verweis").c_str()));
    // A link to nothing: a check that follows links would take it for missing and leave it, and
    // the folder could not be removed.
    ASSERT_EQ(0, symlink("/kv-nowhere", (onDisk + "/ins-leere").c_str()));
    // Opening a pipe without a writer for reading would block, so the removal has to unlink it
    // unopened.
    ASSERT_EQ(0, mkfifo((onDisk + "/rohr").c_str(), 0600));
    EXPECT_TRUE(host::RemoveFolderTree(folder.c_str()));
    EXPECT_FALSE(test::Exists(onDisk));
    EXPECT_EQ("bleibt", test::ReadAll(outside + "/bleibt.txt"));
    EXPECT_TRUE(host::RemoveFolderTree(folder.c_str())) << "a folder that is gone is no failure";

    // The folder itself swapped for a link: the link goes, not what it names.
    ASSERT_EQ(0, symlink(outside.c_str(), onDisk.c_str()));
    EXPECT_TRUE(host::RemoveFolderTree(folder.c_str()));
    // 0 from ModeOf shows that the link itself is gone; Exists is not needed to tell a dangling
    // link from none.
    EXPECT_EQ(0u, ModeOf(onDisk));
    EXPECT_EQ("bleibt", test::ReadAll(outside + "/bleibt.txt"));
}

TEST_F(InstallerTest, ModesKeepOnlyTheAccessBitsWithinTheUmaskAndNoLinkIsFollowed) {
    EXPECT_TRUE(host::KeepsFileModes());
    // The mask belongs to the whole process and is put back at the end. 027 takes writing from the
    // group and everything from others: 0755 becomes 0750, and 04755 also loses its set-user-ID
    // bit.
    const mode_t oldMask = umask(027);
    test::WriteFile(Path("f"), "x");
    struct Case {
        host::WORD mode;
        mode_t expected;
    } cases[] = {{0755, 0750}, {0644, 0640}, {04755, 0750}, {07777, 0750}, {0600, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        host::SetFileMode(Path("f").c_str(), c.mode);
        EXPECT_EQ(S_IFREG | c.expected, ModeOf(Path("f")));
    }
    chmod(Path("f").c_str(), 0600);
    ASSERT_EQ(0, symlink(Path("f").c_str(), Path("verweis").c_str()));
    // Had the link been followed, 0777 within the mask would have made the file 0750 instead of
    // 0600.
    host::SetFileMode(Path("verweis").c_str(), 0777);
    EXPECT_EQ(static_cast<mode_t>(S_IFREG | 0600), ModeOf(Path("f"))) << "the link was followed";
    mkdir(Path("ordner").c_str(), 0700);
    host::SetFileMode(Path("ordner").c_str(), 0777);
    EXPECT_EQ(static_cast<mode_t>(S_IFDIR | 0700), ModeOf(Path("ordner"))) << "only files get modes";
    umask(oldMask);
}

}  // namespace
