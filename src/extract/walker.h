// One extraction run: the record walk over the appended archive.
#pragma once
#include <cstdint>

#include "startup/driver.h"

constexpr int kLocalHeaderSize = 26;  // the local record's fixed bytes behind its signature

extern uint8_t LocalHeader[kLocalHeaderSize];
extern char MemberName[kPathBufferSize];
extern char AnsiName[kPathBufferSize];
extern uint8_t RunBusy;
// Per run: the file members walked (directory entries are none), and whether
// the run ended on a fault of the archive's bytes (a short read, a bad
// signature, a failed seek, a CRC mismatch) rather than of the target.
extern uint32_t MembersFound;
extern uint8_t ArchiveDamaged;

// Run results.
constexpr uint16_t kRunComplete = 0;
constexpr uint16_t kRunCancelled = 1;  // Cancel in a prompt
constexpr uint16_t kRunFailed = 2;     // a fatal message, or Yes to the cancel question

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
