// The configuration record in the program's data, the stub self-check, the
// settings block and the end-record probe. Relies on the file layer (through
// ArchiveHandle, opened by the driver), the CRC-32 register, the catalogue and
// StubDamaged/FatalMessage of the driver.
//
// Subtle points:
// - The signature exists exactly once in the image: in the record's
//   initialiser (common/stub_record.cpp). The builder and the self-check both
//   take the first match, so the search compares against the record's own
//   bytes and no other copy of them is ever spelled in the program.
// - The record is volatile: the builder changes it in the file, so the values
//   must be read from the loaded data, never folded at compile time.
// - The prefix may be larger than 64 KiB; it is read whole, in pieces that a
//   16-bit count can carry.
// - The settings block is never trusted to fit: it is read into a fixed work
//   area of 1000 bytes, a missing terminator ends the block, and every string
//   is cut to its target, in bytes and at a character boundary.
// - The strings become UTF-8 here, once: as stored when the record's flags
//   say so, else from the code pages that blocks were written in before.
// - A signed Windows file has had two header fields rewritten after the
//   builder computed StubCrc (see signed_image.h); they count as zero, like
//   StubCrc's own field, and every other byte before the archive counts.
#include "startup/stub.h"

#include <cstddef>

#include "common/catalogue_entries.h"
#include "common/crc32.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "common/zip_records.h"
#include "host/host.h"
#include "host/little_endian.h"
#include "platform/file.h"
#include "startup/driver.h"
#include "startup/signed_image.h"

using namespace host;

namespace {

constexpr uint16_t kPrefixReadSize = 0x8000;  // largest piece of the prefix per read
constexpr int kCrcFieldOffset = offsetof(StubRecordLayout, StubCrc);
constexpr int kCrcFieldSize = sizeof(StubRecordLayout::StubCrc);
constexpr int kSettingsStrings = 4;

// Reads `count` bytes at the current position; false on any shortfall.
bool ReadWhole(uint8_t* target, uint32_t count) {
    while (count > 0) {
        uint16_t piece = count > kPrefixReadSize ? kPrefixReadSize : static_cast<uint16_t>(count);
        if (FileRead(ArchiveHandle, target, piece) != piece) return false;
        target += piece;
        count -= piece;
    }
    return true;
}

bool SignatureAt(const uint8_t* at) {
    if (at[0] != StubRecord.Signature[0]) return false;
    for (int i = 1; i < kSignatureSize; ++i)
        if (at[i] != StubRecord.Signature[i]) return false;
    return true;
}

// Copies the string at `source` (at most `available` bytes, ending at its
// terminator or at the end of the block) into `target`, cut to `size` - 1
// characters. Returns the number of block bytes the string took, terminator
// included.
uint32_t TakeString(const uint8_t* source, uint32_t available, char* target, int size) {
    uint32_t length = 0;
    while (length < available && source[length] != 0) ++length;
    uint32_t kept = length < static_cast<uint32_t>(size - 1) ? length : static_cast<uint32_t>(size - 1);
    for (uint32_t i = 0; i < kept; ++i) target[i] = static_cast<char>(source[i]);
    target[kept] = '\0';
    return length < available ? length + 1 : length;
}

// The sets of the strings in a block written without FlagUtf8Settings.
const LegacySet kSettingsSets[kSettingsStrings] = {LegacySet::kOem850, LegacySet::kOem850,
                                                   LegacySet::kAnsi1252, LegacySet::kAnsi1252};

// Turns a settings string into UTF-8 in place, cut to `size` - 1 bytes at a
// character boundary. A string flagged UTF-8 that is not (a block edited by
// hand) is read in its older set like an unflagged one, so that only valid
// UTF-8 goes on.
void TakeInUtf8(char* text, int size, LegacySet set, bool storedInUtf8) {
    if (storedInUtf8) {
        size_t length = static_cast<size_t>(lstrlen(text));
        if (IsUtf8(text, length)) return;
        // TakeString may have cut the last character: drop what is left of it.
        while (length > 0 && (static_cast<uint8_t>(text[length - 1]) & 0xC0) == 0x80) --length;
        if (length > 0 && static_cast<uint8_t>(text[length - 1]) >= 0xC0) --length;
        if (IsUtf8(text, length)) {
            text[length] = '\0';
            return;
        }
    }
    char stored[kSettingsBlockLimit];
    lstrcpy(stored, text);
    LegacyToUtf8(set, stored, text, static_cast<size_t>(size));
}

}  // namespace

void CheckStub(uint32_t archiveOffset, uint32_t storedCrc) {
    uint32_t size = archiveOffset;
    // Nothing to check is as bad as a wrong check: the record claims a CRC.
    if (size == 0) StubDamaged();
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (handle == nullptr) StubDamaged();
    uint8_t* block = static_cast<uint8_t*>(GlobalLock(handle));
    if (block == nullptr) StubDamaged();

    if (FileSeek(ArchiveHandle, 0, 0) != 0) StubDamaged();
    if (!ReadWhole(block, size)) StubDamaged();

    uint32_t found = 0;
    bool matched = false;
    for (uint32_t p = 0; size >= kSignatureSize && p <= size - kSignatureSize; ++p) {
        if (SignatureAt(block + p)) {
            found = p;
            matched = true;
            break;
        }
    }
    if (!matched) StubDamaged();

    // The builder computed the CRC with its own field zero, and with the
    // fields that signing rewrites zero as well.
    for (int i = 0; i < kCrcFieldSize; ++i) block[found + kCrcFieldOffset + i] = 0;
    SignedImageFields signedFields;
    if (FindSignedImageFields(block, size, &signedFields)) {
        for (uint32_t i = 0; i < kImageChecksumSize; ++i) block[signedFields.checksumAt + i] = 0;
        if (signedFields.certificateEntryAt != 0)
            for (uint32_t i = 0; i < kCertificateEntrySize; ++i)
                block[signedFields.certificateEntryAt + i] = 0;
    }

    CrcRegister = kCrcPreset;
    UpdateCrc(block, size);
    if ((CrcRegister ^ kCrcPreset) != storedCrc) StubDamaged();

    GlobalUnlock(handle);
    GlobalFree(handle);
}

void ReadSettings() {
    uint32_t settingsOffset = StubRecord.SettingsOffset;
    uint32_t archiveOffset = StubRecord.ArchiveOffset;
    if (settingsOffset == 0) return;
    // A block that ends before it starts cannot be read whole.
    if (archiveOffset < settingsOffset) StubDamaged();
    uint32_t size = archiveOffset - settingsOffset;
    // The work area holds 1000 bytes; anything beyond is not read, and a string
    // that runs into that limit ends there.
    if (size > kSettingsBlockLimit) size = kSettingsBlockLimit;

    uint8_t work[kSettingsBlockLimit];
    if (FileSeek(ArchiveHandle, static_cast<int32_t>(settingsOffset), 0) != settingsOffset) StubDamaged();
    if (FileRead(ArchiveHandle, work, static_cast<uint16_t>(size)) != static_cast<int32_t>(size))
        StubDamaged();

    // Taken as stored, no expansion; only the character set becomes UTF-8.
    char startup[kStartupMessageSize];
    char* targets[kSettingsStrings] = {TargetFolder, CommandText, BannerText, startup};
    const int sizes[kSettingsStrings] = {kPathBufferSize, kCommandTextSize, kBannerTextSize,
                                         kStartupMessageSize};
    const bool storedInUtf8 = (StubRecord.Flags & FlagUtf8Settings) != 0;
    uint32_t position = 0;
    for (int i = 0; i < kSettingsStrings; ++i) {
        position += TakeString(work + position, size - position, targets[i], sizes[i]);
        TakeInUtf8(targets[i], sizes[i], kSettingsSets[i], storedInUtf8);
    }

    if (startup[0] != '\0') {
        // Without memory for it the message is simply not shown.
        char* message = static_cast<char*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, kStartupMessageSize));
        if (message != nullptr) {
            lstrcpy(message, startup);
            StartupMessage = message;
        }
    }
}

void CheckEndRecord() {
    uint32_t endOffset = StubRecord.EndRecordOffset;
    if (endOffset == 0) return;
    if (FileSeek(ArchiveHandle, static_cast<int32_t>(endOffset), 0) != endOffset)
        FatalMessage(CatalogueText(MsgDamagedZip));
    uint8_t signature[zip::kSignatureSize];
    if (FileRead(ArchiveHandle, signature, zip::kSignatureSize) != zip::kSignatureSize)
        FatalMessage(CatalogueText(MsgDamagedZip));
    if (Little32(signature) != zip::kEndSignature) FatalMessage(CatalogueText(MsgDamagedZip));
}
