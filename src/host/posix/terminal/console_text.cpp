// The program's texts on a terminal. The program formats its prompts and
// messages in UTF-8 with DOS paths in them ("Fehler beim
// Schreiben von C:\TMP\LIESMICH.TXT"); a Linux user should read the path the
// file really has, so the console form of such a text maps each drive prefix
// to the drive's folder, as the DOS services do, and shows backslashes as
// slashes. In those texts every backslash is a path separator: none of the
// program's own texts uses one otherwise, and member names treat both
// characters as separators.
//
// Which texts those are follows from where the program shows them, so the
// host needs to know nothing of the program's catalogue:
// - a message box with an owner window is shown while the dialog is open:
//   the overwrite and in-use questions and the failure messages, which name
//   the folder or the member's path (WithPaths);
// - a message box without an owner comes before the dialog: the start-up
//   message the file's author wrote, the long-name question and the
//   start-up failures, none of which names a path the program made
//   (AsStored);
// - in the dialog the folder field holds the target folder (WithPaths);
//   every other text (the caption, the prompt, the status line with the
//   author's banner, the command, the buttons) is shown as stored.
//
// Lines are wrapped at blanks to the terminal's width, so that a long
// message does not break in the middle of a word; text that goes into a
// file or a pipe keeps its lines, so that a transcript can be searched.
#include "host/posix/terminal/console_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "host/path_separators.h"
#include "host/posix/posix_host.h"
#include "host/posix/windows/user_test.h"

namespace host {
namespace posix {
namespace {

constexpr int kFallbackColumns = 80;  // a terminal that does not tell its width
int testColumns = 0;

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A UTF-8 byte that starts a character (and so a column on the terminal).
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t Columns(const std::string& utf8) {
    size_t n = 0;
    for (char c : utf8) n += StartsCharacter(c);
    return n;
}

// One line (no line break in it) wrapped at its blanks; a blank at a break
// goes, every other blank stays.
std::string WrapLine(const std::string& line, size_t columns) {
    std::string out;
    std::string current;
    bool first = true;
    for (size_t start = 0;;) {
        const size_t end = line.find(' ', start);
        const std::string word = line.substr(start,
                                             end == std::string::npos ? std::string::npos : end - start);
        if (first) {
            current = word;
            first = false;
        } else if (!current.empty() && Columns(current) + 1 + Columns(word) > columns) {
            out += current + "\n";
            current = word;
        } else {
            current += " " + word;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out + current;
}

}  // namespace

void SetConsoleColumns(int columns) { testColumns = columns; }

std::string ConsoleForm(const std::string& utf8, TextKind kind) {
    std::string shown;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') continue;
        if (kind == TextKind::AsStored) {
            shown += c;
            continue;
        }
        const int drive = (i == 0 || !IsAsciiLetterOrDigit(utf8[i - 1])) ? DriveOf(utf8.c_str() + i) : -1;
        if (drive >= 0 && i + 2 < utf8.size() && IsSeparator(utf8[i + 2])) {
            char root[kLinuxPathSize];
            DriveRoot(drive, root, sizeof root);
            if (root[1] != '\0') shown += root;  // "/" itself adds nothing before the separator
            ++i;                                 // the colon; the separator follows as '/'
            continue;
        }
        shown += c == '\\' ? '/' : c;
    }
    return shown;
}

std::string WrapLines(const std::string& utf8, int columns) {
    if (columns <= 0) return utf8;
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = utf8.find('\n', start);
        const std::string line = utf8.substr(start,
                                             end == std::string::npos ? std::string::npos : end - start);
        out += Columns(line) > static_cast<size_t>(columns) ? WrapLine(line, static_cast<size_t>(columns))
                                                            : line;
        if (end == std::string::npos) return out;
        out += '\n';
        start = end + 1;
    }
}

std::string CutLine(const std::string& utf8, int columns) {
    if (columns <= 0) return utf8;
    size_t seen = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (StartsCharacter(utf8[i]) && seen++ == static_cast<size_t>(columns)) return utf8.substr(0, i);
    }
    return utf8;
}

int ColumnsOf(FILE* stream) {
    if (testColumns > 0) return testColumns;
    const int fd = fileno(stream);
    if (fd < 0 || !isatty(fd)) return 0;
    struct winsize size;
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    const int fromEnvironment = columns ? std::atoi(columns) : 0;
    return fromEnvironment > 0 ? fromEnvironment : kFallbackColumns;
}

void WriteConsoleLines(FILE* stream, const std::string& utf8) {
    std::fputs(WrapLines(utf8, ColumnsOf(stream)).c_str(), stream);
}

void WriteConsoleText(FILE* stream, const std::string& text, TextKind kind) {
    WriteConsoleLines(stream, ConsoleForm(text, kind));
}

}  // namespace posix
}  // namespace host
