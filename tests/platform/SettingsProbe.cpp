// A second process for the settings tests: it writes and reads values the way the settings editor and
// the viewer do, each in its own process.
//   SettingsProbe write-int NAME VALUE
//   SettingsProbe read-int NAME DEFAULT        prints the value
//   SettingsProbe write-many PREFIX COUNT      writes PREFIX0 .. PREFIX<COUNT-1> = index
#include "SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    using namespace brivel;
    if (argc == 4 && std::strcmp(argv[1], "write-int") == 0)
        return WriteSettingInt(argv[2], std::atoi(argv[3])) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "read-int") == 0) {
        std::printf("%d\n", ReadSettingInt(argv[2], std::atoi(argv[3])));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "write-many") == 0) {
        const int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i)
            if (!WriteSettingInt((std::string(argv[2]) + std::to_string(i)).c_str(), i)) return 1;
        return 0;
    }
    std::fprintf(stderr, "usage: SettingsProbe write-int|read-int|write-many ...\n");
    return 2;
}
