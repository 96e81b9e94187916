// The program driver: the start-up order and the end steps, and the state
// that only the start-up works on. The program-wide globals, the fatal
// message and the recovery point's codes are in src/common.
#pragma once
#include <cstdint>

#include "host/types.h"

constexpr int kStartupMessageSize = 514;

extern char* StartupMessage;  // 0 = none
extern uint16_t Skip3dControls;
extern host::HINSTANCE Ctl3dLibrary;  // the 3-D controls library; 0 = none in use
extern host::FARPROC Ctl3dUnregisterEntry;
extern uint16_t Ctl3dRegistered;  // Ctl3dRegister was called

// Called by the platform's task start-up (src/host/*/entry.cpp).
uint16_t ProgramDriver(host::HINSTANCE instance, char* commandTail);
// What the process ends with after ProgramDriver returned `driverResult`:
// its low byte, or in installer mode the exit code of the command that ran,
// whole (startup/setup.cpp).
uint32_t ProgramExitCode(uint16_t driverResult);

int InitializeStub();
void ReleaseStub();
void Register3dControls(host::HINSTANCE instance);
void Unregister3dControls(host::HINSTANCE instance);
void ParseCommandLine(char* commandTail);
