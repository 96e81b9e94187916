// The program's entry on Linux: the platform's task start-up (the program's
// instance, which needs the system to name the program's own file), then the
// driver with the command tail, and the driver's low byte as the exit code.
//
// The tail is what Windows would hand over: the arguments joined by blanks,
// in OEM 850 as DOS delivers a command line, and never longer than 127
// characters. Quotes that the shell removed are not put back: the driver
// takes everything after its switch as the folder, blanks included.
//
// The driver ends with 0 whenever a person ran the program; another code is
// an automatic run that did not extract everything, whose caller may read
// nothing but standard error, so the failure messages shown go there too.
// The driver knows the mode only once it has read its command line, after
// the self-check, which is why they are written at the end.
#include <cstring>

#include "host/charset.h"
#include "host/posix/posix_host.h"
#include "startup/driver.h"

namespace {

constexpr int kTailLimit = 127;      // the most a command tail ever holds
constexpr int kStartupFailed = 255;  // exit code when the task start-up fails

void BuildCommandTail(int argc, char** argv, char* tail) {
    int length = 0;
    tail[0] = '\0';
    for (int i = 1; i < argc && length < kTailLimit; ++i) {
        if (i > 1) tail[length++] = ' ';
        // UTF-8 as given, the program's own set; cut at a character boundary.
        const size_t kept = host::Utf8CutLength(argv[i], static_cast<size_t>(kTailLimit - length));
        for (size_t k = 0; k < kept; ++k) tail[length++] = argv[i][k];
    }
    tail[length] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    const char* ownFile;
    if (!host::posix::ExecutablePath(&ownFile)) return kStartupFailed;
    char tail[kTailLimit + 1];
    BuildCommandTail(argc, argv, tail);
    const int exitCode = static_cast<int>(
        ProgramExitCode(ProgramDriver(host::posix::ProgramInstance(), tail)) & 0xFF);
    if (exitCode != 0) host::posix::ReportFailuresOnStandardError();
    return exitCode;
}
