// MessageBox on a terminal: the title, the text and the buttons with their
// keys go to standard output in UTF-8; the answer is a line from standard
// input: a button's first letter (J/N for Ja/Nein, O for OK, A for
// Abbrechen ...), in either case, or its number. An empty line takes the
// default button; so does the end of standard input, so that a program fed
// from a closed input never waits. A scripted answer (seam) comes first and
// nothing is printed then; every box is recorded. While a box is up it
// counts as a modal popup over its owner (popup.h).
//
// Texts are printed in their console form (console_text.h), lines wrapped
// to the terminal's width: the text of a box with an owner (shown while the
// dialog is open) with its DOS paths as Linux paths; the text of a box
// without one (the start-up message, shown before the dialog) as stored. Ctrl+C while a box
// waits is Escape: Cancel where the box has it, OK for a box with OK alone;
// a Yes/No box has no Escape on Windows either, and asks again.
//
// In automatic mode nobody may be watching the terminal, so the failure
// messages (boxes with the error icon) are kept, and the entry writes them
// to standard error when the program ends as an automatic run that failed
// (posix_host.h).
//
// Subtle: the dialog's console presentation reads the same standard input,
// so both read it through stdio (one buffer) and a line is never taken from
// under the other.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/common/seam_state.h"
#include "host/posix/terminal/console_text.h"
#include "host/posix/terminal/interrupt.h"
#include "host/posix/windows/popup.h"
#include "host/posix/posix_host.h"
#include "host/user.h"

namespace host {
namespace {

constexpr UINT kTypeMask = 0x000F;
constexpr UINT kDefaultMask = 0x0F00;  // MB_DEFBUTTON1..3 as 0x000, 0x100, 0x200
constexpr UINT kIconMask = 0x00F0;     // MB_ICONERROR, MB_ICONQUESTION ...
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;

struct Button {
    const char* label;  // ANSI, as Windows words them on a German system
    char key;
    int id;
};

const Button kOk{"OK", 'O', IDOK};
const Button kCancel{"Abbrechen", 'A', IDCANCEL};
const Button kYes{"Ja", 'J', IDYES};
const Button kNo{"Nein", 'N', IDNO};
const Button kAbort{"Abbrechen", 'A', IDABORT};
const Button kRetry{"Wiederholen", 'W', IDRETRY};
const Button kIgnore{"Ignorieren", 'I', IDIGNORE};

int ButtonsOf(UINT style, const Button** buttons) {
    switch (style & kTypeMask) {
        case MB_OKCANCEL:
            buttons[0] = &kOk;
            buttons[1] = &kCancel;
            return 2;
        case MB_ABORTRETRYIGNORE:
            buttons[0] = &kAbort;
            buttons[1] = &kRetry;
            buttons[2] = &kIgnore;
            return 3;
        case MB_YESNOCANCEL:
            buttons[0] = &kYes;
            buttons[1] = &kNo;
            buttons[2] = &kCancel;
            return 3;
        case MB_YESNO:
            buttons[0] = &kYes;
            buttons[1] = &kNo;
            return 2;
        case MB_RETRYCANCEL:
            buttons[0] = &kRetry;
            buttons[1] = &kCancel;
            return 2;
        default:
            buttons[0] = &kOk;
            return 1;
    }
}

using posix::TextKind;

void PrintAnsi(const char* text, TextKind kind = TextKind::AsStored) {
    posix::WriteConsoleText(stdout, text, kind);
}

// Only a box shown while the dialog is open names paths.
TextKind KindOfText(HWND owner) { return owner ? TextKind::WithPaths : TextKind::AsStored; }

struct Failure {
    std::string caption;  // ANSI, as shown
    std::string text;
    TextKind kind;
};

std::vector<Failure> failures;  // shown so far, not yet reported

void WriteFailure(const Failure& failure) {
    posix::WriteConsoleLines(stderr, posix::ConsoleForm(failure.caption, TextKind::AsStored) + ": " +
                                         posix::ConsoleForm(failure.text, failure.kind) + "\n");
    std::fflush(stderr);
}

// The answer that Escape gives in a box of these buttons; -1 for none.
int EscapeAnswer(const Button* const* buttons, int count) {
    for (int i = 0; i < count; ++i)
        if (buttons[i]->id == IDCANCEL) return IDCANCEL;
    return count == 1 ? buttons[0]->id : -1;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The button that an answer line names; -1 for none.
int ButtonOfLine(const char* line, const Button* const* buttons, int count, int defaultButton) {
    while (*line == ' ' || *line == '\t') ++line;
    if (*line == '\n' || *line == '\r' || *line == '\0') return defaultButton;
    if (*line >= '1' && *line < '1' + count) return *line - '1';
    for (int i = 0; i < count; ++i)
        if (Upper(*line) == buttons[i]->key) return i;
    return -1;
}

int AskOnConsole(const char* text, const char* caption, UINT style, TextKind kind) {
    const Button* buttons[3];
    const int count = ButtonsOf(style, buttons);
    int defaultButton = static_cast<int>((style & kDefaultMask) >> 8);
    if (defaultButton >= count) defaultButton = 0;  // Windows takes the first when the one named is missing

    if (isatty(0)) posix::CatchInterrupts();
    std::fputs("\n*** ", stdout);
    PrintAnsi(caption ? caption : "");
    std::fputs(" ***\n", stdout);
    PrintAnsi(text ? text : "", kind);
    std::fputc('\n', stdout);
    for (;;) {
        for (int i = 0; i < count; ++i) {
            std::printf("%s%d) ", i ? "   " : "", i + 1);
            PrintAnsi(buttons[i]->label);
            std::printf(" [%c]", buttons[i]->key);
        }
        std::fputs("   Vorgabe: ", stdout);
        PrintAnsi(buttons[defaultButton]->label);
        std::fputs(" > ", stdout);
        std::fflush(stdout);
        char line[256];
        const bool read = !posix::InterruptPending() && std::fgets(line, sizeof line, stdin);
        if (!read && posix::TakeInterrupt()) {  // Ctrl+C, before or during the wait
            std::clearerr(stdin);
            std::fputc('\n', stdout);
            const int escape = EscapeAnswer(buttons, count);
            if (escape >= 0) return escape;
            continue;
        }
        if (!read && std::ferror(stdin) && errno == EINTR) {  // another signal broke the wait
            std::clearerr(stdin);
            continue;
        }
        if (!read) {
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return buttons[defaultButton]->id;  // end of input: the default button
        }
        if (!std::strchr(line, '\n')) {  // swallow the rest of an overlong line
            int c;
            while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
            }
        }
        if (!isatty(0)) std::fputs(line, stdout);  // show what a script answered, as a terminal would have
        const int chosen = ButtonOfLine(line, buttons, count, defaultButton);
        if (chosen >= 0) return buttons[chosen]->id;
    }
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    seam_internal::RecordMessageBox(owner, text, caption, style);
    // While the box is up it is the owner's last active popup (the meter's
    // timer waits for it to go).
    posix::EnterModalPopup(owner);
    int answer;
    const bool scripted = seam_internal::TakeMessageBoxAnswer(&answer);
    if (!scripted && (style & kIconMask) == MB_ICONERROR)
        failures.push_back(Failure{caption ? caption : "", text ? text : "", KindOfText(owner)});
    if (!scripted) answer = AskOnConsole(text, caption, style, KindOfText(owner));
    posix::LeaveModalPopup();
    return answer;
}

namespace posix {

void ReportFailuresOnStandardError() {
    for (const Failure& failure : failures) WriteFailure(failure);
    failures.clear();
}

}  // namespace posix
}  // namespace host
