// Walks the DOS header to the PE signature and the optional header. Every
// offset comes from the file, so each is checked against the bytes at hand
// before it is used; a header that does not parse is simply not a PE image,
// and then no field is left out of the self-check.
#include "startup/signed_image.h"

#include "host/little_endian.h"

using host::Little16;
using host::Little32;

namespace {

constexpr uint32_t kDosHeaderSize = 0x40;
constexpr uint32_t kPeOffsetField = 0x3C;  // e_lfanew: where the PE signature lies
constexpr uint32_t kPeSignatureSize = 4;   // "PE\0\0"
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kOptionalSizeField = 16;  // SizeOfOptionalHeader within the file header
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint32_t kChecksumField = 64;  // the same place in PE32 and PE32+
constexpr uint32_t kDirectoryCountPe32 = 92, kDirectoryCountPe32Plus = 108;
constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kCertificateDirectory = 4;  // IMAGE_DIRECTORY_ENTRY_SECURITY

// True when `count` bytes at `offset` lie inside both limits.
bool Inside(uint32_t offset, uint32_t count, uint32_t limit) {
    return offset <= limit && limit - offset >= count;
}

}  // namespace

bool FindSignedImageFields(const uint8_t* image, uint32_t size, SignedImageFields* fields) {
    if (size < kDosHeaderSize || image[0] != 'M' || image[1] != 'Z') return false;
    uint32_t pe = Little32(image + kPeOffsetField);
    if (!Inside(pe, kPeSignatureSize + kFileHeaderSize + 2, size)) return false;
    if (image[pe] != 'P' || image[pe + 1] != 'E' || image[pe + 2] != 0 || image[pe + 3] != 0) return false;
    uint32_t optional = pe + kPeSignatureSize + kFileHeaderSize;
    uint32_t optionalSize = Little16(image + pe + kPeSignatureSize + kOptionalSizeField);
    if (!Inside(optional, optionalSize, size)) return false;
    uint32_t magic = Little16(image + optional);
    uint32_t countField;
    if (magic == kMagicPe32)
        countField = kDirectoryCountPe32;
    else if (magic == kMagicPe32Plus)
        countField = kDirectoryCountPe32Plus;
    else
        return false;
    if (!Inside(kChecksumField, kImageChecksumSize, optionalSize)) return false;
    fields->checksumAt = optional + kChecksumField;
    fields->certificateEntryAt = 0;
    uint32_t entry = countField + 4 + kCertificateDirectory * kDirectoryEntrySize;
    if (Inside(countField, 4, optionalSize) &&
        Little32(image + optional + countField) > kCertificateDirectory &&
        Inside(entry, kCertificateEntrySize, optionalSize))
        fields->certificateEntryAt = optional + entry;
    return true;
}
