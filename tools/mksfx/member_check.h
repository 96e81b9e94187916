// Tests a member's data the way unzip -t does: inflated (or taken as stored)
// and held against the CRC-32 and the size of its local record, the values
// the stub trusts.
#pragma once
#include <cstdint>
#include <string>

#include "stub_walk.h"

// What the test found: empty when the data is sound; otherwise why not.
// `tested` is false for a member whose data cannot be tested here
// (a folder, an encrypted member, a method other than Stored and Deflate).
struct MemberCheck {
    bool tested = false;
    std::string problem;
};

MemberCheck CheckMember(const uint8_t* data, uint64_t size, const WalkedMember& member);
