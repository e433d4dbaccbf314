// A stand-in for a user's external program: writes the arguments it was started with (argv[0] not
// included), each followed by a NUL byte, to the file named by BRIVEL_RECORD_ARGS. The file appears
// in one rename, so a test polling for it never reads half of it.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* target = std::getenv("BRIVEL_RECORD_ARGS");
    if (!target) return 2;
    const std::string partial = std::string(target) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return 3;
    for (int i = 1; i < argc; ++i) {
        std::fputs(argv[i], out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0) return 4;
    return std::rename(partial.c_str(), target) == 0 ? 0 : 5;
}
