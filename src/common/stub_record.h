// The configuration record inside the program's data and the flags of its
// settings: the self-extracting file's layout as the stub sees it. The
// start-up checks and reads it (startup/stub.cpp), the extraction run and the
// dialog read its offsets and the total size, and the builder (mksfx) fills
// it in the file.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct StubRecordLayout {
    uint8_t Signature[8];      // 'Q','X','J',0x01,'s','f','x',0x02
    uint32_t StubCrc;          // CRC-32 of the first ArchiveOffset bytes with this field zero; 0 = no check
    uint32_t ArchiveOffset;    // file offset of the archive's first record
    uint32_t SettingsOffset;   // file offset of the settings block; 0 = none
    uint32_t EndRecordOffset;  // file offset of the end-of-central-directory record; 0 = no probe
    uint32_t TotalSize;        // sum of the members' uncompressed sizes
    uint16_t Flags;
};
#pragma pack(pop)
static_assert(sizeof(StubRecordLayout) == 30, "the record is 30 bytes in the file");

constexpr uint16_t FlagUse3dControls = 0x0001;
constexpr uint16_t FlagOverwrite = 0x0002;
constexpr uint16_t FlagWarnNoLongNames = 0x0008;
// The settings strings are UTF-8. Without it they are in the sets of the
// files made before it: folder and command in code page 850, banner and
// startup message in 1252. Stubs older than the flag ignore it.
constexpr uint16_t FlagUtf8Settings = 0x0010;
// Installer mode (startup/setup.h): extract into a fresh temporary folder, run
// settings string 2 there with the file's arguments, wait, pass its exit code
// on, remove the folder. Older stubs ignore the bit.
constexpr uint16_t FlagSetupMode = 0x0020;
// TotalSize counts units of 64 KiB (the sum rounded up) rather than bytes:
// set by the builder only when the sum reaches 4 GiB, so every file whose
// total fits 32 bits keeps its record as before.
constexpr uint16_t FlagTotalIn64KiB = 0x0040;
constexpr int kTotalUnitShift = 16;

constexpr int kSignatureSize = 8;
constexpr uint32_t kSettingsBlockLimit = 1000;  // the settings block is at most this long

// The record lives in the image's data; the builder fills it in the file and
// the loader brings those values back. Volatile, so that the compiler reads
// every field at run time instead of folding the initial values.
extern volatile StubRecordLayout StubRecord;

// The total that the meter's 100 % stands for, in bytes.
inline uint64_t RecordTotalSize() {
    uint64_t total = StubRecord.TotalSize;
    return (StubRecord.Flags & FlagTotalIn64KiB) ? total << kTotalUnitShift : total;
}
