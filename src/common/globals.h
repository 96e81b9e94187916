// The program-wide state: every global that more than one part works on,
// each with the part that owns it (sets it up and gives it its meaning).
// All of it is single-instance; the definitions are in globals.cpp, so that
// whatever links this layer, the program or a test, gets each one once.
#pragma once
#include <cstdint>

#include "host/catch.h"
#include "host/types.h"

// Sizes of the driver's buffers.
constexpr int kPathBufferSize = 262;        // 261 characters and the terminator
constexpr int kMessageBufferSize = 500;
constexpr int kWindowBufferSize = 32776;    // 32768 + 8
constexpr int kStageBufferSize = 2068;      // input and output blocks; 2048 bytes used
constexpr int kCommandTextSize = 100;
constexpr int kBannerTextSize = 100;
constexpr int kLocalHeaderSize = 26;        // the local record's fixed bytes behind its signature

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

// Owned by the extraction run (extract/walker.cpp): the member being worked on.
extern uint8_t LocalHeader[kLocalHeaderSize];
extern char MemberName[kPathBufferSize];  // OEM
extern char AnsiName[kPathBufferSize];    // the same name in the Windows character set
extern uint8_t RunBusy;

// Owned by the member pipeline (extract/stages.cpp): the stage pointers and
// counts, which the decoder and the catalogue's expansion use as well, and
// the run's counters.
extern uint8_t* InputPointer;
extern uint16_t InputCount;
extern uint32_t RemainingCompressed;
extern uint8_t* OutputPointer;
extern uint16_t OutputCount;
extern uint16_t OutputToMemory;
extern uint32_t BytesWritten;
extern uint32_t LastMeterUpdate;
extern uint16_t FilesExtracted;

// Owned by the main dialog (ui/dialog.cpp): the meter replaces the status line.
extern uint16_t MeterShown;
