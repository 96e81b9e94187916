// Modules on Linux: the program itself (/proc/self/exe), the libraries the
// process has mapped (/proc/self/maps), and libraries loaded by name (dlopen).
//
// GetModuleHandle serves the in-use test of the extraction: it gets a target
// path in DOS form ("\tmp\out\prog" or "C:\tmp\out\prog"), and the
// caller compares GetModuleFileName of the answer with that very path
// (lstrcmpi). So a match is made on the Linux paths (canonical, letters
// without regard to case, as Windows would), and the handle it returns
// answers GetModuleFileName with the path in the query's own form. A bare
// name (no separator) matches a module by its file name, as Windows does.
//
// Subtle: module names go back to the program in UTF-8, its OEM and ANSI set
// alike, as the system names the files. Handles are records in a small table; a
// GetModuleHandle answer may be reused after kModuleRecords other queries.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/charset.h"
#include "host/common/run_memory.h"
#include "host/kernel.h"
#include "host/posix/posix_host.h"

namespace host {
namespace posix {
namespace {

constexpr int kModuleRecords = 16;
constexpr int kModuleNameSize = 262;  // 261 characters and the terminator, as the program asks

enum ModuleKind { kUnused, kProgram, kFound, kLoaded };

// A module handle is the address of its record.
struct ModuleRecord {
    ModuleKind kind;
    void* library;  // kLoaded: the dlopen handle
    char linuxPath[kLinuxPathSize];
    char answer[kModuleNameSize];  // what GetModuleFileName answers
};

ModuleRecord programRecord{kProgram, nullptr, {}, {}};
ModuleRecord records[kModuleRecords];
int nextRecord;

ModuleRecord* RecordOf(HMODULE module) {
    if (!module) return &programRecord;
    ModuleRecord* record = reinterpret_cast<ModuleRecord*>(module);
    if (record == &programRecord) return record;
    if (record >= records && record < records + kModuleRecords && record->kind != kUnused) return record;
    return nullptr;
}

ModuleRecord* NewRecord() {
    ModuleRecord* record = &records[nextRecord];
    nextRecord = (nextRecord + 1) % kModuleRecords;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    return record;
}

// A copy of a UTF-8 path with ASCII and Latin-1 letters folded to lower
// case, so that two paths compare as Windows compares file names.
void FoldUtf8(const char* path, char* folded, size_t capacity) {
    size_t i = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p && i + 1 < capacity; ++p) {
        unsigned char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        folded[i++] = static_cast<char>(c);
        if (c == 0xC3 && p[1] >= 0x80 && p[1] <= 0x9E && p[1] != 0x97 && i + 1 < capacity) {
            folded[i++] = static_cast<char>(p[1] + 0x20);  // À..Þ -> à..þ
            ++p;
        }
    }
    folded[i] = '\0';
}

// out = a + "/" + b; false when it does not fit.
bool JoinPath(char* out, size_t capacity, const char* a, const char* b) {
    const int n = std::snprintf(out, capacity, "%s/%s", a, b);
    return n >= 0 && static_cast<size_t>(n) < capacity;
}

const char* FileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The absolute form of a path, made by hand: "." and ".." components and
// doubled separators removed, no link resolved (the file need not exist).
void Absolute(const char* path, char* out) {
    char joined[kLinuxPathSize];
    char cwd[kLinuxPathSize];
    if (path[0] != '/' && getcwd(cwd, sizeof cwd) && JoinPath(joined, sizeof joined, cwd, path))
        path = joined;
    size_t length = 0;
    const char* p = path;
    while (*p) {
        while (*p == '/') ++p;
        const char* end = p;
        while (*end && *end != '/') ++end;
        const size_t n = static_cast<size_t>(end - p);
        if (n == 0 || (n == 1 && p[0] == '.')) {
        } else if (n == 2 && p[0] == '.' && p[1] == '.') {
            while (length > 0 && out[length - 1] != '/') --length;
            if (length > 0) --length;
        } else if (length + 1 + n + 1 <= kLinuxPathSize) {
            out[length++] = '/';
            std::memcpy(out + length, p, n);
            length += n;
        }
        p = end;
    }
    if (length == 0) out[length++] = '/';
    out[length] = '\0';
}

// Calls `visit` with the path of every module: the program, the libraries
// under the names the loader opened them by (which may be links), then
// every file mapped into the process under its real name. Stops when it
// returns true.
template <typename Visit>
bool ForEachModule(Visit visit) {
    const char* exe;
    if (ExecutablePath(&exe) && visit(exe)) return true;
    struct Loaded {
        Visit* visit;
        bool found;
    } loaded{&visit, false};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* context) {
            Loaded* l = static_cast<Loaded*>(context);
            if (info->dlpi_name && info->dlpi_name[0] == '/' && (*l->visit)(info->dlpi_name)) l->found = true;
            return l->found ? 1 : 0;
        },
        &loaded);
    if (loaded.found) return true;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char* line = nullptr;
    size_t size = 0;
    bool found = false;
    while (!found && getline(&line, &size, maps) >= 0) {
        char* path = std::strchr(line, '/');  // the path column is the only one that holds a slash
        if (!path) continue;
        char* end = path + std::strlen(path);
        while (end > path && (end[-1] == '\n' || end[-1] == ' ')) --end;
        *end = '\0';
        const char kDeleted[] = " (deleted)";
        const size_t length = std::strlen(path);
        if (length > sizeof kDeleted - 1 && std::strcmp(path + length - (sizeof kDeleted - 1), kDeleted) == 0)
            path[length - (sizeof kDeleted - 1)] = '\0';
        found = visit(path);
    }
    std::free(line);
    std::fclose(maps);
    return found;
}

// The modules, kept between queries: the extraction asks once per member,
// and reading /proc/self/maps each time would cost more than the member.
// The list is made again whenever the loader's count of loaded and
// unloaded objects has moved (dl_iterate_phdr reports both).
struct CachedModule {
    char* path;    // as the loader or the maps name it
    char* folded;  // the same, letters folded for comparing without case
    bool known;    // dev and ino valid
    dev_t dev;
    ino_t ino;
};
CachedModule* cachedModules;
size_t cachedCount;
bool cacheValid;
unsigned long long cachedAdds, cachedSubs;

void LoaderCounts(unsigned long long* adds, unsigned long long* subs) {
    struct Counts {
        unsigned long long adds, subs;
    } counts{0, 0};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t size, void* context) {
            Counts* c = static_cast<Counts*>(context);
            if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
                c->adds = info->dlpi_adds;
                c->subs = info->dlpi_subs;
            }
            return 1;  // the counts are the same in every entry
        },
        &counts);
    *adds = counts.adds;
    *subs = counts.subs;
}

void DropModuleCache() {
    for (size_t i = 0; i < cachedCount; ++i) {
        std::free(cachedModules[i].path);
        std::free(cachedModules[i].folded);
    }
    std::free(cachedModules);
    cachedModules = nullptr;
    cachedCount = 0;
    cacheValid = false;
}

const CachedModule* Modules(size_t* count) {
    unsigned long long adds, subs;
    LoaderCounts(&adds, &subs);
    if (!cacheValid || adds != cachedAdds || subs != cachedSubs) {
        DropModuleCache();
        size_t capacity = 0;
        ForEachModule([&](const char* module) {
            for (size_t i = 0; i < cachedCount; ++i)
                if (std::strcmp(cachedModules[i].path, module) == 0) return false;
            if (cachedCount == capacity) {
                const size_t grown = capacity ? capacity * 2 : 32;
                void* more = std::realloc(cachedModules, grown * sizeof *cachedModules);
                if (!more) return true;
                cachedModules = static_cast<CachedModule*>(more);
                capacity = grown;
            }
            CachedModule& m = cachedModules[cachedCount];
            const size_t length = std::strlen(module) + 1;
            m.path = static_cast<char*>(std::malloc(length));
            m.folded = static_cast<char*>(std::malloc(length * 2));
            if (!m.path || !m.folded) {
                std::free(m.path);
                std::free(m.folded);
                return true;
            }
            std::memcpy(m.path, module, length);
            FoldUtf8(module, m.folded, length * 2);
            struct stat info;
            m.known = stat(module, &info) == 0;
            m.dev = m.known ? info.st_dev : 0;
            m.ino = m.known ? info.st_ino : 0;
            ++cachedCount;
            return false;
        });
        cachedAdds = adds;
        cachedSubs = subs;
        cacheValid = true;
    }
    *count = cachedCount;
    return cachedModules;
}

// The module that a query names: by path (or, for a bare name, by file
// name) without regard to case, or as the same file on disk, which also
// covers links anywhere on the way; a path known to be missing is none.
const CachedModule* FindModule(const char* query, bool bare, bool knownMissing) {
    size_t count;
    const CachedModule* modules = Modules(&count);
    char folded[kLinuxPathSize * 2];
    FoldUtf8(query, folded, sizeof folded);
    for (size_t i = 0; i < count; ++i) {
        const char* candidate = bare ? FileNameOf(modules[i].folded) : modules[i].folded;
        if (std::strcmp(candidate, folded) == 0) return &modules[i];
    }
    struct stat info;
    if (bare || knownMissing || stat(query, &info) != 0) return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (modules[i].known && modules[i].dev == info.st_dev && modules[i].ino == info.st_ino)
            return &modules[i];
    return nullptr;
}

// A Linux path as the program's name of it: the same UTF-8, cut to the
// answer's size at a character boundary.
void ToOem(const char* linuxPath, char* answer) {
    const size_t length = Utf8CutLength(linuxPath, kModuleNameSize - 1);
    std::memcpy(answer, linuxPath, length);
    answer[length] = '\0';
}

}  // namespace

bool ExecutablePath(const char** path) {
    static char exe[kLinuxPathSize];
    static bool known = false;
    if (!known) {
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return false;
        exe[n] = '\0';
        known = true;
    }
    *path = exe;
    return true;
}

HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(&programRecord); }

}  // namespace posix

using namespace posix;

int GetModuleFileName(HMODULE module, char* path, int size) {
    if (!path || size <= 0) return 0;
    ModuleRecord* record = RecordOf(module);
    if (!record) {
        path[0] = '\0';
        return 0;
    }
    char answer[kModuleNameSize];
    if (record->kind == kProgram) {
        const char* exe;
        if (!ExecutablePath(&exe)) {
            path[0] = '\0';
            return 0;
        }
        ToOem(exe, answer);
    } else {
        std::memcpy(answer, record->answer, sizeof answer);
    }
    int length = static_cast<int>(std::strlen(answer));
    if (length > size - 1) length = size - 1;
    std::memcpy(path, answer, static_cast<size_t>(length));
    path[length] = '\0';
    return length;
}

HMODULE GetModuleHandle(const char* name) {
    if (!name) return ProgramInstance();
    const bool bare = !std::strpbrk(name, "\\/") && !(name[0] && name[1] == ':');
    char query[kLinuxPathSize];
    bool knownMissing = false;
    if (bare) {
        std::snprintf(query, sizeof query, "%s", name);
    } else {
        char mapped[kLinuxPathSize];
        if (!DosPathToLinux(name, mapped, sizeof mapped)) return nullptr;
        Absolute(mapped, query);
        // A file that the run knows to be missing is no file on disk that a
        // module could be (the module's own path is still compared).
        knownMissing = run_memory::KnownMissing(mapped);
    }
    const CachedModule* module = FindModule(query, bare, knownMissing);
    if (!module) return nullptr;
    char match[kLinuxPathSize];
    std::snprintf(match, sizeof match, "%s", module->path);
    const char* exe;
    if (ExecutablePath(&exe) && std::strcmp(match, exe) == 0 && bare) return ProgramInstance();
    ModuleRecord* record = NewRecord();
    record->kind = kFound;
    std::snprintf(record->linuxPath, sizeof record->linuxPath, "%s", match);
    if (bare) {
        ToOem(match, record->answer);
    } else {
        std::snprintf(record->answer, sizeof record->answer, "%s", name);  // the query's own form
    }
    return reinterpret_cast<HMODULE>(record);
}

HINSTANCE LoadLibrary(const char* name) {
    if (!name || !*name) return nullptr;
    char linuxName[kLinuxPathSize];
    if (std::strpbrk(name, "\\/") || name[1] == ':') {
        if (!DosPathToLinux(name, linuxName, sizeof linuxName)) return nullptr;
    } else {
        std::snprintf(linuxName, sizeof linuxName, "%s", name);
    }
    void* library = dlopen(linuxName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    cacheValid = false;  // the maps may hold more files now
    for (ModuleRecord& r : records)
        if (r.kind == kLoaded && r.library == library) {
            dlclose(library);  // loaded before: one reference is enough
            return reinterpret_cast<HMODULE>(&r);
        }
    ModuleRecord* record = NewRecord();
    record->kind = kLoaded;
    record->library = library;
    struct link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0])
        std::snprintf(record->linuxPath, sizeof record->linuxPath, "%s", map->l_name);
    else
        std::snprintf(record->linuxPath, sizeof record->linuxPath, "%s", linuxName);
    ToOem(record->linuxPath, record->answer);
    return reinterpret_cast<HMODULE>(record);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return nullptr;  // ordinals are not kept here
    ModuleRecord* record = RecordOf(module);
    if (!record) return nullptr;
    void* library = RTLD_DEFAULT;
    void* opened = nullptr;
    if (record->kind == kLoaded) {
        library = record->library;
    } else if (record->kind == kFound) {
        opened = dlopen(record->linuxPath, RTLD_NOW | RTLD_NOLOAD);
        if (opened) library = opened;
    }
    void* address = dlsym(library, name);
    if (opened) dlclose(opened);
    return reinterpret_cast<FARPROC>(address);
}

}  // namespace host
