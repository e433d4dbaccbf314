// Runs of the batch converter against a stand-in viewer that records its arguments and writes,
// withholds or half-writes its output.
#include "BatchRunner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <filesystem>

#include "StandInViewer.h"
#include "TestSupport.h"

namespace brivel::convert {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class BatchRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "convert_core_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        fs::create_directory(dir_.File("viewer"));
        viewer_ = std::make_unique<test::StandInViewer>(dir_.File("viewer"));
        fs::create_directory(dir_.File("in"));
        QObject::connect(&runner_, &BatchRunner::lineLogged, [this](const QString& line) {
            log_.push_back(line.toStdString());
            if (onLine_) onLine_(log_.back());
        });
        QObject::connect(&runner_, &BatchRunner::startFailed,
                         [this](const QString& message) { startFailures_.push_back(message.toStdString()); });
    }
    // An input file whose content tells the stand-in what to do; 100 bytes, so "write" gives 25 %.
    std::string Input(const std::string& name, const std::string& behaviour) {
        std::string content = behaviour;
        content.resize(100, ' ');
        test::WriteFile(In(name), content);
        return In(name);
    }
    std::string In(const std::string& name) const { return dir_.File("in/" + name); }
    // Runs to the end (at most 20 s; a run that does not end fails the test).
    void Run(RunRequest request) {
        QSignalSpy finished(&runner_, &BatchRunner::finished);
        if (request.viewerPath.empty()) request.viewerPath = viewer_->Path();
        runner_.Start(std::move(request));
        if (finished.isEmpty()) ASSERT_TRUE(finished.wait(20000)) << "the run did not end";
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(runner_.IsRunning());
    }

    test::TempDir dir_;
    std::unique_ptr<test::StandInViewer> viewer_;
    BatchRunner runner_;
    Lines log_;
    std::vector<std::string> startFailures_;
    std::function<void(const std::string&)> onLine_;
};

TEST_F(BatchRunnerTest, ConversionOutcomes) {
    RunRequest request;
    request.queue = {Input("w.png", "write"),   Input("withhold.png", "withhold"), Input("half.png", "half"),
                     Input("crash.png", "crash"), Input("no.png", "fail"),       Input("same.WEBP", "write"),
                     Input("exists.png", "write")};
    test::WriteFile(In("exists.webp"), "old");
    Run(request);
    const Lines expected = {
        "Processing: " + In("w.png"),        "Wrote: " + In("w.webp") + " (25%)",
        "Processing: " + In("withhold.png"), "Failed to write: " + In("withhold.webp"),  // exit 0, no file
        "Processing: " + In("half.png"),     "Failed to write: " + In("half.webp"),      // a file, but exit 1
        "Processing: " + In("crash.png"),    "Failed to write: " + In("crash.webp"),     // a file, but killed
        "Processing: " + In("no.png"),       "Failed to write: " + In("no.webp"),
        "Processing: " + In("same.WEBP"),    "Skipping: " + In("same.webp"),
        "Processing: " + In("exists.png"),   "Skipping: " + In("exists.webp"),
        "Finished!",                         "Converted: 1",
        "Failed: 4",
    };
    EXPECT_EQ(log_, expected);
    EXPECT_EQ(test::ReadFile(In("exists.webp")), "old");
    EXPECT_EQ(viewer_->Calls().size(), 5u);  // skipped files never reach the viewer
    EXPECT_EQ(runner_.ConvertedCount(), 1);
    EXPECT_EQ(runner_.FailedCount(), 4);
}

TEST_F(BatchRunnerTest, ArgumentsAndOverwrite) {
    RunRequest request;
    request.queue = {Input("a.png", "fail")};
    request.options = OptionsForOutput(1);
    request.options.qualityText = "90";
    request.options.overwrite = true;
    request.options.crop = {10, 10, 109, 109};
    test::WriteFile(In("a.webp"), "old");
    Run(request);
    ASSERT_EQ(viewer_->Calls().size(), 1u);
    EXPECT_EQ(viewer_->Calls()[0], (Lines{"-convert", "-lossless", "-quality", "90", "-overwrite", "-x1", "10", "-y1",
                                          "10", "-x2", "109", "-y2", "109", "--", In("a.png"), In("a.webp")}));
    // The old output was not deleted before the viewer ran: a failed conversion leaves it.
    EXPECT_EQ(test::ReadFile(In("a.webp")), "old");
    EXPECT_EQ(log_.back(), "Failed: 1");
}

// The queue holds paths, not lines: a name with a line break is one file and one argument.
TEST_F(BatchRunnerTest, NameWithLineBreakIsOnePath) {
    RunRequest request;
    request.queue = {Input("two\nlines.png", "write")};
    Run(request);
    ASSERT_EQ(viewer_->Calls().size(), 1u);
    EXPECT_EQ(viewer_->Calls()[0], (Lines{"-convert", "--", In("two\nlines.png"), In("two\nlines.webp")}));
    EXPECT_TRUE(fs::exists(In("two\nlines.webp")));
    EXPECT_EQ(runner_.ConvertedCount(), 1);
}

// Two jobs: the first file waits until the second has started, so it can only succeed when both run
// at once; the log still lists the files in queue order.
TEST_F(BatchRunnerTest, TwoJobsRunAtOnceAndLogInQueueOrder) {
    RunRequest request;
    request.jobs = 2;
    request.queue = {Input("a.png", "wait:b.png"), Input("b.png", "write"), Input("c.png", "write")};
    Run(request);
    EXPECT_EQ(log_, (Lines{"Processing: " + In("a.png"), "Wrote: " + In("a.webp") + " (25%)",
                           "Processing: " + In("b.png"), "Wrote: " + In("b.webp") + " (25%)",
                           "Processing: " + In("c.png"), "Wrote: " + In("c.webp") + " (25%)", "Finished!",
                           "Converted: 3"}));
}

// Files that share a path never run at once: the second copy of a file sees the first one's output,
// as it would one at a time.
TEST_F(BatchRunnerTest, SharedPathsWaitForEachOther) {
    RunRequest request;
    request.jobs = 4;
    request.queue = {Input("x.png", "write"), In("x.png")};
    Run(request);
    EXPECT_EQ(log_, (Lines{"Processing: " + In("x.png"), "Wrote: " + In("x.webp") + " (25%)",
                           "Processing: " + In("x.png"), "Skipping: " + In("x.webp"), "Finished!", "Converted: 1"}));
}

// Stop during the third of five files: the third is finished, four and five are never touched.
TEST_F(BatchRunnerTest, StopFinishesTheCurrentFile) {
    RunRequest request;
    for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"}) request.queue.push_back(Input(name, "write"));
    onLine_ = [this](const std::string& line) {
        if (line == "Processing: " + In("3.png")) runner_.Stop();
    };
    Run(request);
    EXPECT_EQ(log_.size(), 8u);
    EXPECT_EQ(log_[5], "Wrote: " + In("3.webp") + " (25%)");
    EXPECT_EQ(log_[6], "Finished!");
    EXPECT_EQ(log_[7], "Converted: 3");
    EXPECT_EQ(viewer_->Calls().size(), 3u);
    EXPECT_FALSE(fs::exists(In("4.webp")));
}

// A viewer that hangs: the first Stop waits for it, the second ends it, and it counts as failed.
TEST_F(BatchRunnerTest, SecondStopEndsAHangingViewer) {
    RunRequest request;
    request.queue = {Input("1.png", "write"), Input("2.png", "hang"), Input("3.png", "write")};
    QSignalSpy finished(&runner_, &BatchRunner::finished);
    request.viewerPath = viewer_->Path();
    runner_.Start(request);
    // Wait until the hanging viewer runs, then ask once.
    while (!fs::exists(dir_.File("viewer/started-2.png")) && finished.isEmpty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    runner_.Stop();
    EXPECT_FALSE(finished.wait(300));  // still waiting for the viewer
    EXPECT_TRUE(runner_.IsRunning());
    runner_.Stop();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(log_, (Lines{"Processing: " + In("1.png"), "Wrote: " + In("1.webp") + " (25%)",
                           "Processing: " + In("2.png"), "Failed to write: " + In("2.webp"), "Finished!",
                           "Converted: 1", "Failed: 1"}));
}

// A viewer that cannot be started: one system error, the run ends without closing lines.
TEST_F(BatchRunnerTest, MissingViewerEndsTheRunAtOnce) {
    for (int jobs : {1, 2}) {
        log_.clear();
        startFailures_.clear();
        RunRequest request;
        request.jobs = jobs;
        request.viewerPath = dir_.File("nowhere/Brivel");
        request.queue = {Input("a.png", "write"), Input("b.png", "write"), Input("c.png", "write")};
        Run(request);
        EXPECT_EQ(startFailures_, (Lines{"System Error.  Code: 2.\nNo such file or directory"})) << jobs;
        EXPECT_EQ(log_, (Lines{"Processing: " + In("a.png")})) << jobs;
    }
    // The runner is ready for the next run.
    log_.clear();
    RunRequest request;
    request.queue = {In("a.png")};
    Run(request);
    EXPECT_EQ(log_.back(), "Converted: 1");
}

TEST_F(BatchRunnerTest, RotationRunsLogNoResultPerFile) {
    for (RunKind kind : {RunKind::AutoRotate, RunKind::Landscape}) {
        log_.clear();
        fs::remove_all(dir_.File("viewer/calls"));
        fs::create_directory(dir_.File("viewer/calls"));
        RunRequest request;
        request.kind = kind;
        request.jobs = 2;
        request.queue = {Input("a.jpg", "withhold"), Input("b.jpg", "fail")};
        Run(request);
        EXPECT_EQ(log_, (Lines{"Processing: " + In("a.jpg"), "Processing: " + In("b.jpg"), "Finished!"}));
        const std::string word = kind == RunKind::AutoRotate ? "-autorotate" : "-landscape";
        EXPECT_EQ(viewer_->Calls(), (std::vector<Lines>{{word, "--", In("a.jpg")}, {word, "--", In("b.jpg")}}));
    }
}

}  // namespace
}  // namespace brivel::convert
