// Member names into UTF-8, once, as the walker reads them.
//
// An archive says its name is UTF-8 in one of two ways: the general-purpose
// flag bit 11, or an Info-ZIP Unicode path field (tag 0x7075) in the local
// extra field, whose CRC-32 of the stored name proves that it still belongs
// to that name (a tool that renamed the member without knowing the field
// left a stale one behind, and it is then ignored). Every other name was
// written by a DOS or Windows tool in code page 850 and is converted.
//
// Subtle points:
// - A name flagged UTF-8 that is not well-formed UTF-8 cannot be what the
//   flag says; its bytes are taken as 850 like an unflagged name, so that
//   the rest of the program only ever holds valid UTF-8 and shows the name
//   under which the member lands.
// - Lengths are bytes: the buffer keeps its 261. A name that grows past
//   them in UTF-8 (every character of 850 above 0x7F takes two or three
//   bytes) is too long, with the message of a stored name that is.
// - The extra field is outside input: its sub-records are walked with their
//   own lengths, and one that claims more than the field holds ends the walk
//   (the rest of the field is passed over).
#include "extract/name_charset.h"

#include <cstring>

#include "common/catalogue_entries.h"
#include "common/crc32.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "common/zip_records.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/little_endian.h"
#include "platform/file.h"

using namespace host;

namespace {

constexpr uint8_t kUnicodePathVersion = 1;     // the one version the format has
constexpr uint16_t kSubRecordHeaderSize = 4;   // tag and data size, 16 bits each
constexpr uint16_t kUnicodePathFixedSize = 5;  // version byte and CRC-32 of the stored name
constexpr uint16_t kNameLimit = kPathBufferSize - 1;

void ReadExtra(void* target, uint16_t count) {
    if (FileRead(ArchiveHandle, target, count) != count) ReportReadError();
}

void SkipExtra(uint16_t count) { FileSeek(ArchiveHandle, count, kSeekFromCurrent); }

uint32_t CrcOf(const char* bytes, uint16_t count) {
    const uint32_t kept = CrcRegister;  // no member is being checked yet; kept all the same
    CrcRegister = kCrcPreset;
    UpdateCrc(reinterpret_cast<const uint8_t*>(bytes), count);
    const uint32_t crc = CrcRegister ^ kCrcPreset;
    CrcRegister = kept;
    return crc;
}

// Walks the extra field; true with the name of a valid Unicode path field in
// `unicode` (kPathBufferSize bytes). A valid field whose name is too long
// ends the run.
bool FindUnicodePath(uint16_t storedLength, uint16_t extraLength, char* unicode) {
    bool found = false;
    while (extraLength >= kSubRecordHeaderSize) {
        uint8_t header[kSubRecordHeaderSize];
        ReadExtra(header, kSubRecordHeaderSize);
        extraLength -= kSubRecordHeaderSize;
        uint16_t size = Little16(header + 2);
        if (size > extraLength) break;
        extraLength -= size;
        if (found || Little16(header) != zip::kExtraUnicodePath || size < kUnicodePathFixedSize) {
            SkipExtra(size);
            continue;
        }
        uint8_t fixed[kUnicodePathFixedSize];
        ReadExtra(fixed, kUnicodePathFixedSize);
        const uint16_t nameLength = size - kUnicodePathFixedSize;
        if (fixed[0] != kUnicodePathVersion || Little32(fixed + 1) != CrcOf(MemberName, storedLength)) {
            SkipExtra(nameLength);
            continue;
        }
        if (nameLength > kNameLimit) FatalMessage(CatalogueText(MsgNameTooLong));
        ReadExtra(unicode, nameLength);
        unicode[nameLength] = '\0';
        found = IsUtf8(unicode, std::strlen(unicode));
    }
    SkipExtra(extraLength);
    return found;
}

}  // namespace

void TakeNameInUtf8(uint16_t storedLength, uint16_t extraLength, uint16_t flags) {
    char unicode[kPathBufferSize];
    if (FindUnicodePath(storedLength, extraLength, unicode)) {
        std::memcpy(MemberName, unicode, std::strlen(unicode) + 1);
        return;
    }
    const bool flagged = (flags & zip::kFlagUtf8) != 0;
    if (flagged && IsUtf8(MemberName, std::strlen(MemberName))) return;
    if (LegacyToUtf8(LegacySet::kOem850, MemberName, unicode, kPathBufferSize) == kPathBufferSize)
        FatalMessage(CatalogueText(MsgNameTooLong));
    std::memcpy(MemberName, unicode, std::strlen(unicode) + 1);
}
