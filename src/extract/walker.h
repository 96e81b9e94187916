// One extraction run: the record walk over the appended archive. The run's
// globals (LocalHeader, MemberName, AnsiName, RunBusy) are in
// common/globals.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/globals.h"
#include "common/recovery.h"
#include "common/zip_records.h"

// Run results: an unwind that ends the run gives its code as the result.
constexpr uint16_t kRunComplete = 0;
constexpr uint16_t kRunCancelled = kUnwindCancelled;  // Cancel in a prompt
constexpr uint16_t kRunFailed = kUnwindFailed;        // a fatal message, or Yes to the cancel question

uint16_t RunExtraction();
void WalkArchive();
void ReadLocalRecord();
void SkipCentralRecord();
void SkipZip64EndRecord();
void ReadEndRecord();
void ReadMemberName(uint16_t length, char* buffer);
[[noreturn]] void ReportReadError();
// FatalMessage for a fault of the archive itself; marks ArchiveDamaged.
[[noreturn]] void ReportDamagedArchive(const char* text);

// A field of LocalHeader, which holds the local record without its
// signature; `offset` is the field's place in the record (zip::kLoc...).
inline const uint8_t* LocalField(size_t offset) { return LocalHeader + zip::AfterSignature(offset); }
