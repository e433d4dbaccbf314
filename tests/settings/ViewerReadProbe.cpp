// A stand-in for a running viewer: it stays up and, for each setting name read from standard input,
// prints what the viewer's own settings code reads for it at that moment.
//   ViewerReadProbe      then lines such as "JpegQuality" or "flag:UseRecycleBin"
#include "SettingsSchema.h"

#include <iostream>
#include <string>

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.starts_with("flag:"))
            std::cout << (brivel::ReadFlagSetting(line.substr(5).c_str()) ? "on" : "off") << std::endl;
        else
            std::cout << brivel::ReadIntSetting(line.c_str()) << std::endl;
    }
    return 0;
}
