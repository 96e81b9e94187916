// The builder's system services on Linux.
#include <sched.h>
#include <unistd.h>

#include <thread>

#include "system.h"

namespace {

constexpr size_t kLongestPath = 4096;

}  // namespace

std::string SelfPath() {
    std::string path(kLongestPath, '\0');
    ssize_t n = readlink("/proc/self/exe", &path[0], path.size() - 1);
    if (n <= 0) return "";
    path.resize(static_cast<size_t>(n));
    return path;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsole() {}

void WriteText(FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

unsigned ProcessorCount() {
    // The processors this process may use (taskset, a container's share),
    // not all that the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

bool LocalTime(time_t t, struct tm& local) { return localtime_r(&t, &local) != nullptr; }
