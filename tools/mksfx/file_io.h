// Files as the builder uses them: inputs mapped read-only, the output
// written to a temporary file beside its final name and renamed into place
// only when it is complete and verified.
#pragma once
#include <cstdint>
#include <string>

#include "bytes.h"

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
FileIdentity IdentityOf(const struct stat& st);  // of a file already stat'ed

// Refuses (Fail) when `output` names the file `input` names: the output
// replaces its file, and the input would be lost.
void RefuseOutputThatIsInput(const FileIdentity& output, const std::string& outputPath, const FileIdentity& input,
                             const std::string& inputPath);

// A whole file mapped read-only; an empty file maps to no bytes.
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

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
    int fd_ = -1;
    Bytes buffer_;
    uint64_t position_ = 0;
    bool committed_ = false;
};
