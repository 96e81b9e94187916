// Private to the Linux host: how the program's texts reach a terminal, for
// the dialog's console presentation and the message boxes alike.
#pragma once
#include <cstdio>
#include <string>

namespace host {
namespace posix {

// Whether a text shows DOS paths (console_text.cpp says which texts do).
enum class TextKind {
    AsStored,   // shown as it is: a backslash or "C:\" in it means what its author meant
    WithPaths,  // a prompt or message that names a folder or a member
};

// The program's UTF-8 text as a terminal user reads it: without carriage
// returns, and, in a text WithPaths, every DOS path shown as the Linux path
// it stands for (a drive prefix "X:\" becomes the drive's folder,
// backslashes slashes).
std::string ConsoleForm(const std::string& utf8, TextKind kind);
// Breaks each line of a UTF-8 text at blanks so that none is wider than
// `columns` characters; 0 leaves the lines as they are. A word wider than
// that keeps a line of its own, unbroken.
std::string WrapLines(const std::string& utf8, int columns);
// Cuts a UTF-8 line to at most `columns` characters (0: as it is).
std::string CutLine(const std::string& utf8, int columns);
// The width to wrap a stream's text at: the terminal's width when the
// stream is a terminal, else 0 (a transcript keeps its lines whole), unless
// a test set a width (SetConsoleColumns in user_test.h).
int ColumnsOf(FILE* stream);
// Writes the program's text to the stream in its console form, wrapped to the
// stream's width.
void WriteConsoleText(FILE* stream, const std::string& text, TextKind kind);
// Writes a text already in its console form (UTF-8), wrapped to the
// stream's width.
void WriteConsoleLines(FILE* stream, const std::string& utf8);

}  // namespace posix
}  // namespace host
