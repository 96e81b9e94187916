// Subtle: the line is overwritten with a carriage return and padded with
// blanks to the length it had, since a Windows console may not know the
// escape that erases a line.
#include "progress.h"

#include <cstdio>
#include <string>

#include "system.h"

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);      // shorter builds show nothing
constexpr auto kRefresh = std::chrono::milliseconds(200);  // the line changes at most this often
constexpr int kPercent = 100;

}  // namespace

ProgressLine::ProgressLine(uint64_t totalBytes, uint64_t totalMembers)
    : terminal_(ErrorIsTerminal()),
      totalBytes_(totalBytes),
      totalMembers_(totalMembers),
      start_(Clock::now()) {}

ProgressLine::~ProgressLine() {
    if (width_ > 0) Print(stderr, "\r%s\r", std::string(width_, ' ').c_str());
}

void ProgressLine::Update(uint64_t bytes, uint64_t members) {
    if (!terminal_) return;
    Clock::time_point now = Clock::now();
    if (now - start_ < kQuietStart || (width_ > 0 && now - shown_ < kRefresh)) return;
    shown_ = now;
    int percent = totalBytes_ > 0 ? static_cast<int>(bytes * kPercent / totalBytes_) : kPercent;
    char text[96];
    int n = std::snprintf(text, sizeof text, "mksfx: %llu of %llu members compressed, %d %%",
                          static_cast<unsigned long long>(members),
                          static_cast<unsigned long long>(totalMembers_), percent);
    size_t length = n > 0 ? static_cast<size_t>(n) : 0;
    std::string line(text, length);
    if (line.size() < width_) line.append(width_ - line.size(), ' ');
    Print(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    width_ = line.size();
}
