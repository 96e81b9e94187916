/*
 * Gives a test its own folder and removes it afterwards, with small helpers for whole files. One
 * of the Make functions sets path_, Enter may then change into it, and Remove undoes both; the
 * destructor calls Remove too.
 */
#include "support/scratch.h"

#include <fstream>
#include <iterator>
#include <random>

namespace test {

namespace fs = std::filesystem;

std::string TestFolderName() {
    // Null when no test is running, so the folder functions need a running test.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Suite "A/B" with test "C/0" gives "A_B_C_0", one path component.
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

void ScratchFolder::MakeIn(const fs::path& parent) {
    path_ = parent / TestFolderName();
    fs::remove_all(path_);
    fs::create_directories(path_);
}

void ScratchFolder::MakeTemporary(const std::string& stem) {
    std::random_device seed;
    std::mt19937 pick(seed());
    const fs::path base = fs::temp_directory_path() / (stem + "-" + TestFolderName() + "-");
    // create_directory tells whether the name was free: like mkdtemp, try
    // another name when an earlier run or another tree holds this one.
    do path_ = base.string() + std::to_string(pick() % 1000000);
    while (!fs::create_directory(path_));
}

void ScratchFolder::Enter() {
    previous_ = fs::current_path();
    fs::current_path(path_);
}

void ScratchFolder::Remove() {
    // Going back comes first: a relative path_ counts from the previous folder and would not be
    // found from inside the scratch folder.
    if (!previous_.empty()) {
        std::error_code back;
        fs::current_path(previous_, back);
        EXPECT_FALSE(back) << "cannot return to " << previous_ << ": " << back.message();
        previous_.clear();
    }
    std::error_code ignored;  // what cannot be removed only stays behind
    if (!path_.empty() && !keep_) fs::remove_all(path_, ignored);
    // With both paths empty, a second Remove does nothing.
    path_.clear();
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);  // through links, as stat sees it
}

}  // namespace test
