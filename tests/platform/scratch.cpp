/*
 * Runs each test in a fresh folder named after its suite and test, and removes it at the end.
 * SetUp stores the starting folder and the relative path first, because Native joins the two and
 * the later steps work through Native.
 */
#include "scratch.h"

#include <fstream>
#include <iterator>

#include "host/seams.h"

void ScratchTest::SetUp() {
    home_ = std::filesystem::current_path();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised tests have slashes in their names, which would otherwise create nested
    // folders.
    for (char& c : name)
        if (c == '/') c = '_';
    folder_ = "kv_scratch\\" + name;
    // Clears what an interrupted earlier run may have left under the same name.
    std::filesystem::remove_all(Native(""));
    std::filesystem::create_directories(Native(""));
    host::seam::Reset();
}

void ScratchTest::TearDown() {
    host::seam::Reset();
    std::filesystem::current_path(home_);
    std::error_code ignored;
    // The error_code overload doesn't throw, so a file that can't be deleted doesn't fail the
    // test.
    std::filesystem::remove_all(Native(""), ignored);
}

std::string ScratchTest::At(const std::string& name) const {
    return name.empty() ? folder_ : folder_ + "\\" + name;
}

std::filesystem::path ScratchTest::Native(const std::string& name) const {
    std::string path = At(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return home_ / std::filesystem::u8path(path);
}

void ScratchTest::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Native(name), std::ios::binary);
    out << bytes;
}

std::string ScratchTest::ReadFile(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
