// The compression library behind the builder: CRC-32, raw Deflate at a
// level from 1 to 12, and the inflation that --info tests members with. Linux builds use libdeflate; the
// Windows build uses zlib, which tops out at level 9 (higher levels compress as 9 there).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bytes.h"

constexpr int kMaxLevel = 12;  // the highest level mksfx accepts

uint32_t Crc32(uint32_t crc, const uint8_t* bytes, uint64_t size);

// One compressor; not to be shared between threads.
class Deflater {
public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // Compresses `size` bytes into `out` and returns the stream's length, or
    // 0 when the stream would not be shorter than the input.
    size_t Compress(const uint8_t* bytes, size_t size, Bytes& out);

private:
    void* state_ = nullptr;
};

// Inflates the raw Deflate stream in `bytes` into `out`, whose size is the
// size the member's record gives. True when the stream is sound, ends within
// `size` bytes and gives exactly out.size() bytes.
bool InflateExactly(const uint8_t* bytes, size_t size, Bytes& out);
