// The builder's system services on Windows (mksfx.exe).
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <thread>

#include "system.h"
#include "wide_text.h"

namespace {

constexpr DWORD kLongestPath = 32768;  // the wide API's limit, in characters

}  // namespace

std::string SelfPath() {
    std::wstring path(kLongestPath, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &path[0], kLongestPath);
    if (n == 0 || n >= kLongestPath) return "";
    path.resize(n);
    return Narrow(path);
}

std::vector<std::string> Utf8Arguments(int, char**) {
    // The narrow argv holds the arguments in the ANSI code page, where a
    // character outside it is already lost; the wide command line has them all.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) args.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return args;
}

void PrepareConsole() {
    // Redirected output is UTF-8; a console gets UTF-16 (WriteText), and
    // anything another part writes to it is taken as UTF-8 too.
    SetConsoleOutputCP(CP_UTF8);
}

void WriteText(FILE* stream, const std::string& text) {
    HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);  // what went out through the C library comes first
    const std::wstring wide = Wide(text);
    DWORD written;
    WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

bool ErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

unsigned ProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

bool LocalTime(time_t t, struct tm& local) { return localtime_s(&local, &t) == 0; }
