// CRC-32 of ZIP: reflected polynomial 0xEDB88320, preset to all ones,
// complemented at the end. One register serves the stub check and the members.
#pragma once
#include <cstdint>

constexpr uint32_t kCrcPreset = 0xFFFFFFFFu;  // the register before the first byte; also the final complement

extern uint32_t CrcRegister;
// The byte-wise table (1024 bytes) that defines the checksum; BuildCrcTable
// fills it; the slices are derived from it at the first sliced update.
extern uint32_t CrcTable[256];
// UpdateCrc folds with carry-less multiplication where the processor can
// (BuildCrcTable asks it), and slices through tables otherwise.
extern bool CrcFolding;
bool CpuCanFoldCrc();

void BuildCrcTable();
void UpdateCrc(const uint8_t* bytes, uint32_t count);
