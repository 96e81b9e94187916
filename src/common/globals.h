// The program-wide state: every global that more than one part works on,
// each with the part that owns it (sets it up and gives it its meaning).
// All of it is single-instance; the definitions are in globals.cpp, so that
// whatever links this layer, the program or a test, gets each one once.
#pragma once
#include <cstdint>

#include "common/zip_records.h"
#include "host/catch.h"
#include "host/types.h"

// Sizes of the driver's buffers.
constexpr int kPathBufferSize = 262;  // 261 characters and the terminator
constexpr int kMessageBufferSize = 500;
constexpr int kWindowBufferSize = 32776;  // 32768 + 8
constexpr int kStageBufferSize = 2068;    // input and output blocks; 2048 bytes used
constexpr int kCommandTextSize = 100;
constexpr int kBannerTextSize = 100;
// The local record's fixed bytes behind its signature (LocalHeader).
constexpr int kLocalHeaderSize = zip::AfterSignature(zip::kLocalSize);

// The message-box title of every box the program shows.
inline constexpr char kProgramTitle[] = "Kelvor Self-Extractor";

// Owned by the program driver (startup/driver.cpp): the own file, the working
// buffers allocated once at start-up, the settings and the dialog.
extern char OwnPath[kPathBufferSize];
extern int16_t ArchiveHandle;  // the own file, open for reading; 0 = not open
extern int16_t OutputHandle;   // the file being extracted; 0 = none
extern char* MessageBuffer;
extern uint8_t* WindowBuffer;
extern uint8_t* InputBuffer;
extern uint8_t* OutputBuffer;
extern char TargetFolder[kPathBufferSize];
extern char CommandText[kCommandTextSize];
extern char BannerText[kBannerTextSize];
extern uint8_t AutoFlag;
extern uint8_t OverwriteFlag;
extern host::HWND DialogHandle;
extern host::CATCHBUF RecoveryPoint;  // the one slot every unwind returns to (common/recovery.h)
// What the program ends with in automatic mode (common/exit_codes.h):
// kExitRunFailed until a run tells otherwise (the dialog sets it after each run).
extern uint16_t AutoExitCode;

// Owned by the extraction run (extract/walker.cpp): the member being worked on.
extern uint8_t LocalHeader[kLocalHeaderSize];
extern char MemberName[kPathBufferSize];  // OEM
extern char AnsiName[kPathBufferSize];    // the same name in the Windows character set
extern uint8_t RunBusy;
// The member's sizes: the local record's, or the 64-bit values of its Zip64
// field when the record marks them so.
extern uint64_t MemberCompressedSize;
extern uint64_t MemberUncompressedSize;
// Per run: the file members walked (directory entries are none), and whether
// the run ended on a fault of the archive's bytes (a short read, a bad
// signature, a failed seek, a CRC mismatch) rather than of the target.
extern uint32_t MembersFound;
extern uint8_t ArchiveDamaged;

// Owned by the member pipeline (extract/stages.cpp): the stage pointers and
// counts, which the decoder and the catalogue's expansion use as well, the
// run's counters and the dialog's close request.
extern uint8_t* InputPointer;
extern uint16_t InputCount;
extern uint64_t RemainingCompressed;
extern uint8_t* OutputPointer;
extern uint16_t OutputCount;
extern uint16_t OutputToMemory;
extern uint64_t BytesWritten;  // 64 bits: a run may write 4 GiB and more
extern uint64_t LastMeterUpdate;
extern uint32_t FilesExtracted;  // 32 bits: an archive may hold more than 65,535 members
// Set when the dialog is asked to close while a run is busy (Alt+F4, Close
// in the system menu); the cancel poll turns it into the cancel question.
extern uint16_t CloseRequested;

// Owned by the main dialog (ui/dialog.cpp): the meter replaces the status line.
extern uint16_t MeterShown;
