// Files as the builder uses them: inputs read whole into memory, the output
// written to a temporary file beside its final name and renamed into place
// only when it is complete and verified, and the walk over folders. Paths
// are UTF-8 on every system; file_io_posix.cpp and file_io_win32.cpp give
// them to the system.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "bytes.h"

// What a path names, following symbolic links.
struct PathInfo {
    enum Kind { Missing, File, Folder, Other } kind = Missing;
    uint64_t size = 0;
    time_t modified = 0;  // seconds since 1970, UTC
    // Tells files and folders apart: the same pair is the same file (device
    // and inode; on Windows volume serial number and file index).
    uint64_t volume = 0, index = 0;
    // When Missing: whether the path is a symbolic link that leads nowhere,
    // and the system's reason.
    bool danglingLink = false;
    std::string reason;
    // Read, write and execute for owner, group and other (0777). Windows has
    // none: 0755 for a folder, 0644 for a file, 0444 for a read-only one.
    uint32_t mode = 0;
};
PathInfo StatPath(const std::string& path);

// The file a path names, links followed: its device and inode. `exists` is
// false when nothing is there.
struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity& o) const {
        return exists && o.exists && device == o.device && inode == o.inode;
    }
};
FileIdentity IdentityOf(const std::string& path);
FileIdentity IdentityOf(const PathInfo& info);  // of a path already looked at

// Refuses (Fail) when `output` names the file `input` names: the output
// replaces its file, and the input would be lost.
void RefuseOutputThatIsInput(const FileIdentity& output, const std::string& outputPath,
                             const FileIdentity& input, const std::string& inputPath);

// A whole input file, read into memory. It is read rather than mapped: a
// mapped file that another program cuts short ends mksfx with a signal, and
// one rewritten in place gives the CRC-32 and the member data from
// different bytes. Here both come from the one copy. Fails, naming the file,
// on anything that is not a regular file once it is open (a FIFO or a
// device, opened without waiting for a writer), and on a file that changed
// while it was read (its size or times moved, or it held more or fewer
// bytes than its size said).
class InputFile {
public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    const uint8_t* data() const { return bytes_.data(); }
    uint64_t size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

// The message for a file that changed while it was read.
[[noreturn]] void FailChangedWhileRead(const std::string& path);

constexpr size_t kWriteBufferSize = 1 << 20;  // output is collected into writes of this size

// The output under construction. Unless Commit is called, the destructor
// removes the temporary file, so a failure leaves nothing behind.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    void Write(const uint8_t* bytes, uint64_t count);
    void Write(const Bytes& bytes) { Write(bytes.data(), bytes.size()); }
    void WriteAt(uint64_t offset, const Bytes& bytes);  // overwrite already written bytes
    uint64_t Position() const { return position_; }
    const std::string& TemporaryPath() const { return temporary_; }
    void Flush();  // everything written so far reaches the temporary file
    // Makes the file executable (as far as the umask allows) and gives it its name.
    void Commit();

private:
    std::string path_, temporary_;
    intptr_t handle_ = -1;  // a descriptor, or a Windows handle
    Bytes buffer_;
    uint64_t position_ = 0;
    bool committed_ = false;
};

// The names in a folder, without "." and ".."; fails when it cannot be read.
std::vector<std::string> ListFolder(const std::string& path);

// The absolute path with links resolved; fails when the path does not exist.
std::string FullPath(const std::string& path);

// The characters that end a path component here ("/", and "\" on Windows).
extern const char kPathSeparators[];
