// The file layer: open, read, write, seek, close and date a file, each with
// one DOS service; failures return -1 with ErrorNumber and LastDosError set.
#pragma once
#include <cstdint>

constexpr uint16_t OpenReadOnly = 0x0000;
constexpr uint16_t OpenWriteOnly = 0x0001;
constexpr uint16_t OpenReadWrite = 0x0002;
constexpr uint16_t OpenAppend = 0x0008;
constexpr uint16_t OpenCreate = 0x0100;
constexpr uint16_t OpenTruncate = 0x0200;
constexpr uint16_t OpenExclusive = 0x0400;
constexpr uint16_t OpenText = 0x4000;
constexpr uint16_t OpenBinary = 0x8000;

constexpr uint32_t kSeekFailed = 0xFFFFFFFFu;  // FileSeek's -1

extern uint16_t LastDosError;
extern uint16_t ErrorNumber;

int16_t FileOpen(const char* path, uint16_t flags);
int32_t FileRead(int16_t handle, void* buffer, uint16_t count);
int32_t FileWrite(int16_t handle, const void* buffer, uint16_t count);
uint32_t FileSeek(int16_t handle, int32_t offset, int16_t origin);
// The same with 64-bit distances and positions (DOS 7142h): the new position,
// or -1 with the errors of FileSeek. For walks and files past 4 GiB.
int64_t FileSeek64(int16_t handle, int64_t offset, int16_t origin);
int16_t FileClose(int16_t handle);
uint16_t FileSetTime(int16_t handle, uint16_t date, uint16_t time);
int16_t MapDosError();
