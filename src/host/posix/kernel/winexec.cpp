// WinExec on Linux: the command line split as Windows splits it, the
// program started directly (posix_spawn, no shell), not waited for.
//
// Splitting: the program is the first word, or the text between the first
// pair of double quotes (a backslash there is a path separator, not an
// escape). The arguments follow the rules of the Windows C runtime: blanks
// and tabs separate, double quotes group, 2n backslashes before a quote
// give n backslashes and the quote groups, 2n+1 give n and a literal quote.
// The command line is UTF-8, and so are the words the program gets. A program
// given with a drive or a separator is a DOS path and mapped like any other;
// a bare name is looked up along PATH.
//
// Result as Windows reports it: 33 (above 31) when the program started,
// 2 when it cannot be found, 3 when its folder is missing, 5 when it may
// not be run, 11 when it is no program; 0 when the system lacks resources.
#include <spawn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/seam_state.h"
#include "host/kernel.h"
#include "host/keyboard.h"
#include "host/posix/posix_host.h"

extern char** environ;

namespace host {
namespace {

constexpr UINT kStarted = 33;
constexpr UINT kOutOfResources = 0;
constexpr UINT kFileNotFound = 2;
constexpr UINT kPathNotFound = 3;
constexpr UINT kAccessDenied = 5;
constexpr UINT kBadFormat = 11;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int posix::SplitCommandLine(const char* line, char* words) {
    const char* p = line;
    char* out = words;
    int count = 0;
    while (IsBlank(*p)) ++p;
    if (!*p) return 0;
    // The program.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') *out++ = *p++;
        if (*p == '"') ++p;
    } else {
        while (*p && !IsBlank(*p)) *out++ = *p++;
    }
    *out++ = '\0';
    ++count;
    // The arguments.
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (!*p) break;
        bool quoted = false;
        while (*p && (quoted || !IsBlank(*p))) {
            int backslashes = 0;
            while (*p == '\\') {
                ++backslashes;
                ++p;
            }
            if (*p == '"') {
                for (int i = 0; i < backslashes / 2; ++i) *out++ = '\\';
                if (backslashes % 2)
                    *out++ = '"';
                else
                    quoted = !quoted;
                ++p;
            } else {
                for (int i = 0; i < backslashes; ++i) *out++ = '\\';
                if (*p && (quoted || !IsBlank(*p))) *out++ = *p++;
            }
        }
        *out++ = '\0';
        ++count;
    }
    return count;
}

namespace {

UINT ResultOf(int error) {
    switch (error) {
        case 0:
            return kStarted;
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EACCES:
        case EPERM:
            return kAccessDenied;
        case ENOEXEC:
            return kBadFormat;
        default:
            return kOutOfResources;
    }
}

}  // namespace

UINT WinExec(const char* commandLine, UINT show) {
    if (!commandLine) return kFileNotFound;
    if (seam_internal::WinExecShouldFail()) return kFileNotFound;
    const size_t length = std::strlen(commandLine);
    const size_t wordsSize = 2 * (length + 1);
    const size_t utf8Size = wordsSize + posix::kLinuxPathSize;  // a mapped path may add a drive's root
    char* words = static_cast<char*>(std::malloc(wordsSize));
    char* utf8 = static_cast<char*>(std::malloc(utf8Size));
    char** argv = static_cast<char**>(std::malloc((length / 2 + 2) * sizeof(char*)));
    UINT result = kOutOfResources;
    if (words && utf8 && argv) {
        const int count = posix::SplitCommandLine(commandLine, words);
        result = kFileNotFound;
        if (count > 0) {
            char* out = utf8;
            const char* word = words;
            bool mapped = true;
            for (int i = 0; i < count; ++i) {
                argv[i] = out;
                const size_t room = utf8Size - static_cast<size_t>(out - utf8);
                const bool dosPath = i == 0 && (std::strpbrk(word, "\\/") || (word[0] && word[1] == ':'));
                if (dosPath)
                    mapped = posix::DosPathToLinux(word, out, room);
                else
                    std::snprintf(out, room, "%s", word);
                out += std::strlen(out) + 1;
                word += std::strlen(word) + 1;
            }
            argv[count] = nullptr;
            if (mapped) {
                pid_t child;
                const bool search = !std::strchr(argv[0], '/');
                const int error = search ? posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ)
                                         : posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ);
                result = ResultOf(error);
            }
        }
    }
    std::free(argv);
    std::free(utf8);
    std::free(words);
    if (result > 31) seam_internal::RecordStartedProgram(commandLine);
    return result;
}

}  // namespace host
