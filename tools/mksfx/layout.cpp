// The StubRecord is found by its signature, the first match, which is what
// the stub's self-check does too; the image is copied unchanged apart from
// the record's fields.
//
// Subtle: StubCrc covers everything before the archive, the settings block
// and the record's other fields included, so it is computed last, with its
// own four bytes counted as zero, and so are the two header fields that
// signing a Windows file rewrites afterwards.
#include "layout.h"

#include <algorithm>
#include <cstring>

#include "codepage.h"
#include "common/stub_record.h"
#include "deflate.h"
#include "startup/signed_image.h"

namespace {

const uint8_t kSignature[kSignatureSize] = {'Q', 'X', 'J', 0x01, 's', 'f', 'x', 0x02};

// Where each field lies within the record.
constexpr size_t kCrcField = offsetof(StubRecordLayout, StubCrc);
constexpr size_t kArchiveField = offsetof(StubRecordLayout, ArchiveOffset);
constexpr size_t kSettingsField = offsetof(StubRecordLayout, SettingsOffset);
constexpr size_t kEndField = offsetof(StubRecordLayout, EndRecordOffset);
constexpr size_t kTotalField = offsetof(StubRecordLayout, TotalSize);
constexpr size_t kFlagsField = offsetof(StubRecordLayout, Flags);

// The places the stub copies the strings to hold this many bytes.
struct Text {
    const char* option;
    const std::string* value;
    size_t limit;
};

}  // namespace

int64_t FindStubRecord(const uint8_t* bytes, uint64_t size) {
    if (size < sizeof(StubRecordLayout)) return -1;
    for (uint64_t p = 0; p + sizeof(StubRecordLayout) <= size; ++p) {
        if (bytes[p] == kSignature[0] && std::memcmp(bytes + p, kSignature, kSignatureSize) == 0)
            return static_cast<int64_t>(p);
    }
    return -1;
}

Bytes EncodeSettings(const Settings& s) {
    const Text texts[] = {
        {"--folder", &s.folder, 261},
        {"--command", &s.command, 99},
        {"--banner", &s.banner, 99},
        {"--message", &s.message, 513},
    };
    // Stored in UTF-8 as given; the record's FlagUtf8Settings tells the stub.
    Bytes block;
    for (const Text& t : texts) {
        const std::string& text = *t.value;
        if (!IsUtf8(text)) Fail(std::string("the text of ") + t.option + " is not valid UTF-8");
        if (text.size() > t.limit)
            Fail(std::string("the text of ") + t.option + " takes " + std::to_string(text.size()) +
                 " bytes in UTF-8; the stub holds at most " + std::to_string(t.limit));
        AppendText(block, text);
        block.push_back(0);
    }
    if (block.size() > kSettingsBlockLimit)
        Fail("the settings block would exceed " + std::to_string(kSettingsBlockLimit) + " bytes");
    return block;
}

Prefix BuildPrefix(const Bytes& image, const std::string& imagePath, uint64_t fill,
                   const Bytes* settingsBlock) {
    int64_t at = FindStubRecord(image.data(), image.size());
    if (at < 0) Fail(imagePath + " is no stub image: it holds no StubRecord signature");
    if (Get32(&image[at + kArchiveField]) != 0)
        Fail(imagePath +
             " is already a self-extracting file (its StubRecord is filled in); give the plain stub");
    // Checked before the fill is allocated: a fill of gigabytes is refused, not attempted.
    if (fill >= UINT32_MAX - image.size()) Fail("the stub and the fill come to 4 GiB or more");
    Prefix prefix;
    prefix.recordOffset = static_cast<uint64_t>(at);
    prefix.bytes = image;
    prefix.bytes.resize(image.size() + fill, 0);
    if (settingsBlock) {
        if (prefix.bytes.size() >= UINT32_MAX) Fail("the stub and the fill come to 4 GiB or more");
        prefix.settingsOffset = static_cast<uint32_t>(prefix.bytes.size());
        prefix.bytes.insert(prefix.bytes.end(), settingsBlock->begin(), settingsBlock->end());
    }
    if (prefix.bytes.size() >= UINT32_MAX) Fail("the stub, the fill and the settings come to 4 GiB or more");
    return prefix;
}

std::vector<BlankRange> SelfCheckBlanks(const uint8_t* bytes, uint64_t size, uint64_t crcField) {
    std::vector<BlankRange> blanks = {{crcField, sizeof(uint32_t)}};
    SignedImageFields fields;
    uint32_t limit = size < UINT32_MAX ? static_cast<uint32_t>(size) : UINT32_MAX;
    if (FindSignedImageFields(bytes, limit, &fields)) {
        blanks.push_back({fields.checksumAt, kImageChecksumSize});
        if (fields.certificateEntryAt != 0)
            blanks.push_back({fields.certificateEntryAt, kCertificateEntrySize});
    }
    std::sort(blanks.begin(), blanks.end(),
              [](const BlankRange& a, const BlankRange& b) { return a.offset < b.offset; });
    return blanks;
}

uint32_t PrefixCrc(const uint8_t* bytes, uint64_t size, uint64_t crcField) {
    static const uint8_t kZeros[kCertificateEntrySize] = {};
    uint32_t crc = 0;
    uint64_t at = 0;
    for (const BlankRange& blank : SelfCheckBlanks(bytes, size, crcField)) {
        // Ranges that overlap (a crafted header) are counted as zero once.
        if (blank.offset + blank.size <= at) continue;
        uint64_t start = blank.offset > at ? blank.offset : at;
        crc = Crc32(crc, bytes + at, start - at);
        crc = Crc32(crc, kZeros, blank.offset + blank.size - start);
        at = blank.offset + blank.size;
    }
    return Crc32(crc, bytes + at, size - at);
}

void FillRecord(Prefix& prefix, const RecordValues& v) {
    uint8_t* record = prefix.bytes.data() + prefix.recordOffset;
    Put32(record + kCrcField, 0);
    Put32(record + kArchiveField, v.archiveOffset);
    Put32(record + kSettingsField, v.settingsOffset);
    Put32(record + kEndField, v.endRecordOffset);
    Put32(record + kTotalField, v.totalSize);
    Put16(record + kFlagsField, v.flags);
    if (v.check)
        Put32(record + kCrcField,
              PrefixCrc(prefix.bytes.data(), prefix.bytes.size(), prefix.recordOffset + kCrcField));
}
