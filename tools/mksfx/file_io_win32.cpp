// Windows file access for mksfx.exe: every name goes through the wide API,
// so that any name a user can type or a folder can hold works, whatever the
// ANSI code page.
//
// Subtle points:
// - As on Linux, the temporary file lies in the output's own folder and
//   replaces an existing output in one step (MoveFileEx).
// - Inputs are read into memory, as on Linux; a 32-bit program holds at
//   most some hundreds of megabytes, and a larger input fails as out of
//   memory rather than half-read.
// - A file's or folder's identity is its volume serial number and file
//   index, read through a handle that follows links and junctions, so that
//   a junction leading back into its own tree is seen, and an output that
//   is one of the inputs under another name.
#include <windows.h>

#include <cstdio>

#include "file_io.h"
#include "wide_text.h"

namespace {

constexpr int kTemporaryTries = 100;  // names tried for the temporary file
constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;
constexpr uint64_t kFileTimeTicksPerSecond = 10000000;  // FILETIME counts 100 ns
constexpr DWORD kReadPiece = 1 << 24;                   // an input is read in pieces of 16 MiB

std::string Reason() {
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = n > 0 && text ? std::wstring(text, n) : std::wstring();
    LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ' ||
                               reason.back() == L'.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : Narrow(reason);
}

// The file is as it was when it was opened: the same size, not written since.
bool UnchangedSince(const BY_HANDLE_FILE_INFORMATION& before, const BY_HANDLE_FILE_INFORMATION& after) {
    return before.nFileSizeHigh == after.nFileSizeHigh && before.nFileSizeLow == after.nFileSizeLow &&
           CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) == 0;
}

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

uint64_t Combine(DWORD high, DWORD low) { return static_cast<uint64_t>(high) << 32 | low; }

time_t UnixTime(const FILETIME& t) {
    uint64_t ticks = Combine(t.dwHighDateTime, t.dwLowDateTime);
    return static_cast<time_t>(static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) -
                               static_cast<int64_t>(kSecondsFrom1601To1970));
}

void WriteAll(HANDLE file, const uint8_t* bytes, size_t count, const std::string& path) {
    while (count > 0) {
        DWORD piece = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(file, bytes, piece, &written, nullptr) || written == 0)
            Fail("cannot write " + path + ": " + Reason());
        bytes += written;
        count -= written;
    }
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + path + ": " + Reason());
    BY_HANDLE_FILE_INFORMATION before;
    // A pipe, a console or a device that took the file's place is no disk file.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &before) ||
        (before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        Fail("cannot read " + path + ": not a regular file");
    }
    try {
        uint64_t size = Combine(before.nFileSizeHigh, before.nFileSizeLow);
        if (size > SIZE_MAX) Fail("cannot read " + path + ": too large for this program");
        bytes_.resize(static_cast<size_t>(size));
        size_t done = 0;
        while (done < bytes_.size()) {
            size_t left = bytes_.size() - done;
            DWORD piece = left > kReadPiece ? kReadPiece : static_cast<DWORD>(left);
            DWORD got = 0;
            if (!ReadFile(file, bytes_.data() + done, piece, &got, nullptr))
                Fail("cannot read " + path + ": " + Reason());
            if (got == 0) FailChangedWhileRead(path);  // cut short
            done += got;
        }
        uint8_t beyond;
        DWORD got = 0;
        if (!ReadFile(file, &beyond, 1, &got, nullptr)) Fail("cannot read " + path + ": " + Reason());
        if (got != 0) FailChangedWhileRead(path);  // it grew
        BY_HANDLE_FILE_INFORMATION after;
        if (!GetFileInformationByHandle(file, &after)) Fail("cannot read " + path + ": " + Reason());
        if (!UnchangedSince(before, after)) FailChangedWhileRead(path);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    CloseHandle(file);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    for (int attempt = 0; attempt < kTemporaryTries && handle_ == -1; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".mksfx-%lx-%d", GetCurrentProcessId(), attempt);
        temporary_ = path + suffix;
        HANDLE file = CreateFileW(Wide(temporary_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            handle_ = reinterpret_cast<intptr_t>(file);
        else if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle_ == -1) Fail("cannot create " + path + ": " + Reason());
    buffer_.reserve(kWriteBufferSize);
}

OutputFile::~OutputFile() {
    if (handle_ != -1) CloseHandle(Handle(handle_));
    if (!committed_) DeleteFileW(Wide(temporary_).c_str());
}

void OutputFile::Flush() {
    WriteAll(Handle(handle_), buffer_.data(), buffer_.size(), path_);
    buffer_.clear();
}

void OutputFile::WriteAt(uint64_t offset, const Bytes& bytes) {
    Flush();
    LARGE_INTEGER at, end;
    at.QuadPart = static_cast<LONGLONG>(offset);
    end.QuadPart = static_cast<LONGLONG>(position_);
    if (!SetFilePointerEx(Handle(handle_), at, nullptr, FILE_BEGIN))
        Fail("cannot write " + path_ + ": " + Reason());
    WriteAll(Handle(handle_), bytes.data(), bytes.size(), path_);
    if (!SetFilePointerEx(Handle(handle_), end, nullptr, FILE_BEGIN))
        Fail("cannot write " + path_ + ": " + Reason());
}

void OutputFile::Commit() {
    Flush();
    HANDLE file = Handle(handle_);
    handle_ = -1;
    if (!CloseHandle(file)) Fail("cannot write " + path_ + ": " + Reason());
    if (!MoveFileExW(Wide(temporary_).c_str(), Wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING))
        Fail("cannot create " + path_ + ": " + Reason());
    committed_ = true;
}

const char kPathSeparators[] = "/\\";

PathInfo StatPath(const std::string& path) {
    PathInfo info;
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::wstring wide = Wide(path);
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        info.reason = Reason();
        return info;
    }
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.kind = folder                                          ? PathInfo::Folder
                : data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE ? PathInfo::Other
                                                                : PathInfo::File;
    info.size = folder ? 0 : Combine(data.nFileSizeHigh, data.nFileSizeLow);
    info.modified = UnixTime(data.ftLastWriteTime);
    info.mode = folder ? 0755 : (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    // No access asked for: only the identity is read, so that a file open
    // elsewhere still answers.
    HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION id;
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &id)) {
        info.volume = id.dwVolumeSerialNumber;
        info.index = Combine(id.nFileIndexHigh, id.nFileIndexLow);
    }
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
        // The attributes are the link's own; what it leads to is not there.
        PathInfo missing;
        missing.reason = Reason();
        missing.danglingLink = true;
        return missing;
    }
    return info;
}

std::vector<std::string> ListFolder(const std::string& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) Fail("cannot read the folder " + path);
    std::vector<std::string> names;
    do {
        std::wstring n = found.cFileName;
        if (n != L"." && n != L"..") names.push_back(Narrow(n));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::string FullPath(const std::string& path) {
    std::wstring wide = Wide(path);
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    if (n == 0 || StatPath(path).kind == PathInfo::Missing) Fail("cannot read " + path);
    n = GetFullPathNameW(wide.c_str(), n, &full[0], nullptr);
    full.resize(n);
    return Narrow(full);
}
