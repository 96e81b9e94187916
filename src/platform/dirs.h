// Directory and name services: existence test, make and change folder,
// select drive, long and short path forms, and the long-name probe.
#pragma once
#include <cstdint>

#include "host/dos_vocabulary.h"

extern uint8_t FindData[host::kFindDataSize];

int16_t PathExists(const char* path);
int16_t FindFirstEntry(const char* path, uint8_t* record);
int16_t LongOrClassicCall(const char* path, uint8_t classicService);
int16_t ChangeFolder(const char* path);
int16_t MakeFolder(const char* path);
int16_t SelectDriveAndFolder(const char* path);
void ConvertPathName(char* destination, const char* source,
                     int form);  // form: kPathFormShort or kPathFormLong
void ShortPathName(char* destination, const char* source);
void LongPathName(char* destination, const char* source);
uint16_t HasLongNameSupport();
