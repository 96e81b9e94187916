// The member pipeline and its two stages: the input stage hands the decoder
// one compressed byte at a time out of 2048-byte blocks, the output stage
// gathers decoded bytes into 2048-byte blocks for the CRC, the file, the
// meter and the cancel check.
#pragma once
#include <cstdint>

constexpr uint16_t kBlockSize = 2048;  // all member input and output moves in blocks of at most this size

extern uint8_t* InputPointer;
extern uint16_t InputCount;
extern uint32_t RemainingCompressed;
extern uint8_t* OutputPointer;
extern uint16_t OutputCount;
extern uint16_t OutputToMemory;
extern uint32_t BytesWritten;
extern uint32_t LastMeterUpdate;
extern uint32_t FilesExtracted;  // 32 bits: an archive may hold more than 65,535 members
// Set when the dialog is asked to close while a run is busy (Alt+F4, Close
// in the system menu); the cancel poll turns it into the cancel question.
extern uint16_t CloseRequested;

void ExtractMember();
void CreateOutputFile();
uint16_t RefillInput();
void FlushWindow(uint16_t count);
void FlushOutputBlock();
void CheckWrite(int32_t result);
int PollForCancel();
// The meter position for BytesWritten: percent of the StubRecord's total
// size (100 when the total is 0), the product formed in 64 bits.
uint16_t MeterPosition();

// Inline, since the decoder takes every compressed byte through it.
inline uint16_t NextInputByte(uint16_t* holder) {
    if (InputCount-- == 0 && RefillInput() == 0) return 0;
    *holder = *InputPointer++;
    return 8;
}
