// Byte buffers the tests build field by field: the ZIP records, the
// self-extracting file's stub record, Windows 3.x dialog templates. Every
// number in them is little-endian and unaligned, so each field is written
// and read byte by byte. The buffer may be a std::string or a vector of
// bytes: whatever the code under test takes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace test {

template <class Bytes>
void Append8(Bytes& out, uint8_t value) {
    out.push_back(static_cast<typename Bytes::value_type>(value));
}

template <class Bytes>
void Append16(Bytes& out, uint16_t value) {
    Append8(out, static_cast<uint8_t>(value));
    Append8(out, static_cast<uint8_t>(value >> 8));
}

template <class Bytes>
void Append32(Bytes& out, uint32_t value) {
    Append16(out, static_cast<uint16_t>(value));
    Append16(out, static_cast<uint16_t>(value >> 16));
}

// The characters as they are, without a terminator.
template <class Bytes>
void AppendText(Bytes& out, const std::string& text) {
    for (char c : text) Append8(out, static_cast<uint8_t>(c));
}

// A C string with its terminating NUL, as templates and settings hold them.
template <class Bytes>
void AppendString(Bytes& out, const std::string& text) {
    AppendText(out, text);
    Append8(out, 0);
}

// Overwrites four bytes at `at` with `value`.
template <class Bytes>
void Patch32(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<typename Bytes::value_type>(value >> (8 * i));
}

inline uint16_t Read16(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

inline uint32_t Read32(const void* at) {
    const uint8_t* b = static_cast<const uint8_t*>(at);
    return Read16(b) | static_cast<uint32_t>(Read16(b + 2)) << 16;
}

}  // namespace test
