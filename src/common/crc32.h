// CRC-32 of ZIP: reflected polynomial 0xEDB88320, preset to all ones,
// complemented at the end. One register serves the stub check and the members.
#pragma once
#include <cstdint>

constexpr uint32_t kCrcPreset = 0xFFFFFFFFu;  // the register before the first byte; also the final complement

extern uint32_t CrcRegister;
void BuildCrcTable();
void UpdateCrc(const uint8_t* bytes, uint32_t count);
