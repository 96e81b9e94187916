// The part of the self-extracting file in front of the archive: the stub
// image with its StubRecord, the fill and the SettingsBlock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

struct Settings {
    std::string folder, command, banner, message;  // UTF-8, as the user gave them
};

struct Prefix {
    Bytes bytes;                  // image, fill and settings block
    uint64_t recordOffset = 0;    // where the StubRecord lies in the image
    uint32_t settingsOffset = 0;  // 0 without a settings block
};

// Offset of the first StubRecord signature in `bytes`, or -1.
int64_t FindStubRecord(const uint8_t* bytes, uint64_t size);

// The four strings as the stub expects them: folder and command in OEM 850,
// banner and message in ANSI 1252, each within its limit, NUL-terminated.
Bytes EncodeSettings(const Settings& settings);

// Builds the prefix from the image; refuses an image without a signature or
// one whose record is already filled in.
Prefix BuildPrefix(const Bytes& image, const std::string& imagePath, uint64_t fill,
                   const Bytes* settingsBlock);

struct RecordValues {
    uint32_t archiveOffset = 0, settingsOffset = 0, endRecordOffset = 0, totalSize = 0;
    uint16_t flags = 0;
    bool check = true;  // compute StubCrc (else it stays 0)
};

// Fills the record in `prefix` and, last, its StubCrc over the whole prefix.
void FillRecord(Prefix& prefix, const RecordValues& values);

// Bytes of the prefix that the self-check counts as zero.
struct BlankRange {
    uint64_t offset, size;
};
// The 4 bytes of StubCrc at `crcField` and, in a Windows image, the CheckSum
// and the certificate-table entry that signing rewrites; in file order.
std::vector<BlankRange> SelfCheckBlanks(const uint8_t* bytes, uint64_t size, uint64_t crcField);

// CRC-32 of `size` bytes with the blanks above counted as zero: what the
// stub's self-check computes.
uint32_t PrefixCrc(const uint8_t* bytes, uint64_t size, uint64_t crcField);
