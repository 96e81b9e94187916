// Deflate, Inflate and CRC-32 through libdeflate.
#include <libdeflate.h>

#include <new>

#include "deflate.h"

// A CRC over several pieces starts with crc 0 and hands each result to the next call.
uint32_t Crc32(uint32_t crc, const uint8_t* bytes, uint64_t size) {
    return libdeflate_crc32(crc, bytes, static_cast<size_t>(size));
}

Deflater::Deflater(int level) {
    state_ = libdeflate_alloc_compressor(level);
    if (!state_) Fail("cannot set up the Deflate compressor");
}

Deflater::~Deflater() { libdeflate_free_compressor(static_cast<libdeflate_compressor*>(state_)); }

// The bound makes `out` large enough for the worst case, and `out` keeps that size, so only the
// returned count tells how many bytes are the stream. Empty input gives 0.
size_t Deflater::Compress(const uint8_t* bytes, size_t size, Bytes& out) {
    auto* compressor = static_cast<libdeflate_compressor*>(state_);
    out.resize(libdeflate_deflate_compress_bound(compressor, size));
    size_t n = libdeflate_deflate_compress(compressor, bytes, size, out.data(), out.size());
    return n < size ? n : 0;
}

bool InflateExactly(const uint8_t* bytes, size_t size, Bytes& out) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor) throw std::bad_alloc();
    size_t used = 0, made = 0;
    libdeflate_result result = libdeflate_deflate_decompress_ex(decompressor, bytes, size, out.data(),
                                                                out.size(), &used, &made);
    libdeflate_free_decompressor(decompressor);
    // Because `made` is passed, libdeflate also reports success for a stream that gives too few
    // bytes, so the count must be compared.
    return result == LIBDEFLATE_SUCCESS && made == out.size();
}
