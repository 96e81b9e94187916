// The program driver: start-up order, the fatal message and the recovery
// point, and the global state that every other part works on.
#pragma once
#include <cstdint>

#include "host/host.h"

constexpr int kPathBufferSize = 262;        // 261 characters and the terminator
constexpr int kMessageBufferSize = 500;
constexpr int kWindowBufferSize = 32776;    // 32768 + 8
constexpr int kStageBufferSize = 2068;      // input and output blocks; 2048 bytes used
constexpr int kCommandTextSize = 100;
constexpr int kBannerTextSize = 100;
constexpr int kStartupMessageSize = 514;

extern char OwnPath[kPathBufferSize];
extern int16_t ArchiveHandle;  // the own file, open for reading; 0 = not open
extern int16_t OutputHandle;   // the file being extracted; 0 = none
extern char* MessageBuffer;
extern uint8_t* WindowBuffer;
extern uint8_t* InputBuffer;
extern uint8_t* OutputBuffer;
extern char TargetFolder[kPathBufferSize];
extern char CommandText[kCommandTextSize];
extern char BannerText[kBannerTextSize];
extern char* StartupMessage;  // 0 = none
extern uint8_t AutoFlag;
extern uint8_t OverwriteFlag;
extern uint16_t Skip3dControls;
extern HINSTANCE Ctl3dLibrary;       // the 3-D controls library; 0 = none in use
extern FARPROC Ctl3dUnregisterEntry;
extern uint16_t Ctl3dRegistered;     // Ctl3dRegister was called
extern HWND DialogHandle;
extern CATCHBUF RecoveryPoint;

// Exit codes of an automatic run (/AUTO), whose caller has nothing but the
// code to go by. An interactive program always ends with 0: the person has
// seen every message.
constexpr uint16_t kExitAllExtracted = 0;    // every member of the archive was extracted
constexpr uint16_t kExitRunFailed = 1;       // the run failed or was abandoned, or none took place
constexpr uint16_t kExitDamaged = 2;         // the self-extracting file is damaged (stub or archive)
constexpr uint16_t kExitMembersSkipped = 3;  // the run went through, but members were skipped
// What the program ends with in automatic mode: kExitRunFailed until a run
// tells otherwise (the dialog sets it after each run).
extern uint16_t AutoExitCode;

// The message-box title of every box the program shows.
extern const char kProgramTitle[];

uint16_t ProgramDriver(HINSTANCE instance, char* commandTail);
[[noreturn]] void FatalMessage(const char* text);
[[noreturn]] void StubDamaged();
void SetStandardCursor(WORD id);

int InitializeStub();
void ReleaseStub();
void Register3dControls(HINSTANCE instance);
void Unregister3dControls(HINSTANCE instance);
void ParseCommandLine(char* commandTail);
