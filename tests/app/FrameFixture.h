/*
 * Lets a test drive a live CMainFrame and then check what it did. MainFrameTest creates one
 * QApplication for the process, and before each test resets part of the shared ViewerState, builds
 * a frame and points its prompts at lambdas that record each call and return preset answers. A
 * test usually installs a SortedFileList with UseList, opens a file, sends keys, and then reads
 * the viewer state, the recorded vectors or the list's counters. Whatever the frame reads while
 * starting must be set before MainFrameTest::SetUp runs.
 */
#pragma once
// The real main frame under offscreen Qt, for the window tests: a frame per test with its questions
// and messages answered by the test, a private settings store, a private folder, and helpers to press
// keys and make small images.
#include "ImageFileList.h"
#include "MainFrame.h"
#include "RemoteDecode.h"
#include "TestSupport.h"
#include "ViewerState.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace brivel {

// A folder listing in name order, standing in for the folder scanner behind the frame's interface.
class SortedFileList : public ImageFileList {
public:
    explicit SortedFileList(std::vector<std::string> paths) : paths_(std::move(paths)) {
        std::sort(paths_.begin(), paths_.end());
    }
    std::string First() override { return Go(0); }
    std::string Last() override { return Go(static_cast<int>(paths_.size()) - 1); }
    // With three paths and index 2, 3 >= 3 wraps to 0. Before any position is set the index is -1,
    // so the first step lands on 0 without a wrap. An empty list reports a wrap and returns an
    // empty path.
    std::string Next(bool& wrapped) override {
        wrapped = current_ + 1 >= static_cast<int>(paths_.size());
        return Go(wrapped ? 0 : current_ + 1);
    }
    std::string Previous(bool& wrapped) override {
        // Covers -1 as well as 0, so stepping back with no position yet also wraps to the last
        // path.
        wrapped = current_ <= 0;
        return Go(wrapped ? static_cast<int>(paths_.size()) - 1 : current_ - 1);
    }
    // The random steps follow name order so that tests can predict them; the wrap flag is
    // discarded.
    std::string NextRandom() override { return Next(ignored_); }
    std::string PreviousRandom() override { return Previous(ignored_); }
    // The call is counted even when the path is not in the list; an unknown path leaves the
    // position alone.
    void SetCurrentFile(const std::string& path) override {
        ++currentFileSets;
        const auto it = std::find(paths_.begin(), paths_.end(), path);
        if (it != paths_.end()) current_ = static_cast<int>(it - paths_.begin());
    }
    void MarkForRescan() override { ++rescans; }
    // The list file is not read: its path is recorded, and the entries come from listEntries,
    // which the test fills beforehand. They keep the given order, unlike the constructor's paths.
    void LoadList(const std::string& listPath) override { loadedLists.push_back(listPath); paths_ = listEntries; current_ = 0; }
    // The new path takes the old one's slot without re-sorting, so the index stays valid; without
    // a current entry nothing happens.
    void ReplaceCurrentEntry(const std::string& path) override {
        if (current_ >= 0 && current_ < Count()) paths_[static_cast<std::size_t>(current_)] = path;
    }
    int Count() const override { return static_cast<int>(paths_.size()); }
    int CurrentIndex() const override { return current_; }
    bool SpansSeveralFolders() const override { return false; }

    int rescans = 0;
    int currentFileSets = 0;  // how often the frame moved the list's position to a shown file
    std::vector<std::string> loadedLists;
    std::vector<std::string> listEntries;

private:
    // An index out of range returns an empty path and leaves the position unchanged, which is how
    // First and Last cope with an empty list.
    std::string Go(int index) {
        if (index < 0 || index >= static_cast<int>(paths_.size())) return {};
        current_ = index;
        return paths_[static_cast<std::size_t>(index)];
    }
    std::vector<std::string> paths_;
    int current_ = -1;
    bool ignored_ = false;
};

// The data is PNG whatever the name's extension, and an existing file is overwritten, so a test
// can change a shown file on disk.
inline std::string WriteImage(const test::TempDir& dir, const std::string& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const std::string path = dir.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

class MainFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they must live as long as it does,
        // hence static.
        static int argc = 1;
        static char name[] = "main_frame_tests";
        static char* argv[] = {name, nullptr};
        // Each derived suite comes through here, but a process can have only one QApplication.
        if (QApplication::instance()) return;
        // As in the viewer: the decode workers' zygote is forked before Qt starts any thread.
        StartDecodeWorkersEarly();
        new QApplication(argc, argv);
    }

    void SetUp() override {
        // This state is global and outlives each frame, so leftovers from the previous test must
        // go before the new frame is built.
        ViewerState& state = TheViewerState();
        state.currentPath.clear();
        state.zoom = state.lockedZoom = 1.0f;
        state.fullscreen = state.lockZoom = false;
        state.infoLevel = 0;
        frame = std::make_unique<CMainFrame>();
        frame->Prompts().error = [this](const QString& text) { errors.push_back(text.toStdString()); };
        frame->Prompts().question = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return answer;
        };
        frame->Prompts().openFile = [this](const QStringList&, const QString& folder) {
            openFolders.push_back(folder.toStdString());
            return QString::fromStdString(openChoice);
        };
        frame->Prompts().about = [this] { ++aboutShown; };
        frame->resize(1000, 700);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        // Qt triggers window shortcuts only in the active window, so key presses sent earlier
        // could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    // Destroys the frame while the fixture's other members still exist; derived fixtures release
    // what it was using after this call.
    void TearDown() override { frame.reset(); }

    SortedFileList& UseList(std::vector<std::string> paths) {
        auto list = std::make_unique<SortedFileList>(std::move(paths));
        // Taken before the move, because the frame owns the list afterwards; do not use the
        // reference once the frame is gone.
        SortedFileList& ref = *list;
        frame->SetFileList(std::move(list));
        return ref;
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(frame.get(), key, modifiers);
        // Delivers events the key press posted, so their effects are visible when Key returns.
        QApplication::processEvents();
    }

    // Built with the fixture, before SetUp, so a derived fixture can store settings for the frame
    // to read at start.
    test::PrivateSettings settings;
    test::TempDir dir;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    bool answer = false;
    // Left empty, the Open prompt returns an empty path, as a cancelled Qt file dialog does.
    std::string openChoice;
    std::vector<std::string> openFolders;  // where each Open dialog started
    int aboutShown = 0;
};

}  // namespace brivel
