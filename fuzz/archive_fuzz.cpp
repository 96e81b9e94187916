// libFuzzer target: arbitrary bytes as the archive appended to the program,
// through one whole extraction run (walker, stages, decoder, target paths,
// file layer and the Linux host), with the program's own driver, catalogue
// and dialog code. Besides the sanitizers it checks the one property that no
// crash would show: nothing is written outside the target folder.
//
// Each input becomes a self-extracting file in a scratch folder of its own
// process (a 16-byte prefix standing in for the stub, then the bytes), the
// target folder is emptied before every run, and every message box is
// answered by script so that nothing ever waits on the terminal.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/crc32.h"
#include "common/globals.h"
#include "extract/stages.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/seams.h"
#include "platform/file.h"
#include "startup/catalogue.h"
#include "startup/driver.h"
#include "startup/stub.h"
#include "ui/dialog.h"

using namespace host;

namespace {

constexpr uint32_t kPrefixSize = 16;  // bytes in front of the archive, as the stub would be
constexpr int kScriptedAnswers = 4;   // a run shows at most one fatal box; prompts are off

char messageBlock[kMessageBufferSize];
uint8_t windowBlock[kWindowBufferSize];
uint8_t inputBlock[kStageBufferSize];
uint8_t outputBlock[kStageBufferSize];

std::filesystem::path scratch;

// The scratch folder goes with the process; a run that dies on a finding
// keeps it for a look at what was written.
void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

void Prepare() {
    scratch = std::filesystem::temp_directory_path() / ("kv_archive_fuzz_" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::atexit(RemoveScratch);
    // A drive letter in a name that escaped would land here too.
    setenv("KELVORSFX_DRIVE_C", scratch.c_str(), 1);

    MessageBuffer = messageBlock;
    WindowBuffer = windowBlock;
    InputBuffer = inputBlock;
    OutputBuffer = outputBlock;
    BuildCrcTable();
    ExpandCatalogue();
}

// The target folder sits a few folders below the scratch folder, so that a
// name that climbs out of it by one or more levels still lands where the
// check below looks (and a drive letter lands at the scratch folder itself).
const char kTargetBelowScratch[] = "a/b/c/out";

// Any file in the scratch folder but the own file and those under the target
// folder was written outside the target folder.
void CheckNothingEscaped() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch)) {
        std::string relative = std::filesystem::relative(entry.path(), scratch).generic_string();
        if (entry.is_directory() || relative == "setup.exe" ||
            relative.rfind(std::string(kTargetBelowScratch) + "/", 0) == 0)
            continue;
        std::fprintf(stderr, "written outside the target folder: %s\n", entry.path().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path sfx = scratch / "setup.exe";
    const std::filesystem::path out = scratch / kTargetBelowScratch;
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    {
        std::ofstream file(sfx, std::ios::binary | std::ios::trunc);
        for (uint32_t i = 0; i < kPrefixSize; ++i) file.put('S');
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    host::seam::Reset();
    for (int i = 0; i < kScriptedAnswers; ++i) host::seam::PushMessageBoxAnswer(IDOK);
    StubRecord.ArchiveOffset = kPrefixSize;
    StubRecord.TotalSize = static_cast<uint32_t>(size);
    std::snprintf(OwnPath, sizeof OwnPath, "%s", sfx.c_str());
    std::snprintf(TargetFolder, sizeof TargetFolder, "%s", out.c_str());
    OverwriteFlag = 2;  // members of the same name overwrite without a prompt
    MeterShown = 0;
    DialogHandle = nullptr;
    BytesWritten = 0;
    LastMeterUpdate = 0;
    FilesExtracted = 0;

    ArchiveHandle = FileOpen(OwnPath, OpenReadOnly | OpenBinary);
    if (ArchiveHandle == -1) std::abort();
    RunExtraction();
    FileClose(ArchiveHandle);
    ArchiveHandle = 0;
    if (OutputHandle != 0) std::abort();  // the run closes what it opened

    CheckNothingEscaped();
    return 0;
}
