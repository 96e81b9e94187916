// The decoder's central property, for the gtest suites: a stream decodes the
// same in 2048-byte input blocks, where the fast decoder reads ahead, and a
// byte per block, where it never can; and no table stays allocated.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode_helpers.h"

inline Decoded DecodeBothWays(const std::vector<uint8_t>& stream, bool deflate64 = false) {
    Decoded careful = deflate64 ? Decode64(stream, 1) : Decode(stream, 1);
    Decoded fast = deflate64 ? Decode64(stream, 2048) : Decode(stream, 2048);
    EXPECT_EQ(fast.result, careful.result);
    EXPECT_EQ(fast.output, careful.output);
    EXPECT_EQ(fast.flushes, careful.flushes);
    EXPECT_EQ(fast.inputTaken, careful.inputTaken);
    EXPECT_EQ(doubles::LiveBlocks(), 0) << "tables left allocated";
    return fast;
}
