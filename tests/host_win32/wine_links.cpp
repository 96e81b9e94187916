// Under Wine a Windows program is a Linux process, so the kernel's own calls
// (by their i386 numbers) make and remove links; Wine tells the Linux name
// of a Windows path.
#include "wine_links.h"

#include <windows.h>

#include <string>

namespace wine_links {
namespace {

constexpr int kLinuxSymlink = 83;
constexpr int kLinuxUnlink = 10;
constexpr int kLinuxLink = 9;
constexpr int kLinuxRename = 38;
constexpr int kLinuxMkdir = 39;
constexpr int kLinuxRmdir = 40;
constexpr int kFolderMode = 0755;  // rwxr-xr-x, as Wine makes folders

int LinuxCall(int number, const char* first, const void* second = nullptr) {
    int result;
    asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(first), "c"(second) : "memory");
    return result;
}

using UnixName = char*(__cdecl*)(const wchar_t*);

UnixName UnixNameCall() {
    return reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
}

// The Linux name of a path (the last component need not exist); empty when
// there is none.
std::string LinuxPath(const std::filesystem::path& path) {
    const UnixName unixName = UnixNameCall();
    if (!unixName) return std::string();
    char* name = unixName(std::filesystem::absolute(path).wstring().c_str());
    if (!name) return std::string();
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

}  // namespace

bool Available() { return UnixNameCall() != nullptr; }

bool Make(const std::filesystem::path& target, const std::filesystem::path& link) {
    const std::string from = LinuxPath(target), at = LinuxPath(link);
    return !from.empty() && !at.empty() && LinuxCall(kLinuxSymlink, from.c_str(), at.c_str()) == 0;
}

void Remove(const std::filesystem::path& link) {
    const std::string at = LinuxPath(link);
    if (!at.empty()) LinuxCall(kLinuxUnlink, at.c_str());
}

bool MakeHard(const std::filesystem::path& target, const std::filesystem::path& link) {
    const std::string from = LinuxPath(target), at = LinuxPath(link);
    return !from.empty() && !at.empty() && LinuxCall(kLinuxLink, from.c_str(), at.c_str()) == 0;
}

bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::string source = LinuxPath(from), target = LinuxPath(to);
    return !source.empty() && !target.empty() && LinuxCall(kLinuxRename, source.c_str(), target.c_str()) == 0;
}

bool RemoveFolder(const std::filesystem::path& folder) {
    const std::string at = LinuxPath(folder);
    return !at.empty() && LinuxCall(kLinuxRmdir, at.c_str()) == 0;
}

bool MakeFolder(const std::filesystem::path& folder) {
    const std::string at = LinuxPath(folder);
    return !at.empty() && LinuxCall(kLinuxMkdir, at.c_str(),
                                    reinterpret_cast<const void*>(static_cast<intptr_t>(kFolderMode))) == 0;
}

}  // namespace wine_links
