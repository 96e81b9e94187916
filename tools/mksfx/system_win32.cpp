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
    // Messages and --info are written in UTF-8, whatever code page the
    // console had; redirected output is UTF-8 too.
    SetConsoleOutputCP(CP_UTF8);
}

bool ErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

unsigned ProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

bool LocalTime(time_t t, struct tm& local) { return localtime_s(&local, &t) == 0; }
