// POSIX file access for the builder (the stub's own code never comes here).
//
// Subtle: the temporary file lies in the output's own folder, so that the
// final rename stays on one file system and replaces an existing output in
// one step.
#include "file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr mode_t kExecutableMode = 0777;  // before the umask, as a linker makes its output

std::string Reason() { return std::strerror(errno); }

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file is as it was when it was opened: the same size, and neither its
// data nor its inode was written since.
bool UnchangedSince(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && SameTime(before.st_mtim, after.st_mtim) &&
           SameTime(before.st_ctim, after.st_ctim);
}

// True when a read at the end of what the file's size promised still finds a byte.
bool HasMoreBytes(int fd, const std::string& path) {
    uint8_t byte;
    for (;;) {
        ssize_t n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("cannot read " + path + ": " + Reason());
        return n > 0;
    }
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    // O_NONBLOCK: a FIFO that took the file's place opens at once (and is
    // refused below) instead of waiting for a writer; a regular file reads
    // as ever.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open " + path + ": " + Reason());
    struct stat before;
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        close(fd);
        Fail("cannot read " + path + ": not a regular file");
    }
    try {
        bytes_.resize(static_cast<size_t>(before.st_size));
        size_t done = 0;
        while (done < bytes_.size()) {
            ssize_t n = read(fd, bytes_.data() + done, bytes_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail("cannot read " + path + ": " + Reason());
            if (n == 0) FailChangedWhileRead(path);  // cut short
            done += static_cast<size_t>(n);
        }
        if (HasMoreBytes(fd, path)) FailChangedWhileRead(path);  // it grew
        struct stat after;
        if (fstat(fd, &after) != 0) Fail("cannot read " + path + ": " + Reason());
        if (!UnchangedSince(before, after)) FailChangedWhileRead(path);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    std::string pattern = path + ".mksfx-XXXXXX";
    Bytes name(pattern.begin(), pattern.end());
    name.push_back(0);
    handle_ = mkstemp(reinterpret_cast<char*>(name.data()));
    if (handle_ < 0) Fail("cannot create " + path + ": " + Reason());
    temporary_.assign(reinterpret_cast<char*>(name.data()));
    buffer_.reserve(kWriteBufferSize);
}

OutputFile::~OutputFile() {
    if (Descriptor(handle_) >= 0) close(Descriptor(handle_));
    if (!committed_) unlink(temporary_.c_str());
}

void OutputFile::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = write(Descriptor(handle_), buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write " + path_ + ": " + Reason());
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void OutputFile::WriteAt(uint64_t offset, const Bytes& bytes) {
    Flush();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(Descriptor(handle_), bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write " + path_ + ": " + Reason());
        done += static_cast<size_t>(n);
    }
}

void OutputFile::Commit() {
    Flush();
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(Descriptor(handle_), kExecutableMode & ~mask) != 0)
        Fail("cannot make " + path_ + " executable: " + Reason());
    if (close(Descriptor(handle_)) != 0) {
        handle_ = -1;
        Fail("cannot write " + path_ + ": " + Reason());
    }
    handle_ = -1;
    if (rename(temporary_.c_str(), path_.c_str()) != 0) Fail("cannot create " + path_ + ": " + Reason());
    committed_ = true;
}

const char kPathSeparators[] = "/";

PathInfo StatPath(const std::string& path) {
    PathInfo info;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        info.reason = Reason();
        info.danglingLink = errno == ENOENT && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        return info;
    }
    info.kind = S_ISREG(st.st_mode)   ? PathInfo::File
                : S_ISDIR(st.st_mode) ? PathInfo::Folder
                                      : PathInfo::Other;
    info.size = static_cast<uint64_t>(st.st_size);
    info.modified = st.st_mtime;
    info.volume = static_cast<uint64_t>(st.st_dev);
    info.index = static_cast<uint64_t>(st.st_ino);
    info.mode = static_cast<uint32_t>(st.st_mode & 0777);
    return info;
}

std::vector<std::string> ListFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) Fail("cannot read the folder " + path);
    std::vector<std::string> names;
    while (struct dirent* d = readdir(dir)) {
        std::string n = d->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
    return names;
}

std::string FullPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) Fail("cannot read " + path);
    std::string result = real;
    free(real);
    return result;
}
