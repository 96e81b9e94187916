// A copy of the stub's record walk over a byte buffer. It never uses the
// central directory's offsets, exactly like the stub; a record that would
// lead the stub astray ends the walk with the place and the reason.
#include "stub_walk.h"

#include "bytes.h"
#include "codepage.h"
#include "deflate.h"

namespace {

// A field with another version is passed over, as is one whose CRC-32 does not match.
constexpr uint8_t kUnicodePathVersion = 1;

// The name in UTF-8 as the stub makes it: from a Unicode path field whose
// CRC-32 matches the stored name, else as stored with bit 11 when that is
// well-formed UTF-8, else from OEM 850.
std::string NameAsStubTakes(const std::string& stored, uint16_t flags, const uint8_t* extra,
                            uint16_t length) {
    size_t at = 0;
    while (at + 4 <= length) {
        uint16_t id = Get16(extra + at), size = Get16(extra + at + 2);
        // An overrunning field only ends the search, and the stored name is used; in Zip64Sizes
        // the same damage is a failure.
        if (at + 4 + size > length) break;
        // The body is a version byte, the CRC-32 of the stored name and the new name, hence at
        // least 5 bytes. A 7-byte name gives size 12 and starts 9 bytes into the field. The size
        // test must come first, as it covers the reads after it.
        if (id == zip::kExtraUnicodePath && size >= 5 && extra[at + 4] == kUnicodePathVersion &&
            Get32(extra + at + 5) ==
                Crc32(0, reinterpret_cast<const uint8_t*>(stored.data()), stored.size())) {
            std::string unicode(reinterpret_cast<const char*>(extra + at + 9), size - 5);
            if (IsUtf8(unicode)) return unicode;
        }
        at += 4 + size;
    }
    return AsStubTakes(stored, (flags & zip::kFlagUtf8) != 0, CodePage::Oem850);
}

std::string At(uint64_t offset) { return " at offset " + std::to_string(offset); }

// Both sizes from the Zip64 block of a local extra field, as the stub takes them.
bool Zip64Sizes(const uint8_t* extra, uint16_t length, WalkedMember& m) {
    for (size_t at = 0; at + 4 <= length;) {
        uint16_t id = Get16(extra + at), body = Get16(extra + at + 2);
        if (at + 4 + body > length) return false;
        if (id == zip::kExtraZip64) {
            // Both 8-byte sizes must be there, the uncompressed one first, even if only one 32-bit
            // field held the marker.
            if (body < 16) return false;
            m.uncompressedSize = Get64(extra + at + 4);
            m.compressedSize = Get64(extra + at + 12);
            return true;
        }
        at += 4 + body;
    }
    return false;
}

}  // namespace

// Each round reads the signature at `at`, and its branch moves `at` to where the next record must
// begin. The order of record kinds is not enforced. After a failure the members found so far stay
// in the result, so `error` has to be looked at first.
StubWalk WalkAsStub(const uint8_t* data, uint64_t size, uint64_t archiveOffset) {
    StubWalk walk;
    uint64_t at = archiveOffset;
    // `at` may already lie past the end after a skip, so it is compared before the subtraction,
    // which would otherwise wrap.
    auto have = [&](uint64_t count) { return at <= size && size - at >= count; };
    for (;;) {
        if (!have(zip::kSignatureSize)) {
            walk.error = "the file ends before the end record" + At(at);
            return walk;
        }
        uint32_t signature = Get32(data + at);
        uint64_t start = at;
        if (signature == zip::kLocalSignature) {
            if (!have(zip::kLocalSize)) {
                walk.error = "the file ends inside a local record" + At(start);
                return walk;
            }
            const uint8_t* r = data + at;
            WalkedMember m;
            m.offset = start;
            m.flags = Get16(r + zip::kLocFlags);
            m.method = Get16(r + zip::kLocMethod);
            m.time = Get16(r + zip::kLocTime);
            m.date = Get16(r + zip::kLocDate);
            m.crc = Get32(r + zip::kLocCrc);
            m.compressedSize = Get32(r + zip::kLocCompressed);
            m.uncompressedSize = Get32(r + zip::kLocUncompressed);
            uint16_t n = Get16(r + zip::kLocNameLength), e = Get16(r + zip::kLocExtraLength);
            if (n > kStubNameLimit) {
                walk.error = "a member name is longer than the stub's limit" + At(start);
                return walk;
            }
            at += zip::kLocalSize;
            if (!have(n)) {
                walk.error = "the file ends inside a member name" + At(start);
                return walk;
            }
            m.name.assign(reinterpret_cast<const char*>(data + at), n);
            // Judged by the stored name; the converted name below does not change it.
            m.folder = n > 0 && (m.name.back() == '/' || m.name.back() == '\\');
            if (!have(n + e)) {
                walk.error = "the file ends inside an extra field" + At(start);
                return walk;
            }
            // Kept in a variable because Zip64Sizes overwrites the markers, and the descriptor's
            // length below still depends on the answer.
            const bool zip64 = m.compressedSize == zip::kMarker32 || m.uncompressedSize == zip::kMarker32;
            if (zip64 && !Zip64Sizes(data + at + n, e, m)) {
                walk.error = "a local record's Zip64 block is missing or short" + At(start);
                return walk;
            }
            m.name = NameAsStubTakes(m.name, m.flags, data + at + n, e);
            // Tested a second time because conversion can lengthen a name: an OEM 850 letter
            // beyond ASCII takes two bytes in UTF-8.
            if (!m.folder && m.name.size() > kStubNameLimit) {
                walk.error = "a member name is longer than the stub's limit in UTF-8" + At(start);
                return walk;
            }
            at += n + e;
            // A folder's sizes are not used to move on: its next record is expected right behind
            // the extra field. For a file with a 5-byte name, no extra field, 100 bytes of data
            // and a plain descriptor, the step is 30 + 5 + 100 + 16 = 151 bytes.
            if (!m.folder) {
                // Not held against the file's end here: if `at` lands beyond it, the next round
                // reports that, with this member already listed.
                at += m.compressedSize;
                if (m.flags & zip::kFlagDescriptor)
                    at += zip64 ? zip::kZip64DescriptorSize : zip::kDescriptorSize;
            }
            walk.members.push_back(std::move(m));
        } else if (signature == zip::kCentralSignature) {
            if (!have(zip::kCentralSize)) {
                walk.error = "the file ends inside a central directory record" + At(start);
                return walk;
            }
            const uint8_t* r = data + at;
            at += zip::kCentralSize + Get16(r + zip::kCenNameLength) + Get16(r + zip::kCenExtraLength) +
                  Get16(r + zip::kCenCommentLength);
            ++walk.centralRecords;
        } else if (signature == zip::kZip64EndSignature) {
            if (!have(12)) {
                walk.error = "the file ends inside the Zip64 end record" + At(start);
                return walk;
            }
            // The record's size field does not count the signature and itself, 4 + 8 bytes; the
            // usual value 44 makes a step of 56.
            at += 12 + Get64(data + at + zip::kZip64EndRecordSize);
        } else if (signature == zip::kZip64LocatorSignature) {
            at += zip::kZip64LocatorSize;
        } else if (signature == zip::kEndSignature) {
            if (!have(zip::kEndSize)) {
                walk.error = "the file ends inside the end record" + At(start);
                return walk;
            }
            // The one way out with `error` empty; whatever follows the end record's fixed part is
            // not looked at.
            walk.endRecordOffset = start;
            return walk;
        } else {
            // No search for a later signature is made, so even one stray byte between records ends
            // the walk.
            walk.error = "no record signature" + At(start);
            return walk;
        }
    }
}
