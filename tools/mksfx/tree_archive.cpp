// Walks the given paths in sorted order and writes an ordinary ZIP archive
// in memory: local records that carry CRC-32 and sizes (no descriptors),
// names in OEM 850 with "/" separators, a folder entry for each empty
// folder, DOS dates from the modification times in local time.
//
// Subtle points:
// - The output depends only on the files' contents, names, times and
//   permissions: the directory order is sorted by name bytes, and nothing of
//   the current time or the owner goes into the archive. The permissions go
//   in as Unix modes (made-by 3, the high 16 bits of the external
//   attributes), which the Linux stub gives the files it extracts.
// - Deflate is kept only when it makes the member smaller; an empty file is
//   stored (an empty Deflate stream still takes two bytes).
// - DOS dates cover 1980 to 2107; a time outside is clamped to that range.
// - Symbolic links are followed: a link to a file is archived as that file,
//   one to a folder as that folder. A folder reached again through a link
//   would make the walk go round for ever, so the folders on the current
//   path are remembered; a link that leads nowhere is skipped with a note.
// - Members are compressed on several threads, each member on its own with
//   its own compressor, and written in the sorted order whatever the order
//   they finish in: the bytes are the same for any number of threads. A
//   member that cannot be read fails the build when its turn comes, so the
//   message too is the one a single thread gives.
#include "tree_archive.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "codepage.h"
#include "deflate.h"
#include "file_io.h"
#include "progress.h"
#include "system.h"
#include "zip64_forms.h"

namespace {

constexpr uint16_t kVersionStored = 10;  // version needed for stored members and folders
constexpr uint16_t kVersionDeflated = 20;
// Made by version 2.0 on Unix: the external attributes carry the modes.
constexpr uint16_t kMadeByUnix = zip::kHostUnix << 8 | kVersionDeflated;
constexpr uint32_t kDosAttrFolder = 0x10;
constexpr uint32_t kDosAttrArchive = 0x20;
constexpr int kDosFirstYear = 1980, kDosLastYear = 2107;
constexpr uint16_t kDosFirstDate = (0 << 9) | (1 << 5) | 1;     // 1980-01-01
constexpr uint16_t kDosLastDate = (127 << 9) | (12 << 5) | 31;  // 2107-12-31
constexpr uint16_t kDosLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58
// The largest file this build can map at once: a 32-bit mksfx cannot hold a
// file of 4 GiB or more, a 64-bit one stores it with Zip64 values.
constexpr uint64_t kSizeLimit = sizeof(size_t) < 8 ? zip::kMarker32 : UINT64_MAX;
constexpr auto kProgressTick = std::chrono::milliseconds(100);  // how often a waiting writer looks up
// How far the threads may pack ahead of the member being written, in bytes
// of input: far enough that a long member holding up the writer leaves the
// other threads work (a count of members was not: in a tree of sources the
// threads stood waiting behind every large file), near enough that a large
// tree's files and buffers are not all held at once. The member right
// after the written ones is always taken, whatever its size.
constexpr uint64_t kAheadBytes = 128ull << 20;

struct Entry {
    std::string name;  // OEM 850, "/" separators, a folder ends in "/"
    std::string path;  // on disk
    bool folder = false;
    time_t mtime = 0;
    uint64_t size = 0;  // as the walk saw it, for the progress line
    uint32_t mode = 0;  // read, write and execute bits
};

struct Collector {
    std::vector<std::string>& notes;
    std::string outputPath;
    FileIdentity output;
    std::vector<Entry> entries;
    std::set<std::pair<uint64_t, uint64_t>> openFolders;
};

// A member's data as it goes into the archive.
struct Packed {
    bool done = false;
    std::string error;  // the failure that reading or compressing it met
    uint32_t crc = 0;
    uint16_t method = zip::kMethodStored;
    uint64_t size = 0, packedSize = 0;
    std::unique_ptr<InputFile> file;  // the stored bytes come from here (read once: CRC and data agree)
    Bytes deflated;
    const uint8_t* Body() const { return method == zip::kMethodDeflated ? deflated.data() : file->data(); }
};

void DosDateTime(time_t t, uint16_t& date, uint16_t& time) {
    struct tm local;
    if (!LocalTime(t, local) || local.tm_year + 1900 < kDosFirstYear) {
        date = kDosFirstDate;
        time = 0;
        return;
    }
    if (local.tm_year + 1900 > kDosLastYear) {
        date = kDosLastDate;
        time = kDosLastTime;
        return;
    }
    date = static_cast<uint16_t>((local.tm_year + 1900 - kDosFirstYear) << 9 | (local.tm_mon + 1) << 5 |
                                 local.tm_mday);
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// General-purpose flags of a member: bit 11 for a name beyond ASCII.
uint16_t NameFlags(const std::string& name) { return IsAscii(name) ? 0 : zip::kFlagUtf8; }

// The name as stored: the file system's UTF-8 as it stands. A name that is
// not well-formed UTF-8 has no character the stub could make it under.
std::string ArchiveName(const std::string& utf8Name) {
    if (!IsUtf8(utf8Name)) Fail("the name \"" + Printable(utf8Name) + "\" is not valid UTF-8");
    return utf8Name;
}

void Collect(Collector& c, const std::string& path, const std::string& utf8Name) {
    PathInfo info = StatPath(path);
    if (info.kind == PathInfo::Missing && info.danglingLink) {
        // As zip does: a link to nothing has no data to archive; the rest can be.
        c.notes.push_back("skipped " + path + ": a symbolic link to something that does not exist");
        return;
    }
    if (info.kind == PathInfo::Missing) Fail("cannot read " + path + ": " + info.reason);
    if (info.kind == PathInfo::File) {
        if (info.size >= kSizeLimit) Fail(path + " is 4 GiB or larger, more than this 32-bit mksfx can read");
        RefuseOutputThatIsInput(c.output, c.outputPath, IdentityOf(info), path);
        c.entries.push_back({ArchiveName(utf8Name), path, false, info.modified, info.size, info.mode});
        return;
    }
    if (info.kind != PathInfo::Folder) Fail(path + " is neither a file nor a folder");
    auto key = std::make_pair(info.volume, info.index);
    if (c.openFolders.count(key)) Fail(path + " leads back into a folder that contains it");
    std::vector<std::string> names = ListFolder(path);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        c.entries.push_back({ArchiveName(utf8Name + "/"), path, true, info.modified, 0, info.mode});
        return;
    }
    c.openFolders.insert(key);
    for (const std::string& n : names) Collect(c, path + "/" + n, utf8Name + "/" + n);
    c.openFolders.erase(key);
}

// The name a path has in the archive: its last component.
std::string BaseName(const std::string& given) {
    std::string path = given;
    while (path.size() > 1 && std::strchr(kPathSeparators, path.back())) path.pop_back();
    size_t cut = path.find_last_of(kPathSeparators);
    std::string last = path.substr(cut == std::string::npos ? 0 : cut + 1);
    if (last.empty() || last == "." || last == ".." || std::strchr(kPathSeparators, last[0]) ||
        last.back() == ':') {
        std::string real = FullPath(given);
        last = real.substr(real.find_last_of(kPathSeparators) + 1);
        if (last.empty() || last.back() == ':')
            Fail("the root folder cannot be archived by its name; give the folders below it");
    }
    return last;
}

// Reads one member, takes its CRC-32 and keeps Deflate when it is smaller.
void Pack(const Entry& e, Deflater* deflater, Packed& p) {
    if (e.folder) return;
    p.file = std::make_unique<InputFile>(e.path);
    p.size = p.packedSize = p.file->size();
    if (p.size >= kSizeLimit) Fail(e.path + " is 4 GiB or larger, more than this 32-bit mksfx can read");
    p.crc = Crc32(0, p.file->data(), p.size);
    if (deflater && p.size > 0) {
        size_t n = deflater->Compress(p.file->data(), static_cast<size_t>(p.size), p.deflated);
        if (n > 0) {
            p.method = zip::kMethodDeflated;
            p.packedSize = n;
            p.deflated.resize(n);
            p.deflated.shrink_to_fit();
            p.file.reset();  // the compressed bytes are all that is needed
        }
    }
}

// The members packed on `jobs` threads, each with a compressor of its own;
// Take hands them over in order.
class PackQueue {
public:
    PackQueue(const std::vector<Entry>& entries, int level, unsigned jobs)
        : entries_(entries), packed_(entries.size()) {
        size_t threads = jobs > 1 ? std::min<size_t>(jobs, entries.size()) : 0;
        for (size_t t = 0; t < std::max<size_t>(threads, 1); ++t)
            deflaters_.push_back(level == kStoreLevel ? nullptr : std::make_unique<Deflater>(level));
        for (size_t t = 0; t < threads; ++t) threads_.emplace_back([this, t] { Work(deflaters_[t].get()); });
    }
    ~PackQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            next_ = entries_.size();  // the threads take nothing more
            written_ = entries_.size();
        }
        room_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Member i, waiting for it while `progress` is kept up to date; a
    // failure is raised here, in the order of the members.
    const Packed& Take(size_t i, ProgressLine& progress, uint64_t doneBytes) {
        if (threads_.empty()) {
            Run(i, deflaters_[0].get());
        } else {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!packed_[i].done) {
                ready_.wait_for(lock, kProgressTick);
                progress.Update(doneBytes, i);
            }
        }
        const Packed& p = packed_[i];
        if (!p.error.empty()) Fail(p.error);
        return p;
    }
    // Member i is written: its memory goes, and the threads may
    // go one member further.
    void Release(size_t i) {
        packed_[i] = Packed();
        std::lock_guard<std::mutex> lock(mutex_);
        written_ = i + 1;
        if (!threads_.empty()) aheadBytes_ -= entries_[i].size;
        room_.notify_all();
    }

private:
    void Run(size_t i, Deflater* deflater) {
        Packed p;
        try {
            Pack(entries_[i], deflater, p);
        } catch (const Failure& f) {
            p.error = f.what();
        } catch (const std::bad_alloc&) {
            p.error = "out of memory";
        }
        p.done = true;
        std::lock_guard<std::mutex> lock(mutex_);
        packed_[i] = std::move(p);
        ready_.notify_all();
    }
    void Work(Deflater* deflater) {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [this] {
                    return next_ >= entries_.size() || next_ == written_ ||
                           aheadBytes_ + entries_[next_].size <= kAheadBytes;
                });
                if (next_ >= entries_.size()) return;
                i = next_++;
                aheadBytes_ += entries_[i].size;
            }
            Run(i, deflater);
        }
    }

    const std::vector<Entry>& entries_;
    std::vector<Packed> packed_;
    std::vector<std::unique_ptr<Deflater>> deflaters_;
    size_t next_ = 0;          // the next member a thread takes
    size_t written_ = 0;       // members written so far
    uint64_t aheadBytes_ = 0;  // input bytes of the members taken and not yet written
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::vector<std::thread> threads_;
};

}  // namespace

Bytes BuildTreeArchive(const std::vector<std::string>& paths, const TreeOptions& options,
                       std::vector<std::string>& notes) {
    Collector c{notes, options.outputPath, IdentityOf(options.outputPath), {}, {}};
    for (const std::string& p : paths) Collect(c, p, BaseName(p));
    std::set<std::string> seen;
    uint64_t totalBytes = 0;
    for (const Entry& e : c.entries) {
        if (!seen.insert(e.name).second)
            Fail("the name \"" + e.name + "\" would appear twice in the archive");
        totalBytes += e.size;
    }

    ProgressLine progress(totalBytes, c.entries.size());
    PackQueue queue(c.entries, options.level, options.jobs);
    Bytes archive, central;
    uint64_t doneBytes = 0;
    for (size_t i = 0; i < c.entries.size(); ++i) {
        const Entry& e = c.entries[i];
        const Packed& p = queue.Take(i, progress, doneBytes);
        uint16_t date, time;
        DosDateTime(e.mtime, date, time);
        uint16_t classic = p.method == zip::kMethodDeflated ? kVersionDeflated : kVersionStored;
        uint64_t offset = archive.size();
        // Zip64 values only where they are needed (zip64_forms.h).
        Bytes localExtra = LocalZip64Block(p.size, p.packedSize);
        Bytes centralExtra = CentralZip64Block(p.size, p.packedSize, offset);

        Append32(archive, zip::kLocalSignature);
        Append16(archive, VersionNeeded(classic, !localExtra.empty()));
        Append16(archive, NameFlags(e.name));  // nothing follows the data
        Append16(archive, p.method);
        Append16(archive, time);
        Append16(archive, date);
        Append32(archive, p.crc);
        Append32(archive, localExtra.empty() ? static_cast<uint32_t>(p.packedSize) : zip::kMarker32);
        Append32(archive, localExtra.empty() ? static_cast<uint32_t>(p.size) : zip::kMarker32);
        Append16(archive, static_cast<uint16_t>(e.name.size()));
        Append16(archive, static_cast<uint16_t>(localExtra.size()));
        AppendText(archive, e.name);
        archive.insert(archive.end(), localExtra.begin(), localExtra.end());
        if (p.packedSize > 0) archive.insert(archive.end(), p.Body(), p.Body() + p.packedSize);

        Append32(central, zip::kCentralSignature);
        Append16(central, kMadeByUnix);
        Append16(central, VersionNeeded(classic, !centralExtra.empty()));
        Append16(central, NameFlags(e.name));
        Append16(central, p.method);
        Append16(central, time);
        Append16(central, date);
        Append32(central, p.crc);
        Append32(central, Field32(p.packedSize));
        Append32(central, Field32(p.size));
        Append16(central, static_cast<uint16_t>(e.name.size()));
        Append16(central, static_cast<uint16_t>(centralExtra.size()));
        Append16(central, 0);  // comment
        Append16(central, 0);  // disk
        Append16(central, 0);  // internal attributes
        Append32(central, ((e.folder ? zip::kUnixFolder : zip::kUnixRegularFile) | e.mode)
                                  << zip::kUnixModeShift |
                              (e.folder ? kDosAttrFolder : kDosAttrArchive));
        Append32(central, Field32(offset));
        AppendText(central, e.name);
        central.insert(central.end(), centralExtra.begin(), centralExtra.end());
        doneBytes += e.size;
        queue.Release(i);
        progress.Update(doneBytes, i + 1);
    }
    uint64_t centralOffset = archive.size();
    archive.insert(archive.end(), central.begin(), central.end());
    AppendEndRecords(archive, archive.size(), c.entries.size(), central.size(), centralOffset, Bytes());
    return archive;
}
