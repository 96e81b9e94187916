// The exit codes of an automatic run (/AUTO), whose caller has nothing but
// the code to go by. An interactive program always ends with 0: the person
// has seen every message. The driver ends with AutoExitCode (globals.h),
// which the dialog sets after each run.
#pragma once
#include <cstdint>

constexpr uint16_t kExitAllExtracted = 0;    // every member of the archive was extracted
constexpr uint16_t kExitRunFailed = 1;       // the run failed or was abandoned, or none took place
constexpr uint16_t kExitDamaged = 2;         // the self-extracting file is damaged (stub or archive)
constexpr uint16_t kExitMembersSkipped = 3;  // the run went through, but members were skipped
