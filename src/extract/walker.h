// One extraction run: the record walk over the appended archive. The run's
// globals (LocalHeader, MemberName, AnsiName, RunBusy) are in
// common/globals.h.
#pragma once
#include <cstdint>

#include "common/recovery.h"

// Run results: an unwind that ends the run gives its code as the result.
constexpr uint16_t kRunComplete = 0;
constexpr uint16_t kRunCancelled = kUnwindCancelled;  // Cancel in a prompt
constexpr uint16_t kRunFailed = kUnwindFailed;        // a fatal message, or Yes to the cancel question

uint16_t RunExtraction();
void WalkArchive();
void ReadLocalRecord();
void SkipCentralRecord();
void ReadEndRecord();
void ReadMemberName(uint16_t length, char* buffer);
[[noreturn]] void ReportReadError();
// FatalMessage for a fault of the archive itself; marks ArchiveDamaged.
[[noreturn]] void ReportDamagedArchive(const char* text);

// Fields of LocalHeader (offsets behind the signature).
constexpr int kLocalFlags = 2;
constexpr int kLocalMethod = 4;
constexpr int kLocalTime = 6;
constexpr int kLocalDate = 8;
constexpr int kLocalCrc = 10;
constexpr int kLocalCompressedSize = 14;
constexpr int kLocalUncompressedSize = 18;
constexpr int kLocalNameLength = 22;
constexpr int kLocalExtraLength = 24;
