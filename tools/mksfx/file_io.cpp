// What is the same on every system: a file's identity from what StatPath
// found, the refusal of an output that is an input, the message for an
// input that changed while it was read, and the output's buffer, which hands writes to the system in large
// pieces.
#include "file_io.h"

FileIdentity IdentityOf(const PathInfo& info) {
    FileIdentity id;
    id.exists = info.kind != PathInfo::Missing;
    id.device = info.volume;
    id.inode = info.index;
    return id;
}

FileIdentity IdentityOf(const std::string& path) { return IdentityOf(StatPath(path)); }

void RefuseOutputThatIsInput(const FileIdentity& output, const std::string& outputPath,
                             const FileIdentity& input, const std::string& inputPath) {
    if (output == input)
        Fail(outputPath + " is the same file as the input " + inputPath + ", which writing it would destroy");
}

void FailChangedWhileRead(const std::string& path) {
    Fail(path + " changed while mksfx read it; build again once nothing writes to it");
}

void OutputFile::Write(const uint8_t* bytes, uint64_t count) {
    while (count > 0) {
        uint64_t room = kWriteBufferSize - buffer_.size();
        uint64_t piece = count < room ? count : room;
        buffer_.insert(buffer_.end(), bytes, bytes + piece);
        bytes += piece;
        count -= piece;
        position_ += piece;
        if (buffer_.size() == kWriteBufferSize) Flush();
    }
}
