// POSIX file access for the builder (a Linux tool; the stub's own code never
// comes here).
//
// Subtle: the temporary file lies in the output's own folder, so that the
// final rename stays on one file system and replaces an existing output in
// one step; an input that is also the output stays readable through its
// mapping until the end.
#include "file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kWriteBufferSize = 1 << 20;  // output is collected into writes of this size
constexpr mode_t kExecutableMode = 0777;      // before the umask, as a linker makes its output

std::string Reason() { return std::strerror(errno); }

}  // namespace

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return id;
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? IdentityOf(st) : FileIdentity();
}

void RefuseOutputThatIsInput(const FileIdentity& output, const std::string& outputPath, const FileIdentity& input,
                             const std::string& inputPath) {
    if (output == input)
        Fail(outputPath + " is the same file as the input " + inputPath + ", which writing it would destroy");
}

MappedFile::MappedFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        Fail("cannot open " + path + ": " + Reason());
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Fail("cannot read " + path + ": not a regular file");
    }
    size_ = static_cast<uint64_t>(st.st_size);
    if (size_ > 0) {
        void* m = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) {
            close(fd);
            Fail("cannot read " + path + ": " + Reason());
        }
        data_ = static_cast<const uint8_t*>(m);
    }
    close(fd);
}

MappedFile::~MappedFile() {
    if (data_)
        munmap(const_cast<uint8_t*>(data_), size_);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    std::string pattern = path + ".mksfx-XXXXXX";
    Bytes name(pattern.begin(), pattern.end());
    name.push_back(0);
    fd_ = mkstemp(reinterpret_cast<char*>(name.data()));
    if (fd_ < 0)
        Fail("cannot create " + path + ": " + Reason());
    temporary_.assign(reinterpret_cast<char*>(name.data()));
    buffer_.reserve(kWriteBufferSize);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        close(fd_);
    if (!committed_)
        unlink(temporary_.c_str());
}

void OutputFile::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("cannot write " + path_ + ": " + Reason());
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void OutputFile::Write(const uint8_t* bytes, uint64_t count) {
    while (count > 0) {
        uint64_t room = kWriteBufferSize - buffer_.size();
        uint64_t piece = count < room ? count : room;
        buffer_.insert(buffer_.end(), bytes, bytes + piece);
        bytes += piece;
        count -= piece;
        position_ += piece;
        if (buffer_.size() == kWriteBufferSize)
            Flush();
    }
}

void OutputFile::WriteAt(uint64_t offset, const Bytes& bytes) {
    Flush();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("cannot write " + path_ + ": " + Reason());
        done += static_cast<size_t>(n);
    }
}

void OutputFile::Commit() {
    Flush();
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, kExecutableMode & ~mask) != 0)
        Fail("cannot make " + path_ + " executable: " + Reason());
    if (close(fd_) != 0) {
        fd_ = -1;
        Fail("cannot write " + path_ + ": " + Reason());
    }
    fd_ = -1;
    if (rename(temporary_.c_str(), path_.c_str()) != 0)
        Fail("cannot create " + path_ + ": " + Reason());
    committed_ = true;
}
