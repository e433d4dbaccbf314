// The file list on a folder of 100,000 images: scanning (listing, sorting, shuffling) and stepping.
// The folder is made once under the temporary folder and removed at the end.
#include "DirManager.h"
#include "NaturalSort.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;

// Names like a camera's and a user's mixed: "IMG_01234.JPG", "holiday 12 (3).webp", "scan-7.png".
std::string NameFor(int i) {
    switch (i % 3) {
        case 0: return "IMG_" + std::to_string(10000 + i) + ".JPG";
        case 1: return "holiday " + std::to_string(i % 97) + " (" + std::to_string(i) + ").webp";
        default: return "scan-" + std::to_string(i) + ".png";
    }
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string templ = (fs::temp_directory_path() / "brivel-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = templ + "/" + NameFor(i);
            const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            close(fd);
        }
        std::atexit([] { fs::remove_all(Folder()); });
        return templ;
    }();
    return folder;
}

brivel::CDirManager MakeList(bool numeric) {
    brivel::CDirManager list;
    list.patternList = [] { return std::string("*.webp;*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.ico;*.qoi;*.lst"); };
    list.numericSort = numeric;
    return list;
}

void BM_ScanFolder(benchmark::State& state) {
    const std::string& folder = Folder();
    brivel::CDirManager list = MakeList(state.range(0) != 0);
    for (auto _ : state) {
        list.ScanFolder(folder);
        benchmark::DoNotOptimize(list.Count());
    }
    if (list.Count() != kFiles) state.SkipWithError("wrong count");
    state.SetLabel(state.range(0) ? "natural order" : "plain order");
}
BENCHMARK(BM_ScanFolder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One random step: the next entry in shuffled order plus the check that its file can be opened.
void BM_NextRandom(benchmark::State& state) {
    brivel::CDirManager list = MakeList(true);
    list.SetCurrentFile(Folder() + "/" + NameFor(0));
    list.RescanIfNeeded();
    for (auto _ : state) benchmark::DoNotOptimize(list.NextRandom());
}
BENCHMARK(BM_NextRandom)->Unit(benchmark::kMicrosecond);

// The listing alone, without the list's sort and shuffle, for comparison.
void BM_ListOnly(benchmark::State& state) {
    const std::string& folder = Folder();
    for (auto _ : state) {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().native().size() > 0;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
