// The progress line of a long build: shown on standard error only when it
// is a terminal and only once the build has taken a while, rewritten in
// place, and wiped when the build ends.
#pragma once
#include <chrono>
#include <cstdint>

class ProgressLine {
public:
    ProgressLine(uint64_t totalBytes, uint64_t totalMembers);
    ~ProgressLine();  // wipes the line
    // Reports the members and bytes done so far; cheap when nothing is shown.
    void Update(uint64_t bytes, uint64_t members);

private:
    using Clock = std::chrono::steady_clock;
    bool terminal_;
    uint64_t totalBytes_, totalMembers_;
    Clock::time_point start_, shown_;
    size_t width_ = 0;  // characters of the line on screen
};
