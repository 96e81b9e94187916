#include "run_fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "doubles.h"
#include "common/crc32.h"
#include "common/globals.h"
#include "extract/walker.h"
#include "host/seams.h"
#include "platform/file.h"
#include "startup/stub.h"

namespace {

char messageBlock[kMessageBufferSize];
uint8_t windowBlock[kWindowBufferSize];
uint8_t inputBlock[kStageBufferSize];
uint8_t outputBlock[kStageBufferSize];

uint32_t SumOfMembers(const std::string& archive) {
    // Local records in order: the uncompressed size at offset 22.
    uint32_t sum = 0;
    size_t at = 0;
    while (at + 30 <= archive.size() && archive.compare(at, 4, "PK\x03\x04", 4) == 0) {
        auto u16 = [&](size_t o) {
            return static_cast<uint32_t>(static_cast<uint8_t>(archive[o]) |
                                         (static_cast<uint8_t>(archive[o + 1]) << 8));
        };
        auto u32 = [&](size_t o) { return u16(o) | (u16(o + 2) << 16); };
        sum += u32(at + 22);
        bool descriptor = (u16(at + 6) & 8) != 0;
        at += 30 + u16(at + 26) + u16(at + 28) + u32(at + 18) + (descriptor ? 16 : 0);
    }
    return sum;
}

}  // namespace

const std::vector<std::string>& FatalTexts() { return doubles::Calls().fatal; }

void RunFixture::SetUp() {
    host::seam::Reset();
    doubles::Reset();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    scratch_ = std::filesystem::current_path() / "kv_runs" / name;
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
    out_ = scratch_ / "out";

    BuildCrcTable();
    MessageBuffer = messageBlock;
    WindowBuffer = windowBlock;
    InputBuffer = inputBlock;
    OutputBuffer = outputBlock;
    OverwriteFlag = 0;
    MeterShown = 0;
    DialogHandle = nullptr;
    BytesWritten = 0;
    LastMeterUpdate = 0;
    FilesExtracted = 0;
    OutputToMemory = 0;
    OutputHandle = 0;
    ArchiveHandle = 0;
    TargetFolder[0] = '\0';
}

void RunFixture::TearDown() {
    host::seam::Reset();
    if (ArchiveHandle != 0) FileClose(ArchiveHandle);
    ArchiveHandle = 0;
    if (!HasFailure()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }
}

uint16_t RunFixture::Run(const std::string& archive, uint32_t totalSize) {
    sfxPath_ = (scratch_ / "setup.exe").string();
    {
        std::ofstream out(sfxPath_, std::ios::binary | std::ios::trunc);
        for (uint32_t i = 0; i < prefixSize_; ++i) out.put(static_cast<char>('S' + i % 7));
        out << archive;
    }
    StubRecord.ArchiveOffset = prefixSize_;
    StubRecord.TotalSize = totalSize == kSumOfMembers ? SumOfMembers(archive) : totalSize;
    std::snprintf(OwnPath, sizeof OwnPath, "%s", sfxPath_.c_str());
    std::snprintf(TargetFolder, sizeof TargetFolder, "%s", Out().string().c_str());
    ArchiveHandle = FileOpen(OwnPath, OpenReadOnly | OpenBinary);
    EXPECT_GT(ArchiveHandle, 0) << "cannot open " << OwnPath;
    uint16_t result = RunExtraction();
    FileClose(ArchiveHandle);
    ArchiveHandle = 0;
    return result;
}

std::string RunFixture::FixturePath(const std::string& name) {
    return std::string(KELVOR_FIXTURES) + "/" + name;
}

std::string RunFixture::Fixture(const std::string& name) { return Slurp(FixturePath(name)); }

std::string RunFixture::Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Listing RunFixture::ListFiles(const std::filesystem::path& root) {
    Listing listing;
    if (!std::filesystem::exists(root)) return listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        struct stat facts;
        stat(entry.path().c_str(), &facts);
        listing[std::filesystem::relative(entry.path(), root).generic_string()] = FileFacts{
            Slurp(entry.path()), facts.st_mtime};
    }
    return listing;
}

Listing RunFixture::UnzipReference(const std::string& archive) {
    std::filesystem::path reference = scratch_ / "unzip-reference";
    std::filesystem::path zip = scratch_ / "reference.zip";
    {
        std::ofstream out(zip, std::ios::binary);
        out << archive;
    }
    std::string command = "unzip -qq -o '" + zip.string() + "' -d '" + reference.string() +
                          "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ListFiles(reference);
}

std::string RunFixture::OutDos(const std::string& name) const {
    std::string path = Out().string();
    if (!name.empty()) path += "\\" + name;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
