// Started by the WinExec tests: writes its arguments (argv[1..]), one per
// line, to the file named by ARGV_DUMP_FILE.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* name = std::getenv("ARGV_DUMP_FILE");
    if (!name) return 2;
    FILE* out = std::fopen(name, "w");
    if (!out) return 3;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}
