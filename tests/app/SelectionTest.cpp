// The selection in the real frame: drawn, moved and resized with the mouse, Esc and the right button
// during a drag, the cursors, the painted outline, the selection commands and their dialogs, and
// everything that clears it.
#include "CommandTable.h"
#include "FrameFixture.h"
#include "Geometry.h"
#include "SelectionMath.h"
#include "ViewerState.h"

#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <optional>

namespace brivel {

static std::ostream& operator<<(std::ostream& out, const ImageRect& r) {
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

class SelectionTest : public MainFrameTest {
protected:
    // A small image that fits the window, so the view has no scroll bars and the mouse selects.
    void Show(int width = 200, int height = 100, float zoom = 1.0f) {
        // A new name each time: the view keeps the pixels of a path it already shows.
        ++shown;
        path = WriteImage(dir, "picture" + std::to_string(shown) + ".png", width, height);
        other = WriteImage(dir, "second" + std::to_string(shown) + ".png", 30, 30);
        UseList({path, other});
        frame->OpenFile(path);
        ASSERT_EQ(frame->View()->Pixels().width, width);
        if (zoom != 1.0f) {
            TheViewerState().zoom = TheViewerState().lockedZoom = zoom;
            frame->View()->ShowDocumentFile();
        }
    }

    QWidget* Port() { return frame->View()->viewport(); }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(Port(), button, {}, at); }
    void MoveTo(QPoint at) { QTest::mouseMove(Port(), at); }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(Port(), button, {}, at);
    }
    void Drag(QPoint from, QPoint to) {
        Press(from);
        MoveTo((from + to) / 2);
        MoveTo(to);
        Release(to);
    }
    // A move with no button held, as the pointer passes over the view.
    void Hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, Port()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Port(), &move);
    }
    std::optional<ImageRect> Selected() const { return frame->View()->SelectionInImage(); }
    QRect ShownRect() const { return frame->Document().Selections().front().display; }
    // Answers the next modal dialog: `fill` gets it before it is accepted.
    void AnswerDialog(std::function<void(QDialog&)> fill, bool accept = true) {
        QTimer::singleShot(0, [fill = std::move(fill), accept, this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                dialogMissing = true;
                return;
            }
            fill(*dialog);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }
    static QString Field(QDialog& dialog, const char* name) {
        auto* field = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        return field ? field->text() : QStringLiteral("<missing>");
    }
    static void Type(QDialog& dialog, const char* name, const QString& text) {
        if (auto* field = dialog.findChild<QLineEdit*>(QString::fromLatin1(name))) field->setText(text);
    }

    std::string path, other;
    int shown = 0;
    bool dialogMissing = false;
};

TEST_F(SelectionTest, RubberBandSelectsTheImagePixelsItCovers) {
    Show();
    const struct {
        QPoint from, to;
        std::optional<ImageRect> expected;
    } cases[] = {
        {{20, 10}, {80, 50}, ImageRect{20, 10, 80, 50}},
        {{80, 50}, {20, 10}, ImageRect{20, 10, 80, 50}},        // drawn towards the top-left
        {{150, 60}, {400, 300}, ImageRect{150, 60, 200, 100}},  // ending beyond the image
        {{30, 30}, {30, 30}, std::nullopt},                     // a click selects nothing
    };
    for (const auto& c : cases) {
        frame->RunCommand(Cmd::ClearSelection);  // a fresh start: a press on a selection would move it
        Drag(c.from, c.to);
        EXPECT_EQ(Selected(), c.expected) << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y();
        EXPECT_FALSE(frame->View()->DraggingSelection());
        // Selection's commands follow at once, for their keys too.
        EXPECT_EQ(frame->ActionFor(Cmd::Crop)->isEnabled(), c.expected.has_value());
    }
    Drag({20, 10}, {80, 50});
    Drag({120, 70}, {120, 70});  // a click beside it takes it away
    EXPECT_FALSE(frame->View()->HasSelection());
    EXPECT_FALSE(frame->ActionFor(Cmd::Crop)->isEnabled());
}

TEST_F(SelectionTest, TheOutlineAndHandlesArePaintedOverTheImage) {
    Show();
    Drag({20, 10}, {80, 50});
    const QImage shot = Port()->grab().toImage();
    const QRgb image = qRgb(40, 120, 200);
    auto isOutline = [&](int x, int y) {
        const QRgb p = shot.pixel(x, y);
        return p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255);
    };
    EXPECT_EQ(shot.pixel(50, 30), image);  // inside stays the image
    for (QPoint edge : {QPoint(20, 30), QPoint(79, 30), QPoint(50, 10), QPoint(50, 49)})
        EXPECT_TRUE(isOutline(edge.x(), edge.y())) << edge.x() << "," << edge.y();
    EXPECT_EQ(shot.pixel(21, 30), image);  // one pixel wide
    EXPECT_EQ(shot.pixel(82, 52), qRgb(0, 0, 0));  // the bottom-right handle, outside the rectangle
    EXPECT_EQ(shot.pixel(17, 7), qRgb(0, 0, 0));   // the top-left one
}

TEST_F(SelectionTest, MovingAtHalfSizeMovesTwiceAsFarInTheImage) {
    Show(200, 100, 0.5f);
    frame->View()->SetSelection(21, 21, 60, 40);  // image (20, 20, 60, 40), on screen (10, 10, 30, 20)
    ASSERT_EQ(ShownRect(), QRect(10, 10, 20, 10));
    Hover({20, 15});
    EXPECT_EQ(Port()->cursor().shape(), Qt::SizeAllCursor);
    Drag({20, 15}, {30, 15});
    EXPECT_EQ(Selected(), (ImageRect{40, 20, 80, 40}));
    EXPECT_EQ(ShownRect(), QRect(20, 10, 20, 10));
    Hover({150, 80});
    EXPECT_EQ(Port()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SelectionTest, DraggingAHandleResizesThatSide) {
    Show();
    frame->View()->SetSelection(11, 21, 80, 50);  // (20, 10, 80, 50)
    Hover({82, 52});
    EXPECT_EQ(Port()->cursor().shape(), Qt::SizeFDiagCursor);
    Drag({82, 52}, {102, 72});  // the bottom-right handle
    EXPECT_EQ(Selected(), (ImageRect{20, 10, 100, 70}));
    Hover({17, 39});
    EXPECT_EQ(Port()->cursor().shape(), Qt::SizeHorCursor);
    Drag({17, 39}, {7, 39});  // the left handle
    EXPECT_EQ(Selected(), (ImageRect{10, 10, 100, 70}));
    Drag({54, 7}, {54, 90});  // the top handle past the bottom edge: turned over
    EXPECT_EQ(Selected(), (ImageRect{10, 70, 100, 93}));
}

TEST_F(SelectionTest, EscEndsADragWhereItIsAndLeavesTheViewerOpen) {
    Show();
    ViewerState& state = TheViewerState();
    frame->View()->SetSelection(11, 21, 80, 50);
    Press({50, 30});
    MoveTo({60, 35});
    MoveTo({80, 40});
    Key(Qt::Key_Escape);
    EXPECT_FALSE(frame->View()->DraggingSelection());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(state.fullscreen);
    EXPECT_EQ(Selected(), (ImageRect{50, 20, 110, 60}));
    MoveTo({120, 80});  // the rest of the gesture changes nothing
    Release({120, 80});
    EXPECT_EQ(Selected(), (ImageRect{50, 20, 110, 60}));

    // The same for a rubber band and a handle.
    Press({10, 10});
    MoveTo({40, 30});
    Key(Qt::Key_Escape);
    Release({90, 90});
    EXPECT_EQ(Selected(), (ImageRect{10, 10, 40, 30}));
    Press({42, 32});  // bottom-right handle
    MoveTo({62, 42});
    Key(Qt::Key_Escape);
    Release({90, 90});
    EXPECT_EQ(Selected(), (ImageRect{10, 10, 60, 40}));
    EXPECT_TRUE(frame->isVisible());

    Key(Qt::Key_Escape);  // with no drag running Esc is the frame's again
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(SelectionTest, TheRightButtonEndsAMoveWhereItIs) {
    Show();
    frame->View()->SetSelection(11, 21, 80, 50);
    Press({50, 30});
    MoveTo({70, 30});
    Press({70, 30}, Qt::RightButton);
    EXPECT_FALSE(frame->View()->DraggingSelection());
    MoveTo({100, 60});
    Release({100, 60}, Qt::RightButton);
    Release({100, 60});
    EXPECT_EQ(Selected(), (ImageRect{40, 10, 100, 50}));
}

TEST_F(SelectionTest, ASelectionDraggedOffTheImageIsDropped) {
    Show();
    frame->View()->SetSelection(11, 21, 80, 50);
    Drag({50, 30}, {350, 30});
    EXPECT_FALSE(frame->View()->HasSelection());
    EXPECT_FALSE(frame->ActionFor(Cmd::Crop)->isEnabled());
}

TEST_F(SelectionTest, TheMouseDoesNotSelectWhereItShouldNot) {
    // With scroll bars the left button pans the image instead.
    Show(3000, 2000);
    ASSERT_GT(frame->View()->horizontalScrollBar()->maximum(), 0);
    Drag({300, 300}, {200, 250});
    EXPECT_FALSE(frame->View()->HasSelection());
    EXPECT_EQ(frame->View()->ScrollPosition(), QPoint(100, 50));
    // In fullscreen neither.
    Show();
    Key(Qt::Key_Return);
    ASSERT_TRUE(TheViewerState().fullscreen);
    Drag({500, 300}, {600, 400});
    EXPECT_FALSE(frame->View()->HasSelection());
    Key(Qt::Key_Escape);

    // Nor while an animation plays; once it is paused the mouse selects again.
    const std::string gif = dir.File("anim.gif");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-delay", "10", "-size", "40x30", "xc:red", "xc:lime", "-loop",
                                                    "0", gif}),
              0);
    UseList({gif});
    ViewerState& state = TheViewerState();
    state.zoom = state.lockedZoom = 1.0f;  // an animation keeps the zoom it finds
    frame->OpenFile(gif);
    ASSERT_TRUE(state.animationPresent);
    Drag({5, 5}, {20, 20});
    EXPECT_FALSE(frame->View()->HasSelection());
    state.animationPaused = 1;
    Drag({5, 5}, {20, 20});
    EXPECT_EQ(Selected(), (ImageRect{5, 5, 20, 20}));
    state.animationPaused = 0;
}

TEST_F(SelectionTest, SelectAllCoversTheImage) {
    Show(640, 480);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (ImageRect{0, 0, 640, 480}));
}

TEST_F(SelectionTest, CustomSelectionTakesTheTypedRectangle) {
    Show(640, 480);
    bool widthHadFocus = false;
    QString initial;
    AnswerDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Custom Selection"));
        initial = Field(dialog, "editTop") + "," + Field(dialog, "editLeft") + "," + Field(dialog, "editWidth") + "," +
                  Field(dialog, "editHeight");
        widthHadFocus = dialog.focusWidget() && dialog.focusWidget()->objectName() == QStringLiteral("editWidth");
        Type(dialog, "editTop", "10");
        Type(dialog, "editLeft", "20");
        Type(dialog, "editWidth", "100");
        Type(dialog, "editHeight", "50");
    });
    Key(Qt::Key_C, Qt::ShiftModifier);
    ASSERT_FALSE(dialogMissing);
    EXPECT_EQ(initial, QStringLiteral("1,1,640,480"));
    EXPECT_TRUE(widthHadFocus);
    EXPECT_EQ(Selected(), (ImageRect{19, 9, 119, 59}));

    // Sizes far beyond any image clamp to its edges; a text that is no number counts as 0.
    AnswerDialog([](QDialog& dialog) {
        Type(dialog, "editWidth", QString(30, QLatin1Char('9')));
        Type(dialog, "editHeight", "99999999999999999999");
        Type(dialog, "editTop", "many");
    });
    ASSERT_TRUE(frame->RunCommand(Cmd::CustomSelection));
    EXPECT_EQ(Selected(), (ImageRect{0, 0, 640, 480}));

    // Cancel changes nothing.
    AnswerDialog([](QDialog& dialog) { Type(dialog, "editWidth", "5"); }, false);
    ASSERT_TRUE(frame->RunCommand(Cmd::CustomSelection));
    EXPECT_EQ(Selected(), (ImageRect{0, 0, 640, 480}));
}

TEST_F(SelectionTest, CustomSelectionLeavesFullscreenFirst) {
    Show(640, 480);
    Key(Qt::Key_Return);
    ASSERT_TRUE(TheViewerState().fullscreen);
    bool fullscreenDuringDialog = true;
    AnswerDialog([&](QDialog&) { fullscreenDuringDialog = TheViewerState().fullscreen; });
    ASSERT_TRUE(frame->RunCommand(Cmd::CustomSelection));
    EXPECT_FALSE(fullscreenDuringDialog);
    EXPECT_FALSE(TheViewerState().fullscreen);
    EXPECT_EQ(Selected(), (ImageRect{0, 0, 640, 480}));
    // The view rectangle belongs to the zoom the window now shows.
    EXPECT_EQ(ShownRect(), DisplayRectOf({0, 0, 640, 480}, frame->View()->ViewScale()));
}

TEST_F(SelectionTest, AspectRatioCommandsReshapeFromTheTopLeft) {
    Show();
    const struct {
        Cmd id;
        long long top, left, right, bottom;  // the selection before, 1-based inclusive
        ImageRect expected;
    } cases[] = {
        {Cmd::Aspect16x9, 1, 1, 100, 60, {0, 0, 96, 54}},
        {Cmd::Aspect1x1, 1, 1, 10, 3, {0, 0, 3, 3}},
        {Cmd::Aspect4x3, 11, 21, 100, 70, {20, 10, 100, 70}},
        {Cmd::Aspect10x8, 1, 1, 200, 100, {0, 0, 120, 96}},
        {Cmd::Aspect15x10, 6, 6, 35, 25, {5, 5, 35, 25}},
    };
    for (const auto& c : cases) {
        frame->View()->SetSelection(c.top, c.left, c.right, c.bottom);
        ASSERT_TRUE(frame->RunCommand(c.id)) << c.id;
        EXPECT_EQ(Selected(), c.expected) << c.id;
    }
    frame->RunCommand(Cmd::ClearSelection);
    EXPECT_FALSE(frame->RunCommand(Cmd::Aspect16x9));  // disabled without a selection
}

TEST_F(SelectionTest, ShowSelectedColourReadsTheCentrePixel) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(200, 200, 200));
    picture.setPixelColor(1, 1, QColor(10, 20, 250));
    const std::string file = dir.File("dots.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(file), "PNG"));
    UseList({file});
    frame->OpenFile(file);
    Key(Qt::Key_Return);  // the dialog opens in the window, not in fullscreen
    frame->View()->SetSelection(1, 1, 3, 3);  // (0, 0, 3, 3)
    QString shown;
    bool colourHadFocus = false;
    bool fullscreenDuringDialog = true;
    AnswerDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Colour"));
        shown = Field(dialog, "editRed") + " " + Field(dialog, "editGreen") + " " + Field(dialog, "editBlue") + " " +
                Field(dialog, "editColour");
        colourHadFocus = dialog.focusWidget() && dialog.focusWidget()->objectName() == QStringLiteral("editColour");
        fullscreenDuringDialog = TheViewerState().fullscreen;
    });
    Key(Qt::Key_P, Qt::ShiftModifier);
    ASSERT_FALSE(dialogMissing);
    EXPECT_EQ(shown, QStringLiteral("10 20 250 #0A14FA"));
    EXPECT_TRUE(colourHadFocus);
    EXPECT_FALSE(fullscreenDuringDialog);
    EXPECT_EQ(Selected(), (ImageRect{0, 0, 3, 3}));  // nothing changed
}

TEST_F(SelectionTest, ZoomFitFullscreenNavigationAndUndoClearTheSelection) {
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"zoom in", [this] { Key(Qt::Key_Equal); }},
        {"zoom out", [this] { Key(Qt::Key_Minus); }},
        {"wheel", [this] {
             QWheelEvent wheel(QPointF(50, 50), Port()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(Port(), &wheel);
         }},
        {"fit to screen", [this] { frame->RunCommand(Cmd::FitScreen); }},
        {"fit to width", [this] { frame->RunCommand(Cmd::FitWidth); }},
        {"fit to height", [this] { frame->RunCommand(Cmd::FitHeight); }},
        {"original size", [this] {
             TheViewerState().zoom = 0.5f;
             frame->RunCommand(Cmd::OriginalSize);
         }},
        {"fullscreen", [this] { Key(Qt::Key_Return); }},
        {"next file", [this] { Key(Qt::Key_Space); }},
        {"undo", [this] { frame->RunCommand(Cmd::Undo); }},
        {"clear", [this] { frame->RunCommand(Cmd::ClearSelection); }},
    };
    for (const auto& c : cases) {
        Show();
        // An undo snapshot to go back to, then a selection on the result.
        frame->View()->ApplyEdit([](PixelImage& image) { return CropImage(image, ImageRect{0, 0, 150, 90}); });
        frame->View()->SetSelection(11, 21, 80, 50);
        ASSERT_TRUE(frame->View()->HasSelection()) << c.what;
        c.act();
        EXPECT_FALSE(frame->View()->HasSelection()) << c.what;
        if (TheViewerState().fullscreen) Key(Qt::Key_Escape);
    }
}

TEST_F(SelectionTest, AZoomChangeThatKeepsTheSelectionRederivesItsViewRectangle) {
    Show();
    frame->View()->SetSelection(11, 21, 80, 50);
    TheViewerState().zoom = 2.0f;
    frame->View()->ShowDocumentFile();  // a re-install at another zoom, as leaving fullscreen does
    EXPECT_EQ(Selected(), (ImageRect{20, 10, 80, 50}));
    EXPECT_EQ(ShownRect(), QRect(40, 20, 120, 80));
}

}  // namespace
}  // namespace brivel
