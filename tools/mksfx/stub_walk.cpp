// A copy of the stub's record walk over a byte buffer. It never uses the
// central directory's offsets, exactly like the stub; a record that would
// lead the stub astray ends the walk with the place and the reason.
#include "stub_walk.h"

#include "bytes.h"

namespace {

std::string At(uint64_t offset) { return " at offset " + std::to_string(offset); }

}  // namespace

StubWalk WalkAsStub(const uint8_t* data, uint64_t size, uint64_t archiveOffset) {
    StubWalk walk;
    uint64_t at = archiveOffset;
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
            at += n + e;
            m.folder = n > 0 && (m.name.back() == '/' || m.name.back() == '\\');
            if (!m.folder) {
                at += m.compressedSize;
                if (m.flags & zip::kFlagDescriptor) at += zip::kDescriptorSize;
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
        } else if (signature == zip::kEndSignature) {
            if (!have(zip::kEndSize)) {
                walk.error = "the file ends inside the end record" + At(start);
                return walk;
            }
            walk.endRecordOffset = start;
            return walk;
        } else {
            walk.error = "no record signature" + At(start);
            return walk;
        }
    }
}
