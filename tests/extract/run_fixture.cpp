/*
 * Builds a file on disk, runs one extraction over it and reads back the result. SetUp points the
 * program's global buffers at static blocks and clears the run's globals; Run then writes prefix
 * and archive, fills StubRecord, OwnPath and TargetFolder, and calls RunExtraction, which takes no
 * arguments and so gets its input through that shared state. ListFiles turns a folder tree into a
 * comparable map, and UnzipReference produces the same map from what unzip extracts.
 */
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
#include "common/zip_records.h"
#include "extract/walker.h"
#include "host/seams.h"
#include "platform/file.h"
#include "startup/stub.h"
#include "support/bytes.h"

namespace {

char messageBlock[kMessageBufferSize];
uint8_t windowBlock[kWindowBufferSize];
uint8_t inputBlock[kStageBufferSize];
uint8_t outputBlock[kStageBufferSize];

uint32_t SumOfMembers(const std::string& archive) {
    // The local records in order, each with its uncompressed size.
    uint32_t sum = 0;
    size_t at = 0;
    // The walk ends at the first record without the local signature, normally the central
    // directory. Sizes come from the 32-bit fields, so archives with Zip64-marked sizes need an
    // explicit total in Run.
    while (at + zip::kLocalSize <= archive.size() && test::Read32(&archive[at]) == zip::kLocalSignature) {
        const char* r = &archive[at];
        sum += test::Read32(r + zip::kLocUncompressed);
        bool descriptor = (test::Read16(r + zip::kLocFlags) & zip::kFlagDescriptor) != 0;
        at += zip::kLocalSize + test::Read16(r + zip::kLocNameLength) +
              test::Read16(r + zip::kLocExtraLength) + test::Read32(r + zip::kLocCompressed) +
              (descriptor ? zip::kDescriptorSize : 0);
    }
    return sum;
}

}  // namespace

const std::vector<std::string>& FatalTexts() { return doubles::Calls().fatal; }

void RunFixture::SetUp() {
    host::seam::Reset();
    doubles::Reset();
    folder_.MakeIn(std::filesystem::current_path() / "kv_runs");
    scratch_ = folder_.Path();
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
    // Keep has to come before Remove, or the files of a failed test would be gone.
    if (HasFailure()) folder_.Keep();
    folder_.Remove();
}

// Run does not clear FilesExtracted or OverwriteFlag, so a test that runs twice sets them itself
// in between.
uint16_t RunFixture::Run(const std::string& archive, uint32_t totalSize) {
    sfxPath_ = (scratch_ / "setup.exe").string();
    {
        // The inner scope closes the stream, so every byte is written out before FileOpen opens
        // the same path.
        std::ofstream out(sfxPath_, std::ios::binary | std::ios::trunc);
        // The filler cycles through S to Y, so it holds no 'P' and cannot look like a zip
        // signature.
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

std::string RunFixture::Fixture(const std::string& name) { return test::ReadAll(FixturePath(name)); }

Listing RunFixture::ListFiles(const std::filesystem::path& root) {
    Listing listing;
    // A run that writes nothing makes no target folder, and the directory iterator would throw on
    // a missing root.
    if (!std::filesystem::exists(root)) return listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        struct stat facts;
        stat(entry.path().c_str(), &facts);
        // Keys are relative with forward slashes, so listings of two different roots compare
        // directly.
        listing[std::filesystem::relative(entry.path(), root).generic_string()] = FileFacts{
            test::ReadAll(entry.path()), facts.st_mtime};
    }
    return listing;
}

Listing RunFixture::UnzipReference(const std::string& archive) {
    std::filesystem::path reference = scratch_ / "unzip-reference";
    std::filesystem::path zip = scratch_ / "reference.zip";
    test::WriteFile(zip, archive);
    std::string command = "unzip -qq -o '" + zip.string() + "' -d '" + reference.string() +
                          "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ListFiles(reference);
}

std::string RunFixture::OutDos(const std::string& name) const {
    std::string path = Out().string();
    // With Out() as /tmp/r/out, the name a/b.txt gives \tmp\r\out\a\b.txt.
    if (!name.empty()) path += "\\" + name;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
