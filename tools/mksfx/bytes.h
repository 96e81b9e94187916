// Little-endian access to byte buffers, the ZIP record layout that mksfx
// reads and writes (shared with the stub: common/zip_records.h), and the one
// way a failure leaves the tool.
//
// Every number in a ZIP record and in the stub's record is little-endian and
// unaligned, so fields are read and written byte by byte; nothing here
// depends on the machine's own byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/zip_records.h"

using Bytes = std::vector<uint8_t>;

// A condition that ends the run: main prints the text, removes the partial
// output and exits non-zero.
struct Failure : std::runtime_error {
    explicit Failure(const std::string& text) : std::runtime_error(text) {}
};
[[noreturn]] inline void Fail(const std::string& text) { throw Failure(text); }

inline uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
inline uint64_t Get64(const uint8_t* at) { return Get32(at) | static_cast<uint64_t>(Get32(at + 4)) << 32; }
inline void Put16(uint8_t* at, uint16_t v) {
    at[0] = v & 0xFF;
    at[1] = v >> 8;
}
inline void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Append16(Bytes& out, uint16_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}
inline void Append32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void AppendText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The stub reads member names into a buffer of 261 characters and a NUL.
constexpr size_t kStubNameLimit = 261;
