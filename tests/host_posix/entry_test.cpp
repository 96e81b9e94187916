// The entry: the command tail the driver gets and the exit code it makes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace {

// Runs the program named by ENTRY_PROBE in a child process and checks what it prints and how it
// exits. RunProbe gathers standard output and the exit code into an Outcome, and the tests search
// that output for lines such as "tail:" or "module:" followed by bytes in hex. Hex turns the
// expected bytes into the same form, so UTF-8 is compared byte for byte. exitCode stays -1 unless
// the child ended by a normal exit.
struct Outcome {
    std::string output;
    int exitCode = -1;
};

Outcome RunProbe(const std::vector<std::string>& args, const char* result,
                 const char* program = ENTRY_PROBE) {
    Outcome outcome;
    int out[2];
    if (pipe(out) != 0) return outcome;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        // Set after the fork, so the test process keeps its own environment unchanged.
        setenv("ENTRY_RESULT", result, 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        // Reached only when execv fails; the test then sees exit code 127.
        _exit(127);
    }
    // The parent must give up its write end, or the read loop would never meet the end of the
    // output.
    close(out[1]);
    char buffer[1024];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        outcome.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waits only once the pipe is drained, since a child that fills the pipe would block before it
    // could exit.
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

TEST(Entry, TailIsTheArgumentsJoinedInUtf8) {
    const std::string polish =
        "/tmp/\xC5\x81\xC3\xB3"
        "d\xC5\xBA \xE2\x82\xAC/o";
    const Outcome o = RunProbe({"-auto", polish, "M\xC3\xA4rz"}, "0");
    EXPECT_NE(o.output.find("tail:" + Hex("-auto " + polish + " M\xC3\xA4rz") + "\n"), std::string::npos)
        << o.output;
    EXPECT_EQ(o.exitCode, 0);
}

TEST(Entry, TailNeverLongerThan127) {
    const Outcome o = RunProbe({std::string(100, 'a'), std::string(100, 'b')}, "0");
    // 100 letters, one space and 26 letters of the second argument make 127 bytes.
    EXPECT_NE(o.output.find("tail:" + Hex(std::string(100, 'a') + " " + std::string(26, 'b')) + "\n"),
              std::string::npos);
    // 127 bytes, never half a character: 63 two-byte letters fill 126.
    std::string letters;
    for (int i = 0; i < 70; ++i) letters += "\xC3\xA4";
    // The argument has 140 bytes; a cut at 127 would keep half of the 64th letter, so 126 are
    // expected.
    EXPECT_NE(RunProbe({letters}, "0").output.find("tail:" + Hex(letters.substr(0, 126)) + "\n"),
              std::string::npos);
    EXPECT_NE(RunProbe({}, "0").output.find("tail:\n"), std::string::npos);
}

TEST(Entry, InstanceNamesTheProgramInUtf8) {
    // The program's name comes back as the system has it, so that a folder
    // like "Prüfung" opens again.
    test::ScratchFolder scratch;  // removed with what it holds at the end
    scratch.MakeTemporary("kelvor-entry");
    const std::string pattern = scratch.Path().string();
    const std::string folder = pattern +
                               "/Pr\xC3\xBC"
                               "fung";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    const std::string copy = folder + "/probe";
    {
        std::ifstream in(ENTRY_PROBE, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    const Outcome o = RunProbe({}, "0", copy.c_str());
    EXPECT_NE(o.output.find("module:" + Hex(copy) + "\n"), std::string::npos) << o.output;
}

TEST(Entry, ExitCodeIsTheDriversLowByte) {
    // Of 0x1234 only 0x34 comes back, the 0x12 is dropped.
    EXPECT_EQ(RunProbe({}, "0x1234").exitCode, 0x34);
    EXPECT_EQ(RunProbe({}, "0").exitCode, 0);
}

}  // namespace
