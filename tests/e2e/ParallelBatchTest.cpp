// The batch recipe of the README: GNU parallel runs one "Brivel -convert" per file of a folder. Every
// output is checked, and the one file that is not an image is reported with its exit status, in the
// job log and in parallel's own status (the number of failed jobs).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace brivel {
namespace {

// The job log's rows by command: the exit value (column 7) of each.
std::vector<std::pair<std::string, int>> ExitValues(const std::string& log) {
    std::vector<std::pair<std::string, int>> rows;
    std::istringstream lines(log);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        if (fields.size() >= 9) rows.emplace_back(fields[8], std::stoi(fields[6]));
    }
    return rows;
}

TEST(ParallelBatchTest, OneConversionPerFileAndTheFailureReported) {
    if (!std::filesystem::exists("/usr/bin/parallel")) GTEST_SKIP() << "GNU parallel is not installed";
    test::TempDir dir;
    test::PrivateSettings settings;
    const std::filesystem::path photos = dir.path() / "photos";
    std::filesystem::create_directories(photos / "2024");
    struct Image {
        std::string name, geometry;
    };
    const Image images[] = {
        {"a.jpg", "40x30"}, {"with space.jpg", "17x9"}, {"2024/b.png", "8x64"}, {"c.gif", "5x5"}};
    for (const auto& image : images)
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", image.geometry, "gradient:red-blue",
                                                        (photos / image.name).string()}),
                  0);
    test::WriteFile((photos / "broken.jpg").string(), "not a picture");

    // The README's command, with the programs of the build first on PATH. The shell only expands the
    // variables: parallel itself runs each job.
    const std::string script =
        "cd \"$PHOTOS\" && find . -type f -print0 | "
        "parallel -0 --will-cite --joblog \"$LOG\" Brivel -convert {} {.}.webp -quality 80";
    const test::ProgramRun run = test::RunProgramSplit(
        "/bin/sh", {"-c", script},
        {"PATH=" + test::ProgramFolder() + ":/usr/bin:/bin", "PHOTOS=" + photos.string(),
         "LOG=" + (dir.path() / "jobs.log").string(), "XDG_CONFIG_HOME=" + settings.folder().string(),
         "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    EXPECT_EQ(run.status, 1) << run.err;  // parallel exits with the number of failed jobs
    EXPECT_EQ(run.err, "Brivel: ./broken.jpg: not an image Brivel can read\n");

    for (const auto& image : images) {
        const std::filesystem::path output = (photos / image.name).replace_extension(".webp");
        std::string format;
        ASSERT_EQ(test::RunProgram("/usr/bin/identify", {"-format", "%m %wx%h", output.string()}, &format), 0)
            << output;
        EXPECT_EQ(format, "WEBP " + image.geometry) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(photos / "broken.webp"));

    const auto rows = ExitValues(test::ReadFile((dir.path() / "jobs.log").string()));
    ASSERT_EQ(rows.size(), 5u);
    int failed = 0;
    for (const auto& [command, status] : rows) {
        const bool broken = command.find("broken.jpg") != std::string::npos;
        EXPECT_EQ(status, broken ? 1 : 0) << command;
        failed += status != 0;
    }
    EXPECT_EQ(failed, 1);
}

// The same batch through a login file: ":" stands for this machine, so the run shows that the
// command line of the remote recipe is understood (the copy to and from other machines is ssh's
// and rsync's part, which this test cannot reach).
TEST(ParallelBatchTest, LoginFileRecipe) {
    if (!std::filesystem::exists("/usr/bin/parallel")) GTEST_SKIP() << "GNU parallel is not installed";
    test::TempDir dir;
    test::PrivateSettings settings;
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "12x10", "xc:green", dir.File("x.png")}), 0);
    test::WriteFile(dir.File("hosts"), "2/:\n");
    const std::string script =
        "cd \"$WORK\" && parallel --will-cite --sshloginfile hosts --trc {.}.webp "
        "Brivel -convert {} {.}.webp ::: x.png";
    const test::ProgramRun run =
        test::RunProgramSplit("/bin/sh", {"-c", script},
                              {"PATH=" + test::ProgramFolder() + ":/usr/bin:/bin",
                               "WORK=" + dir.path().string(), "XDG_CONFIG_HOME=" + settings.folder().string(),
                               "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string format;
    ASSERT_EQ(test::RunProgram("/usr/bin/identify", {"-format", "%m %wx%h", dir.File("x.webp")}, &format), 0);
    EXPECT_EQ(format, "WEBP 12x10");
}

}  // namespace
}  // namespace brivel
