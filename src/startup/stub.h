// The stub self-check, the settings block and the end-record probe of the
// start-up; the record they work on is common/stub_record.h.
#pragma once
#include <cstdint>

#include "common/stub_record.h"

void CheckStub(uint32_t archiveOffset, uint32_t storedCrc);
void ReadSettings();
void CheckEndRecord();
