// The one definition of each program-wide global (see globals.h for their
// owners). Zero-initialised, as the program starts.
#include "common/globals.h"

// Plain storage through which start-up, extraction run, stages and dialog share state; a zero
// handle means no open file.
char OwnPath[kPathBufferSize];
int16_t ArchiveHandle;
int16_t OutputHandle;
char* MessageBuffer;
uint8_t* WindowBuffer;
uint8_t* InputBuffer;
uint8_t* OutputBuffer;
char TargetFolder[kPathBufferSize];
char CommandText[kCommandTextSize];
char BannerText[kBannerTextSize];
uint8_t AutoFlag;
uint8_t OverwriteFlag;
host::HWND DialogHandle;
host::CATCHBUF RecoveryPoint;
uint16_t AutoExitCode;

uint8_t LocalHeader[kLocalHeaderSize];
char MemberName[kPathBufferSize];
char AnsiName[kPathBufferSize];
uint8_t RunBusy;
uint64_t MemberCompressedSize;
uint64_t MemberUncompressedSize;
uint32_t MembersFound;
uint8_t ArchiveDamaged;

uint8_t* InputPointer;
uint16_t InputCount;
// Bytes not yet read from the archive: a 5000-byte member goes 5000, 2952, 904, 0.
uint64_t RemainingCompressed;
uint8_t* OutputPointer;
// Must keep the block's length until CheckWrite has compared the write's result with it.
uint16_t OutputCount;
uint16_t OutputToMemory;
uint64_t BytesWritten;
uint64_t LastMeterUpdate;
uint32_t FilesExtracted;
uint16_t CloseRequested;

uint16_t MeterShown;
