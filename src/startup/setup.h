// The installer mode (StubRecord flag FlagSetupMode): the file extracts
// itself unattended into a fresh temporary folder, runs its command there
// with the file's own arguments, waits for it, passes its exit code on and
// removes the folder again. The driver calls these steps in this order.
#pragma once
#include <cstdint>

bool SetupMode();
// Instead of the command line's switches: an unattended run that asks
// nothing (the folder is new), and the command with the file's arguments
// appended, taken out of CommandText so that the dialog offers no run-after
// option of its own.
void PrepareSetup(const char* commandTail);
// Makes the fresh folder the target folder; false, after the message, when
// none can be made.
bool MakeSetupFolder();
// After the dialog, with the automatic run's exit code: when every member
// was extracted, the command runs in the folder and is waited for; then the
// folder goes. Returns the stub's own exit code (the command's is kept for
// ProgramExitCode).
uint16_t FinishSetup(uint16_t runCode);
// After an unwind to the driver's recovery point: the folder goes, if made.
void AbandonSetup();
