/*
 * Gives each test an empty-handed start in its own scratch folder and undoes its effects
 * afterwards. At spells a path for the code under test, relative and with backslashes; Native
 * turns the same path into an absolute host path, which WriteFile and ReadFile use. Both depend on
 * the fields that SetUp fills.
 */
#include "platform_fixture.h"

#include "host/seams.h"

namespace {

constexpr char kScratchParent[] = "kv_scratch";  // under the current folder

}  // namespace

void PlatformTest::SetUp() {
    home_ = std::filesystem::current_path();
    scratch_.MakeIn(kScratchParent);
    folder_ = std::string(kScratchParent) + "\\" + test::TestFolderName();
    host::seam::Reset();
}

void PlatformTest::TearDown() {
    host::seam::Reset();
    // A test may have changed the current folder; going back comes before the removal, since
    // Windows won't delete a folder that is current.
    std::filesystem::current_path(home_);
    scratch_.Remove();
}

std::string PlatformTest::At(const std::string& name) const {
    return name.empty() ? folder_ : folder_ + "\\" + name;
}

std::filesystem::path PlatformTest::Native(const std::string& name) const {
    std::string path = At(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return home_ / std::filesystem::u8path(path);
}

void PlatformTest::WriteFile(const std::string& name, const std::string& bytes) const {
    test::WriteFile(Native(name), bytes);
}

std::string PlatformTest::ReadFile(const std::string& name) const { return test::ReadAll(Native(name)); }
