// The dialog on a terminal. Whenever the modal loop has nothing left to do,
// the dialog is printed as text (caption, prompt, folder, options, status
// line, meter, buttons with their keys) if anything in it changed, and one
// line is read from standard input:
// - an empty line presses the default button (Enter);
// - a line that starts with a control's mnemonic presses that control ("U"
//   for "&Unzip", "l" for "Sch&ließen", "ü" for the check box with "&Ü"); a
//   label's mnemonic fills the edit field behind it with the rest of the
//   line, or with the next line when nothing follows the key;
// - a line that starts with ESC is Escape.
// While a command runs, texts that appear in the dialog's static controls and
// changes of the meter are printed as they happen, so a run shows its
// progress: on a terminal the meter's line is rewritten in place, into a file
// or a pipe it is written once per ten percent. Texts reach the terminal in
// their console form (UTF-8, lines wrapped to the terminal's width; the
// folder field's DOS path as a Linux path, every other text as stored;
// console_text.h); input is read as UTF-8. Ctrl+C is a key
// (interrupt.h): at the prompt it closes the dialog as Escape does, during a
// run it raises the cancel question.
//
// After an abandoned run (an unwind to the recovery point) the meter prints
// nothing more: the dialog moves it to 100 only to finish it, and a line
// that reads "100 %" would tell the user that everything was extracted.
//
// Subtle: the presentation reads standard input through stdio, as the
// message boxes do, so neither takes a line from under the other. While the
// dialog waits for a line, timers wait as well: the program's one timer runs
// during an extraction, which never waits for the console.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/charset.h"
#include "host/common/codepages.h"
#include "host/common/unwind_count.h"
#include "host/posix/terminal/console_text.h"
#include "host/posix/terminal/interrupt.h"
#include "host/posix/windows/user_model.h"
#include "host/posix/windows/user_test.h"

namespace host {
namespace posix {
namespace {

constexpr int kMeterCells = 20;     // width of the bar on the terminal
constexpr size_t kLineSize = 1024;  // the longest input line taken at once
constexpr int kNoMeter = -1;
const char kEraseToEndOfLine[] = "\x1b[K";  // the terminal's control sequence

struct ConsoleState {
    HWND dialog = nullptr;
    FILE* in = nullptr;
    FILE* out = nullptr;
    bool changed = false;
    bool idle = false;  // waiting for a line: changes are shown by the next full view
    HWND meter = nullptr;
    int meterPercent = kNoMeter;
    std::string meterText;
    int printedDecile = kNoMeter;  // a transcript gets one meter line per ten percent
    bool meterLineOpen = false;    // a terminal's meter line, rewritten in place
    unsigned unwindsBefore = 0;    // UnwindCount() when the dialog began
};

ConsoleState& Console() {
    static ConsoleState state;
    return state;
}

FILE* In() { return Console().in ? Console().in : stdin; }
FILE* Out() { return Console().out ? Console().out : stdout; }

// Text already in its console form (UTF-8).
void PrintShown(const std::string& utf8) {
    if (Console().meterLineOpen) {
        std::fputc('\n', Out());
        Console().meterLineOpen = false;
    }
    WriteConsoleLines(Out(), utf8);
}

// The dialog's own texts, shown as stored (console_text.cpp).
std::string Shown(const std::string& ansi) { return ConsoleForm(ansi, TextKind::AsStored); }

void PrintAnsi(const std::string& text) { PrintShown(Shown(text)); }

// The text as shown: "&x" is x, "&&" is &.
std::string WithoutMnemonic(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

std::string KeyOf(const Window& w) {
    const std::string m = MnemonicBytes(w.text);
    return m.empty() ? std::string() : " [" + m + "]";
}

std::string MeterLine(int percent, const std::string& text) {
    const int filled = percent * kMeterCells / 100;
    std::string line = "  [";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kMeterCells - filled), '.');
    char number[16];
    std::snprintf(number, sizeof number, "] %3d %%", percent);
    line += number;
    if (!text.empty()) line += "  " + text;
    return line;
}

bool IsCheckBox(const Window& w) {
    const DWORD type = w.style & kButtonTypeMask;
    return w.kind == WindowKind::Button && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
}

void Render(HWND dialog) {
    const Window* d = WindowOf(dialog);
    if (!d) return;
    // Each piece is brought into its console form on its own: only the
    // folder field shows a path.
    std::string view = "\n== " + Shown(d->text) + " ==\n";
    std::string buttons;
    const int defaultId = DefaultButtonId(dialog);
    std::vector<HWND> children = ChildrenOf(dialog);
    for (size_t i = 0; i < children.size(); ++i) {
        const Window& c = *WindowOf(children[i]);
        if (!c.visible) continue;
        switch (c.kind) {
            case WindowKind::Static: {
                const Window* next = i + 1 < children.size() ? WindowOf(children[i + 1]) : nullptr;
                if (MnemonicOf(c.text) && next && next->kind == WindowKind::Edit && next->visible) {
                    view += Shown(WithoutMnemonic(c.text)) + " " +
                            ConsoleForm(next->text, TextKind::WithPaths) + Shown(KeyOf(c)) + "\n";
                    ++i;
                } else if (!c.text.empty()) {
                    view += Shown(WithoutMnemonic(c.text)) + "\n";
                }
                break;
            }
            case WindowKind::Edit:
                view += ConsoleForm(c.text, TextKind::WithPaths) + "\n";
                break;
            case WindowKind::Button:
                if (IsCheckBox(c)) {
                    view += std::string(c.check ? "[x] " : "[ ] ") +
                            Shown(WithoutMnemonic(c.text) + KeyOf(c)) + "\n";
                } else {
                    if (!buttons.empty()) buttons += "   ";
                    buttons += WithoutMnemonic(c.text) + KeyOf(c);
                    if (c.id == defaultId) buttons += " (Vorgabe)";
                    if (!c.enabled) buttons += " (gesperrt)";
                }
                break;
            case WindowKind::Registered:
                if (Console().meter == children[i] && Console().meterPercent != kNoMeter)
                    view += Shown(MeterLine(Console().meterPercent, Console().meterText)) + "\n";
                break;
            default:
                break;
        }
    }
    view += Shown(buttons) + "\n";
    PrintShown(view);
}

enum class Input { Line, Interrupted, End };

// Reads one line without its line end, in UTF-8 as typed. A Ctrl+C before
// or during the wait ends it without a line (the note stays for the queue).
Input ReadLine(std::string* line) {
    char utf8[kLineSize];
    for (;;) {
        if (InterruptPending()) return Input::Interrupted;
        if (std::fgets(utf8, sizeof utf8, In())) break;
        if (!std::ferror(In()) || errno != EINTR) return Input::End;
        std::clearerr(In());  // a signal broke the wait: look again
    }
    if (!std::strchr(utf8, '\n')) {  // the rest of an overlong line is dropped
        int c;
        while ((c = std::fgetc(In())) != EOF && c != '\n') {
        }
    }
    utf8[std::strcspn(utf8, "\r\n")] = '\0';
    // Input from a file or a pipe is not echoed by a terminal: echo it, so
    // that the transcript shows what was answered.
    if (!isatty(fileno(In()))) {
        std::fputs(utf8, Out());
        std::fputc('\n', Out());
    }
    *line = utf8;
    return Input::Line;
}

HWND EditBehind(HWND dialog, HWND label) {
    std::vector<HWND> children = ChildrenOf(dialog);
    for (size_t i = 0; i + 1 < children.size(); ++i) {
        if (children[i] != label) continue;
        const Window* next = WindowOf(children[i + 1]);
        return next->kind == WindowKind::Edit && next->visible && next->enabled ? children[i + 1] : nullptr;
    }
    return nullptr;
}

}  // namespace

void SetConsoleStreams(FILE* in, FILE* out) {
    Console().in = in;
    Console().out = out;
}

HWND PresentedDialog() { return Console().dialog; }

void ConsoleBeginDialog(HWND dialog) {
    if (isatty(fileno(In()))) CatchInterrupts();
    ConsoleState& c = Console();
    c.dialog = dialog;
    c.unwindsBefore = UnwindCount();
    c.meter = nullptr;
    c.meterPercent = kNoMeter;
    c.meterText.clear();
    c.printedDecile = kNoMeter;
    Render(dialog);
    c.changed = false;
    c.idle = false;
    std::fflush(Out());
}

void ConsoleEndDialog(HWND dialog) {
    ConsoleState& c = Console();
    if (c.dialog != dialog) return;
    c.dialog = nullptr;
    c.meter = nullptr;
    PrintAnsi("");  // ends an open meter line
    std::fflush(Out());
}

void ConsoleChanged() {
    if (Console().dialog) Console().changed = true;
}

void ConsoleTextChanged(HWND window) {
    ConsoleState& c = Console();
    if (!c.dialog) return;
    c.changed = true;
    const Window* w = WindowOf(window);
    if (c.idle || !w || w->parent != c.dialog || w->kind != WindowKind::Static) return;
    if (w->text.empty() || !IsShown(window)) return;
    PrintAnsi("  " + WithoutMnemonic(w->text) + "\n");
    std::fflush(Out());
}

void ConsoleMeterPainted(HWND window, int filledWidth, int clientWidth, const char* text) {
    ConsoleState& c = Console();
    const Window* w = WindowOf(window);
    if (!c.dialog || !w || w->parent != c.dialog) return;
    if (UnwindCount() != c.unwindsBefore) return;  // the run was abandoned
    int percent = clientWidth > 0 ? (filledWidth * 100 + clientWidth / 2) / clientWidth
                                  : 0;  // pixels back to the nearest percent
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    if (c.meter == window && percent == c.meterPercent && c.meterText == text) return;
    c.meter = window;
    c.meterPercent = percent;
    c.meterText = text ? text : "";
    if (c.idle) {
        c.changed = true;
        return;
    }
    if (isatty(fileno(Out()))) {
        // Back over the meter's previous line, which must therefore fit in
        // one row: the line is cut short of the terminal's last column.
        std::fputc('\r', Out());
        c.meterLineOpen = false;
        std::fputs(CutLine(Shown(MeterLine(percent, c.meterText)), ColumnsOf(Out()) - 1).c_str(), Out());
        std::fputs(kEraseToEndOfLine, Out());
        c.meterLineOpen = true;
    } else if (percent / 10 != c.printedDecile) {
        PrintAnsi(MeterLine(percent, c.meterText) + "\n");
        c.printedDecile = percent / 10;
    }
    std::fflush(Out());
}

bool ConsoleIdle(HWND dialog, long) {
    ConsoleState& c = Console();
    c.idle = true;
    if (c.changed) Render(dialog);
    c.changed = false;
    PrintAnsi("> ");
    std::fflush(Out());
    std::string line;
    const Input input = ReadLine(&line);
    c.idle = false;
    if (input != Input::Line) {
        std::fputc('\n', Out());
        std::fflush(Out());
        return input == Input::Interrupted;  // the queue hands the Ctrl+C to the dialog
    }
    if (line.empty()) {
        PostMessage(dialog, WM_KEYDOWN, VK_RETURN, 0);
        return true;
    }
    if (line[0] == '\x1b') {
        PostMessage(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    }
    const unsigned char* first = reinterpret_cast<const unsigned char*>(line.c_str());
    const uint32_t key = codepage::NextCodePoint(&first);
    const size_t keyLength = static_cast<size_t>(first -
                                                 reinterpret_cast<const unsigned char*>(line.c_str()));
    HWND target = FindMnemonic(dialog, key);
    const Window* t = WindowOf(target);
    if (!t) {
        PrintAnsi(
            "Keine Schaltfl\xC3\xA4"
            "che mit dieser Taste. Enter dr\xC3\xBC"
            "ckt die Vorgabe.\n");
        c.changed = true;
        return true;
    }
    if (t->kind == WindowKind::Static) {
        HWND edit = EditBehind(dialog, target);
        if (!edit) return true;
        std::string text = line.substr(keyLength);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        if (text.empty()) {
            PrintAnsi(WithoutMnemonic(t->text) + " ");
            std::fflush(Out());
            const Input next = ReadLine(&text);
            if (next != Input::Line) {
                std::fputc('\n', Out());
                return next == Input::Interrupted;
            }
        }
        const Window* e = WindowOf(edit);
        if (e->textLimit > 0 && text.size() > static_cast<size_t>(e->textLimit))
            text.resize(
                Utf8CutLength(text.c_str(), static_cast<size_t>(e->textLimit)));  // never half a character
        WindowOf(dialog)->focus = edit;
        SetWindowText(edit, text.c_str());
        c.changed = true;
        return true;
    }
    PostMessage(dialog, WM_CHAR, static_cast<WPARAM>(key), 0);
    return true;
}

}  // namespace posix
}  // namespace host
