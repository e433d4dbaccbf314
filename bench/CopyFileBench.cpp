// Copy File as the viewer does it, from the command line, so hyperfine can time it beside cp:
//
//   bench_copy_file SOURCE DESTINATION   (an existing destination is replaced, as after a Yes)
#include "FileOperations.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE DESTINATION\n", argv[0]);
        return 2;
    }
    const auto outcome =
        brivel::TransferFile(argv[1], argv[2], brivel::TransferKind::Copy, [] { return true; });
    return outcome == brivel::TransferOutcome::Done ? 0 : 1;
}
