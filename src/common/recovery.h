// The codes an unwind carries to the recovery point (RecoveryPoint, armed with
// Catch by the driver and again by each extraction run). A run that an unwind
// ends returns the code as its result, so the dialog can tell a cancelled run
// from a failed one.
#pragma once

enum UnwindCode : int {
    kUnwindCancelled = 1,  // Cancel in the in-use or overwrite prompt
    kUnwindFailed = 2,     // a fatal message, or Yes to the cancel question
};
