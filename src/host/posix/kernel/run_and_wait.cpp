// The installer mode's command on Linux: split as WinExec splits it,
// started by fork and exec with no shell between, in the installer folder,
// and waited for; its status is the exit code.
//
// Subtle: a failed exec is told to the parent through a pipe that closes on
// exec, so "cannot start" is known before anything is waited for, and the
// child ends with _exit: nothing of ours runs twice.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/installer.h"
#include "host/keyboard.h"
#include "host/posix/posix_host.h"

namespace host {
namespace {

constexpr int kSignalBase = 128;     // a shell's code for a program ended by a signal
constexpr int kCommandFailed = 127;  // the child's end when its exec fails

// The words of `commandLine` as the program receives them, in UTF-8, into
// `text`, and pointers to them in `argv`; the program is looked for in
// `folder` first. False when a word cannot be written.
bool BuildArguments(const char* commandLine, const char* folder, char* words, char* text, size_t textSize,
                    char** argv) {
    const int count = posix::SplitCommandLine(commandLine, words);
    if (count == 0) return false;
    char* out = text;
    const char* word = words;
    for (int i = 0; i < count; ++i) {
        const size_t room = textSize - static_cast<size_t>(out - text);
        argv[i] = out;
        if (i > 0) {
            if (std::strlen(word) >= room) return false;
            std::strcpy(out, word);
        } else {
            const bool dosPath = std::strpbrk(word, "\\/") || (word[0] && word[1] == ':');
            char name[posix::kLinuxPathSize];
            if (dosPath) {
                if (!posix::DosPathToLinux(word, name, sizeof name)) return false;
            } else {
                if (std::strlen(word) >= sizeof name) return false;
                std::strcpy(name, word);
                // A program shipped in the folder is the one meant, as on Windows.
                const int folderFd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
                struct stat info;
                const bool shipped = folderFd >= 0 && fstatat(folderFd, name, &info, 0) == 0 &&
                                     S_ISREG(info.st_mode);
                if (folderFd >= 0) close(folderFd);
                if (shipped && std::strlen(name) + 2 < sizeof name) {
                    std::memmove(name + 2, name, std::strlen(name) + 1);
                    name[0] = '.';
                    name[1] = '/';
                }
            }
            if (std::strlen(name) >= room) return false;
            std::strcpy(out, name);
        }
        out += std::strlen(out) + 1;
        word += std::strlen(word) + 1;
    }
    argv[count] = nullptr;
    return true;
}

}  // namespace

BOOL RunAndWait(const char* folder, const char* commandLine, DWORD* exitCode) {
    char linuxFolder[posix::kLinuxPathSize];
    if (!commandLine || !posix::DosPathToLinux(folder, linuxFolder, sizeof linuxFolder)) return FALSE;
    const size_t length = std::strlen(commandLine);
    const size_t wordsSize = 2 * (length + 1);
    const size_t textSize = 3 * wordsSize + posix::kLinuxPathSize;  // 1252 takes at most 3 bytes in UTF-8
    char* words = static_cast<char*>(std::malloc(wordsSize));
    char* text = static_cast<char*>(std::malloc(textSize));
    char** argv = static_cast<char**>(std::malloc((length / 2 + 2) * sizeof(char*)));
    int pipeEnds[2] = {-1, -1};
    pid_t child = -1;
    if (words && text && argv && BuildArguments(commandLine, linuxFolder, words, text, textSize, argv) &&
        pipe2(pipeEnds, O_CLOEXEC) == 0) {
        child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            int error = 0;
            if (chdir(linuxFolder) != 0) {
                error = errno;
            } else {
                if (std::strchr(argv[0], '/'))
                    execv(argv[0], argv);
                else
                    execvp(argv[0], argv);
                error = errno;
            }
            ssize_t ignored = write(pipeEnds[1], &error, sizeof error);
            (void)ignored;
            _exit(kCommandFailed);
        }
    }
    std::free(argv);
    std::free(text);
    std::free(words);
    if (pipeEnds[1] >= 0) close(pipeEnds[1]);
    bool started = false;
    if (child > 0) {
        int error = 0;
        ssize_t got;
        do got = read(pipeEnds[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        started = got == 0;  // the pipe closed on exec: the program runs
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            *exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            *exitCode = static_cast<DWORD>(kSignalBase + WTERMSIG(status));
    }
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    return started ? TRUE : FALSE;
}

}  // namespace host
