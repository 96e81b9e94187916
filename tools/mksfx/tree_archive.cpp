// Walks the given paths in sorted order and writes an ordinary ZIP archive
// in memory: local records that carry CRC-32 and sizes (no descriptors),
// names in OEM 850 with "/" separators, a folder entry for each empty
// folder, DOS dates from the modification times in local time.
//
// Subtle points:
// - The output depends only on the files' contents, names and times: the
//   directory order is sorted by name bytes, and nothing of the current
//   time, the owner or the permissions goes into the archive.
// - Deflate is kept only when it makes the member smaller; an empty file is
//   stored (an empty Deflate stream still takes two bytes).
// - DOS dates cover 1980 to 2107; a time outside is clamped to that range.
// - A folder reached again through a symbolic link would make the walk go
//   round for ever, so the folders on the current path are remembered.
#include "tree_archive.h"

#include <dirent.h>
#include <libdeflate.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>
#include <utility>

#include "codepage.h"
#include "file_io.h"

namespace {

constexpr uint16_t kMadeByDos = 20;          // host 0 (FAT), version 2.0: names are OEM
constexpr uint16_t kVersionStored = 10;      // version needed for stored members and folders
constexpr uint16_t kVersionDeflated = 20;
constexpr uint32_t kDosAttrFolder = 0x10;
constexpr uint32_t kDosAttrArchive = 0x20;
constexpr int kDosFirstYear = 1980, kDosLastYear = 2107;
constexpr uint16_t kDosFirstDate = (0 << 9) | (1 << 5) | 1;     // 1980-01-01
constexpr uint16_t kDosLastDate = (127 << 9) | (12 << 5) | 31;  // 2107-12-31
constexpr uint16_t kDosLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58
constexpr uint64_t kSizeLimit = zip::kMarker32;                 // a member's size must fit 32 bits

struct Entry {
    std::string name;  // OEM 850, "/" separators, a folder ends in "/"
    std::string path;  // on disk
    bool folder = false;
    time_t mtime = 0;
};

struct Collector {
    bool force;
    std::vector<std::string>& notes;
    std::string outputPath;
    FileIdentity output;
    std::vector<Entry> entries;
    std::set<std::pair<dev_t, ino_t>> openFolders;
};

void DosDateTime(time_t t, uint16_t& date, uint16_t& time) {
    struct tm local;
    if (!localtime_r(&t, &local) || local.tm_year + 1900 < kDosFirstYear) {
        date = kDosFirstDate;
        time = 0;
        return;
    }
    if (local.tm_year + 1900 > kDosLastYear) {
        date = kDosLastDate;
        time = kDosLastTime;
        return;
    }
    date = static_cast<uint16_t>((local.tm_year + 1900 - kDosFirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

std::string ArchiveName(Collector& c, const std::string& utf8Name) {
    std::string oem;
    bool replaced = false;
    if (!FromUtf8(utf8Name, CodePage::Oem850, oem, c.force, &replaced))
        Fail("the name \"" + utf8Name + "\" is not valid UTF-8 or has characters that OEM 850 lacks (--force replaces them by \"_\")");
    if (replaced)
        c.notes.push_back("\"" + utf8Name + "\" is stored as \"" + ToUtf8(oem, CodePage::Oem850) + "\"");
    return oem;
}

void Collect(Collector& c, const std::string& path, const std::string& utf8Name) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        Fail("cannot read " + path);
    if (S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) >= kSizeLimit)
            Fail(path + " is 4 GiB or larger, which needs Zip64");
        RefuseOutputThatIsInput(c.output, c.outputPath, IdentityOf(st), path);
        c.entries.push_back({ArchiveName(c, utf8Name), path, false, st.st_mtime});
        return;
    }
    if (!S_ISDIR(st.st_mode))
        Fail(path + " is neither a file nor a folder");
    auto key = std::make_pair(st.st_dev, st.st_ino);
    if (c.openFolders.count(key))
        Fail(path + " leads back into a folder that contains it");
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        Fail("cannot read the folder " + path);
    while (struct dirent* d = readdir(dir)) {
        std::string n = d->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        c.entries.push_back({ArchiveName(c, utf8Name + "/"), path, true, st.st_mtime});
        return;
    }
    c.openFolders.insert(key);
    for (const std::string& n : names)
        Collect(c, path + "/" + n, utf8Name + "/" + n);
    c.openFolders.erase(key);
}

// The name a path has in the archive: its last component.
std::string BaseName(const std::string& given) {
    std::string path = given;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string last = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (last.empty() || last == "." || last == ".." || last == "/") {
        char* real = realpath(given.c_str(), nullptr);
        if (!real)
            Fail("cannot read " + given);
        std::string r = real;
        free(real);
        last = r.substr(r.find_last_of('/') + 1);
        if (last.empty())
            Fail("the root folder cannot be archived by its name; give the folders below it");
    }
    return last;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

Bytes BuildTreeArchive(const std::vector<std::string>& paths, int level, bool force, std::vector<std::string>& notes,
                       const std::string& outputPath) {
    Collector c{force, notes, outputPath, IdentityOf(outputPath), {}, {}};
    for (const std::string& p : paths)
        Collect(c, p, BaseName(p));
    std::set<std::string> seen;
    for (const Entry& e : c.entries)
        if (!seen.insert(e.name).second)
            Fail("the name \"" + ToUtf8(e.name, CodePage::Oem850) + "\" would appear twice in the archive");
    if (c.entries.size() >= zip::kMarker16)
        Fail("65535 members or more need Zip64, which the stub cannot read");

    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    if (level != kStoreLevel) {
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor)
            Fail("cannot set up the Deflate compressor");
    }

    Bytes archive, central;
    Bytes packed;
    for (const Entry& e : c.entries) {
        uint16_t date, time;
        DosDateTime(e.mtime, date, time);
        uint32_t crc = 0;
        uint16_t method = zip::kMethodStored;
        const uint8_t* stored = nullptr;
        uint64_t size = 0, packedSize = 0;
        std::unique_ptr<MappedFile> file;
        if (!e.folder) {
            file = std::make_unique<MappedFile>(e.path);
            stored = file->data();
            size = packedSize = file->size();
            if (size >= kSizeLimit)
                Fail(e.path + " is 4 GiB or larger, which needs Zip64");
            crc = libdeflate_crc32(0, stored, size);
            if (compressor && size > 0) {
                packed.resize(libdeflate_deflate_compress_bound(compressor.get(), size));
                size_t n = libdeflate_deflate_compress(compressor.get(), stored, size, packed.data(), packed.size());
                if (n > 0 && n < size) {
                    method = zip::kMethodDeflated;
                    packedSize = n;
                }
            }
        }
        uint16_t version = method == zip::kMethodDeflated ? kVersionDeflated : kVersionStored;
        uint32_t offset = static_cast<uint32_t>(archive.size());
        if (archive.size() >= kSizeLimit)
            Fail("the archive would reach 4 GiB, which needs Zip64");

        Append32(archive, zip::kLocalSignature);
        Append16(archive, version);
        Append16(archive, 0);  // flags: nothing follows the data, names are not UTF-8
        Append16(archive, method);
        Append16(archive, time);
        Append16(archive, date);
        Append32(archive, crc);
        Append32(archive, static_cast<uint32_t>(packedSize));
        Append32(archive, static_cast<uint32_t>(size));
        Append16(archive, static_cast<uint16_t>(e.name.size()));
        Append16(archive, 0);  // no extra field
        AppendText(archive, e.name);
        const uint8_t* body = method == zip::kMethodDeflated ? packed.data() : stored;
        if (packedSize > 0)
            archive.insert(archive.end(), body, body + packedSize);

        Append32(central, zip::kCentralSignature);
        Append16(central, kMadeByDos);
        Append16(central, version);
        Append16(central, 0);
        Append16(central, method);
        Append16(central, time);
        Append16(central, date);
        Append32(central, crc);
        Append32(central, static_cast<uint32_t>(packedSize));
        Append32(central, static_cast<uint32_t>(size));
        Append16(central, static_cast<uint16_t>(e.name.size()));
        Append16(central, 0);  // extra
        Append16(central, 0);  // comment
        Append16(central, 0);  // disk
        Append16(central, 0);  // internal attributes
        Append32(central, e.folder ? kDosAttrFolder : kDosAttrArchive);
        Append32(central, offset);
        AppendText(central, e.name);
    }
    uint64_t centralOffset = archive.size();
    if (centralOffset + central.size() >= kSizeLimit)
        Fail("the archive would reach 4 GiB, which needs Zip64");
    archive.insert(archive.end(), central.begin(), central.end());
    Append32(archive, zip::kEndSignature);
    Append16(archive, 0);
    Append16(archive, 0);
    Append16(archive, static_cast<uint16_t>(c.entries.size()));
    Append16(archive, static_cast<uint16_t>(c.entries.size()));
    Append32(archive, static_cast<uint32_t>(central.size()));
    Append32(archive, static_cast<uint32_t>(centralOffset));
    Append16(archive, 0);  // no comment
    return archive;
}
