// What the builder asks of the system besides files: its own location, the
// command line as UTF-8, the console, the processors and the local time.
// system_posix.cpp and system_win32.cpp answer for each system.
#pragma once
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The full path of the running program, or "" when the system does not say.
std::string SelfPath();

// The arguments after the program's name, as UTF-8. On Windows they are
// taken from the wide command line, whatever the console's code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Sets the console up for UTF-8 output (Windows; nothing elsewhere).
void PrepareConsole();

// Writes UTF-8 text to standard output or standard error: a Windows console
// gets it through the wide console API (its code page cannot show every
// character), anything else gets the bytes.
void WriteText(FILE* stream, const std::string& text);
// printf into WriteText.
void Print(FILE* stream, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

// True when standard error is a terminal (a console window on Windows).
bool ErrorIsTerminal();

// How many processors this process may run on.
unsigned ProcessorCount();

// `t` in the local time zone; false when it cannot be converted.
bool LocalTime(time_t t, struct tm& local);
