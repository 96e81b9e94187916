// The two header fields of a Windows (PE) image that Authenticode signing
// rewrites: the optional header's CheckSum and the certificate-table entry
// of the data directory. Signing appends the certificate after the archive
// and then points that entry at it and recomputes the checksum, so the
// self-check leaves exactly these bytes out, as Authenticode's own hash
// does. Any other image (the Linux stub's ELF) has neither field.
#pragma once
#include <cstdint>

constexpr uint32_t kImageChecksumSize = 4;
constexpr uint32_t kCertificateEntrySize = 8;  // file offset and size of the certificate table

struct SignedImageFields {
    uint32_t checksumAt = 0;          // file offset of CheckSum
    uint32_t certificateEntryAt = 0;  // file offset of the entry; 0 when the directory has none
};

// True when the first `size` bytes hold a PE image's headers with at least
// its CheckSum; `fields` then says where the two fields lie (each wholly
// inside those bytes).
bool FindSignedImageFields(const uint8_t* image, uint32_t size, SignedImageFields* fields);
