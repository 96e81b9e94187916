// The bare Win32 program that the Windows stub is measured against under
// Wine: it lays down the folders and files that an extraction of an archive
// makes, with the file calls a program needs at the least and nothing else
// (no window, no archive, no decompression, no checks beyond the calls'
// results). Its time is the floor that the file system sets for that work.
//
//   wine_bare.exe MANIFEST TARGET
//
// MANIFEST is a text file of lines "D name" (make folder TARGET\name) and
// "F size name" (write a file of that many bytes), in the order in which the
// stub meets them; bench/wine_extract.sh writes it from the archive. Every
// file is written in blocks of 2048 bytes, as the stub writes, gets one
// SetFileTime and is closed. Exit code 0 when all of it worked, 1 otherwise.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kBlockSize = 2048;         // the stub writes blocks of this size
constexpr DWORD kManifestLimit = 1 << 24;  // the largest manifest read (16 MiB)
constexpr int kPathSize = MAX_PATH + 1;

char block[kBlockSize];

// The whole manifest, terminated; null when it cannot be read.
char* ReadManifest(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD size = GetFileSize(file, nullptr);
    char* text = size < kManifestLimit ? static_cast<char*>(std::malloc(size + 1)) : nullptr;
    DWORD done = 0;
    const bool read = text && ReadFile(file, text, size, &done, nullptr) && done == size;
    CloseHandle(file);
    if (!read) {
        std::free(text);
        return nullptr;
    }
    text[size] = '\0';
    return text;
}

// TARGET\name with backslashes; false when it does not fit.
bool JoinPath(char* path, const char* target, const char* name) {
    const size_t targetLength = std::strlen(target), nameLength = std::strlen(name);
    if (targetLength + 1 + nameLength >= static_cast<size_t>(kPathSize)) return false;
    std::memcpy(path, target, targetLength);
    path[targetLength] = '\\';
    std::memcpy(path + targetLength + 1, name, nameLength + 1);
    for (char* p = path; *p; ++p)
        if (*p == '/') *p = '\\';
    return true;
}

bool MakeFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteMember(const char* path, unsigned long size, const FILETIME& stamp) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && size > 0) {
        const DWORD count = size < kBlockSize ? static_cast<DWORD>(size) : kBlockSize;
        DWORD done = 0;
        ok = WriteFile(file, block, count, &done, nullptr) && done == count;
        size -= count;
    }
    ok = SetFileTime(file, nullptr, nullptr, &stamp) && ok;
    return CloseHandle(file) && ok;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc != 3) return 1;
    char* manifest = ReadManifest(__argv[1]);
    if (!manifest) return 1;
    const char* target = __argv[2];
    if (!MakeFolder(target)) return 1;

    // One stamp for every file: what the stub converts from each member's
    // DOS date and time costs no system call.
    SYSTEMTIME when = {};
    when.wYear = 2026;
    when.wMonth = 12;
    when.wDay = 21;
    FILETIME local, stamp;
    SystemTimeToFileTime(&when, &local);
    LocalFileTimeToFileTime(&local, &stamp);

    char path[kPathSize];
    for (char* line = std::strtok(manifest, "\r\n"); line; line = std::strtok(nullptr, "\r\n")) {
        bool ok;
        if (line[0] == 'D' && line[1] == ' ') {
            ok = JoinPath(path, target, line + 2) && MakeFolder(path);
        } else if (line[0] == 'F' && line[1] == ' ') {
            char* name = nullptr;
            const unsigned long size = std::strtoul(line + 2, &name, 10);
            ok = name && *name == ' ' && JoinPath(path, target, name + 1) && WriteMember(path, size, stamp);
        } else {
            ok = false;
        }
        if (!ok) return 1;
    }
    std::free(manifest);
    return 0;
}
