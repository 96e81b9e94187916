// Scratch folders and whole-file helpers for the tests' fixtures. A scratch
// folder is fresh and empty for one test and gone at its end; it is named
// after the running test, so that a folder a failed run kept is easy to
// find. The fixtures add only what their area needs (the seams, a drive, the
// program's globals). Where the folder lies is the fixture's choice: under
// the current folder (a relative path works on Linux and under Wine alike)
// or in the system's temporary folder under a name no other run holds (trees
// built side by side run the same tests at once).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test {

// "<suite>_<test>" of the running test, the slashes of parameterised names
// as underscores.
std::string TestFolderName();

class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { Remove(); }

    // `parent`/TestFolderName(), emptied of what an earlier run left there.
    void MakeIn(const std::filesystem::path& parent);
    // `stem`-<test name>-<random> in the system's temporary folder.
    void MakeTemporary(const std::string& stem);
    // Makes the folder the current one until Remove.
    void Enter();
    // Remove leaves the folder on disk, for a look at what a failed test left.
    void Keep() { keep_ = true; }
    // The previous current folder back; the folder removed with its contents.
    void Remove();

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;  // the current folder before Enter
    bool keep_ = false;
};

// The whole file's bytes; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);
// The file made or replaced with exactly `bytes`.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
bool Exists(const std::filesystem::path& path);

}  // namespace test
