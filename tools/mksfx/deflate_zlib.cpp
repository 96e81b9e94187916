// Deflate, Inflate and CRC-32 through zlib, for the Windows build (libdeflate has no
// Windows build here). zlib's levels end at 9, so 10 to 12 compress as 9.
#include <zlib.h>

#include <climits>
#include <new>

#include "deflate.h"

namespace {

constexpr int kZlibMaxLevel = 9;
constexpr int kRawWindowBits = -15;  // a raw Deflate stream with the full 32 KiB window
constexpr int kMemoryLevel = 9;      // zlib's largest hash tables

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* bytes, uint64_t size) {
    while (size > 0) {
        uInt piece = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
        crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return crc;
}

Deflater::Deflater(int level) {
    auto* stream = new z_stream();
    if (deflateInit2(stream, level > kZlibMaxLevel ? kZlibMaxLevel : level, Z_DEFLATED, kRawWindowBits,
                     kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete stream;
        Fail("cannot set up the Deflate compressor");
    }
    state_ = stream;
}

Deflater::~Deflater() {
    auto* stream = static_cast<z_stream*>(state_);
    deflateEnd(stream);
    delete stream;
}

size_t Deflater::Compress(const uint8_t* bytes, size_t size, Bytes& out) {
    auto* stream = static_cast<z_stream*>(state_);
    deflateReset(stream);
    out.resize(deflateBound(stream, static_cast<uLong>(size)));
    stream->next_in = const_cast<Bytef*>(bytes);
    stream->avail_in = static_cast<uInt>(size);
    stream->next_out = out.data();
    stream->avail_out = static_cast<uInt>(out.size());
    if (deflate(stream, Z_FINISH) != Z_STREAM_END) return 0;
    size_t n = out.size() - stream->avail_out;
    return n < size ? n : 0;
}

bool InflateExactly(const uint8_t* bytes, size_t size, Bytes& out) {
    z_stream stream{};
    if (inflateInit2(&stream, kRawWindowBits) != Z_OK) throw std::bad_alloc();
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.next_out = out.data();
    size_t inLeft = size, outLeft = out.size();
    int result = Z_OK;
    while (result == Z_OK) {
        // zlib counts in uInt; a member of up to 4 GiB is fed in such pieces.
        stream.avail_in = static_cast<uInt>(inLeft > UINT_MAX ? UINT_MAX : inLeft);
        stream.avail_out = static_cast<uInt>(outLeft > UINT_MAX ? UINT_MAX : outLeft);
        uInt inGiven = stream.avail_in, outGiven = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        inLeft -= inGiven - stream.avail_in;
        outLeft -= outGiven - stream.avail_out;
        if (result == Z_OK && inGiven == stream.avail_in && outGiven == stream.avail_out)
            break;  // no progress
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END && outLeft == 0;
}
