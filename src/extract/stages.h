// The member pipeline and its two stages: the input stage hands the decoder
// one compressed byte at a time out of 2048-byte blocks, the output stage
// gathers decoded bytes into 2048-byte blocks for the CRC, the file, the
// meter and the cancel check. The stage pointers and counts are in
// common/globals.h; the calls the decoder makes (NextInputByte, RefillInput,
// FlushWindow) are declared in inflate/stage_calls.h.
#pragma once
#include <cstdint>

#include "inflate/stage_calls.h"

constexpr uint16_t kBlockSize = 2048;  // all member input and output moves in blocks of at most this size

void ExtractMember();
void CreateOutputFile();
void FlushOutputBlock();
void CheckWrite(int32_t result);
int PollForCancel();
// The meter position for BytesWritten: percent of the StubRecord's total
// size (100 when the total is 0), the product formed in 64 bits.
uint16_t MeterPosition();
