// Every command a gamepad button can be given (each id from 4000 to 5000) posted to the frame as the
// joystick thread posts it, with nothing shown, a still image, a pasted image and a playing animation.
// Each must run through its enabling rule and leave a working window; under AddressSanitizer any
// touch of freed or missing pixels fails the test. Dialogs that come up are closed unanswered. And
// every menu item that is enabled must be handled by something.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "PastedImage.h"
#include "ViewerCommand.h"

#include <QClipboard>
#include <QDialog>
#include <QTimer>

#include <filesystem>

namespace brivel {
namespace {

enum class Shown { Nothing, Still, Pasted, Animation };

std::string NameOf(Shown shown) {
    switch (shown) {
        case Shown::Nothing:
            return "Nothing";
        case Shown::Still:
            return "Still";
        case Shown::Pasted:
            return "Pasted";
        case Shown::Animation:
            return "Animation";
    }
    return {};
}

void PrintTo(Shown shown, std::ostream* out) {
    *out << NameOf(shown);
}

class PostedCommandSafetyTest : public MainFrameTest, public ::testing::WithParamInterface<Shown> {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        frame->Prompts().saveFile = [](const QStringList&, const QString&, const QString&, int&) {
            return QString();
        };
        // Any dialog a command opens is closed at once, unanswered.
        closer_ = new QTimer;
        QObject::connect(closer_, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        closer_->start(5);
    }

    void TearDown() override {
        delete closer_;
        MainFrameTest::TearDown();
    }

    void MakeFiles() {
        still = WriteImage(dir, "still.png", 64, 48);
        other = WriteImage(dir, "other.png", 50, 40);
        gif = dir.File("anim.gif");
        ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-delay", "10", "-size", "16x12", "xc:red", "xc:lime",
                                                        "xc:blue", "-loop", "0", gif}),
                  0);
    }

    // Puts the window into the state under test: shown, windowed, the files in place, the document.
    void Establish(Shown shown) {
        ViewerState& state = TheViewerState();
        if (!frame->isVisible()) frame->show();
        frame->LeaveFullscreen();
        if (!std::filesystem::exists(still)) WriteImage(dir, "still.png", 64, 48);
        if (!std::filesystem::exists(other)) WriteImage(dir, "other.png", 50, 40);
        UseList({still, other, gif});
        state.lockZoom = false;
        state.zoom = state.lockedZoom = 1.0f;
        // Closing the document first drops edited pixels, so the file is read afresh.
        frame->Document().SetPathName("");
        frame->View()->ShowDocumentFile();
        switch (shown) {
            case Shown::Nothing:
                UseList({});
                break;
            case Shown::Still:
                frame->OpenFile(still);
                break;
            case Shown::Pasted: {
                frame->OpenFile(still);
                QImage clip(30, 20, QImage::Format_ARGB32);
                clip.fill(QColor(200, 40, 40));
                QApplication::clipboard()->setImage(clip);
                frame->UpdateCommandStates();
                frame->RunCommand(Cmd::Paste);
                break;
            }
            case Shown::Animation:
                frame->OpenFile(gif);
                break;
        }
        QApplication::processEvents();
    }

    // Whether the window is still in the state under test.
    [[nodiscard]] bool StillIn(Shown shown) const {
        const ViewerState& state = TheViewerState();
        if (!frame->isVisible() || state.fullscreen) return false;
        switch (shown) {
            case Shown::Nothing:
                return state.currentPath.empty();
            case Shown::Still:
                return state.currentPath == still && frame->View()->Pixels().width == 64 &&
                       !frame->View()->HasUndoSnapshot();
            case Shown::Pasted:
                return IsPastedImagePath(state.currentPath) && frame->View()->Pixels().width == 30 &&
                       !frame->View()->HasUndoSnapshot();
            case Shown::Animation:
                return state.currentPath == gif && state.animationPresent && !state.animationPaused;
        }
        return false;
    }

    std::string still, other, gif;
    QTimer* closer_ = nullptr;
};

TEST_P(PostedCommandSafetyTest, EveryButtonCommandIsSafe) {
    const Shown shown = GetParam();
    MakeFiles();
    Establish(shown);
    ASSERT_TRUE(StillIn(shown));
    std::vector<Cmd> changedState;
    // Every number a stored button value may hold, named or not.
    for (int number = 4000; number <= CommandNumber(Cmd::Nothing); ++number) {
        const Cmd id = CommandFromNumber(number);
        QCoreApplication::postEvent(frame.get(), new ViewerCommandEvent(id, 0));
        QApplication::processEvents();
        QApplication::processEvents();  // what the command posted in turn (a frame step, ...)
        // The window still works: the view shows what the document names.
        ASSERT_NE(frame->View(), nullptr) << id;
        const ViewerState& state = TheViewerState();
        if (!state.currentPath.empty() && frame->View()->HasPixels()) {
            const PixelImage& pixels = frame->View()->Pixels();
            ASSERT_GT(pixels.width, 0) << id;
            volatile Pixel corner = pixels.pixels[static_cast<std::size_t>(pixels.width) * pixels.height - 1];
            (void)corner;
        }
        if (!StillIn(shown)) {
            Establish(shown);
            ASSERT_TRUE(StillIn(shown)) << "after " << id;
            changedState.push_back(id);
        }
    }
    std::string changed;
    for (Cmd id : changedState) changed += std::to_string(CommandNumber(id)) + " ";
    RecordProperty("changed_state", changed);
    // With nothing shown only Exit may do anything: it closes the window. Fullscreen, navigation and
    // the image commands are refused by their enabling rules.
    if (shown == Shown::Nothing) EXPECT_EQ(changedState, std::vector<Cmd>{Cmd::Exit});
}

// A menu command either works or is disabled: every menu item that is enabled when its menu opens
// must reach a handler (the frame's groups, its own commands or the view's dispatcher).
TEST_P(PostedCommandSafetyTest, EveryEnabledMenuItemReachesAHandler) {
    const Shown shown = GetParam();
    MakeFiles();
    Establish(shown);
    std::string unhandled;
    for (const CommandInfo& command : AllCommands()) {
        if (!command.caption) continue;  // not a menu item
        frame->UpdateCommandStates();    // what a menu shows when it opens
        if (!frame->ActionFor(command.id)->isEnabled()) continue;
        if (!frame->RunCommand(command.id)) unhandled += std::to_string(CommandNumber(command.id)) + " ";
        QApplication::processEvents();
        if (!StillIn(shown)) Establish(shown);
    }
    EXPECT_EQ(unhandled, "");
}

INSTANTIATE_TEST_SUITE_P(States, PostedCommandSafetyTest,
                         ::testing::Values(Shown::Nothing, Shown::Still, Shown::Pasted, Shown::Animation),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace brivel
