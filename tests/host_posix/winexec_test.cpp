// WinExec on Linux: the command line split as Windows splits it, the program
// started without a shell.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

class WinExecTest : public test::ScratchTest {
protected:
    void SetUp() override {
        test::ScratchTest::SetUp();
        ASSERT_EQ(setenv("ARGV_DUMP_FILE", Path("args.txt").c_str(), 1), 0);
    }
    void TearDown() override {
        unsetenv("ARGV_DUMP_FILE");
        test::ScratchTest::TearDown();
    }

    // Runs the command line and waits for the program; its arguments.
    std::vector<std::string> Run(const std::string& commandLine) {
        unlink(Path("args.txt").c_str());
        const host::UINT result = host::WinExec(commandLine.c_str(), host::SW_SHOWNORMAL);
        EXPECT_EQ(result, 33u) << commandLine;
        if (result != 33) return {};
        int status = 0;
        EXPECT_GT(wait(&status), 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << commandLine;
        std::vector<std::string> args;
        std::istringstream lines(test::ReadAll(Path("args.txt")));
        for (std::string line; std::getline(lines, line);) args.push_back(line);
        return args;
    }

    // A copy of the argument printer under another name.
    std::string CopyProgram(const std::string& name) {
        const std::string target = Path(name);
        test::WriteFile(target, test::ReadAll(ARGV_DUMP));
        EXPECT_EQ(chmod(target.c_str(), 0755), 0);
        return target;
    }
};

using Args = std::vector<std::string>;

TEST_F(WinExecTest, ArgumentsSplitAsWindowsSplitsThem) {
    struct Case {
        const char* arguments;
        Args want;
    };
    const Case cases[] = {
        {"a b\t c", {"a", "b", "c"}},
        {"\"mit Blank\" x", {"mit Blank", "x"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\\\"zitiert\\\"", {"\"zitiert\""}},         // \" is a literal quote
        {"zwei\\\\\"x y\"", {"zwei\\x y"}},           // \\" is one backslash, the quote groups
        {"C:\\ordner\\ \"\"", {"C:\\ordner\\", ""}},  // backslashes before no quote stay
        {"M\xC3\xA4rz", {"März"}},                    // UTF-8 in, UTF-8 to the program
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string(ARGV_DUMP) + " " + c.arguments), c.want) << c.arguments;
}

TEST_F(WinExecTest, ProgramForms) {
    const std::string blank = CopyProgram("mit Blank");
    EXPECT_EQ(Run("\"" + blank + "\" eins"), Args{"eins"});
    std::string dos = "C:" + blank;  // a DOS path: drive, backslashes
    for (char& c : dos)
        if (c == '/') c = '\\';
    EXPECT_EQ(Run("\"" + dos + "\" zwei"), Args{"zwei"});
    CopyProgram("kelvor-argv-dump");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ASSERT_EQ(setenv("PATH", (dir_ + ":" + path).c_str(), 1), 0);
    EXPECT_EQ(Run("kelvor-argv-dump drei"), Args{"drei"});  // a bare name is looked up along PATH
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(host::seam::StartedPrograms().size(), 3u);
    EXPECT_EQ(host::seam::StartedPrograms()[2], "kelvor-argv-dump drei");
}

TEST_F(WinExecTest, ProgramsThatCannotStart) {
    test::WriteFile(Path("kein-programm"), "data");
    struct Case {
        std::string commandLine;
        host::UINT want;
    };
    const Case cases[] = {
        {Path("fehlt") + " x", 2},
        {"kelvor-no-such-program", 2},
        {Path("kein-programm"), 5},  // not executable
        {"", 2},
        {"   ", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::WinExec(c.commandLine.c_str(), host::SW_SHOWNORMAL), c.want) << c.commandLine;
    host::seam::FailWinExec(true);
    EXPECT_LE(host::WinExec(ARGV_DUMP, host::SW_SHOWNORMAL), 31u);
    EXPECT_TRUE(host::seam::StartedPrograms().empty());
}

}  // namespace
