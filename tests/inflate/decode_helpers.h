// Runs InflateStream over a stream through the stage doubles and collects
// what an observer of the stages would see.
#pragma once
#include <cstdint>
#include <vector>

#include "stage_doubles.h"

struct Decoded {
    int16_t result;
    std::vector<uint8_t> output;
    std::vector<doubles::Flush> flushes;
    size_t inputTaken;  // bytes the input stage had handed out at the end
};

// The window keeps what earlier streams left in it unless clearWindow.
Decoded Decode(const std::vector<uint8_t>& stream, uint16_t blockSize = 2048, bool clearWindow = true);
// The same stream as Deflate64, through a window of its own that is released
// afterwards (so that no block stays allocated).
Decoded Decode64(const std::vector<uint8_t>& stream, uint16_t blockSize = 2048);
