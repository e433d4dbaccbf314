// The editing commands that ask the user first, driven through their dialogs' widgets in the real
// frame: Resample Image, Add Borders, the joins and Load From Image with their file prompts and messages.
#include "ColourText.h"
#include "EditFixture.h"
#include "Filters.h"
#include "ImageServices.h"
#include "ResampleCommand.h"
#include "SettingsSchema.h"
#include "Transparency.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace brivel {
namespace {

// Looks a widget up by its Qt object name, searching nested children as well. A missing name is
// recorded as a non-fatal failure and the null is still returned, so the names passed here must
// match those the dialogs set.
template <typename T = QLineEdit>
T* Field(QDialog* dialog, const char* name) {
    T* field = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(field, nullptr) << name;
    return field;
}

std::string Text(QDialog* dialog, const char* name) {
    return Field(dialog, name)->text().toStdString();
}

// Qt's click() emits the button's signal before it returns and does nothing on a disabled button,
// so the dialog has already reacted when this returns.
void Click(QDialog* dialog, const char* button) {
    Field<QPushButton>(dialog, button)->click();
}

class EditDialogsTest : public EditFrameTest {
protected:
    // The first callable opens the dialog as a user would, by Ctrl+R; the second gets the open
    // dialog. An answer has to end by clicking ok or cancel, so that the command can finish before
    // the test reads the result.
    void OpenResample(const std::function<void(QDialog*)>& answer) {
        WithDialog([this] { Key(Qt::Key_R, Qt::ControlModifier); }, answer);
    }
    // Goes by command id instead of a key, and also expects the frame to accept the command.
    void OpenBorders(const std::function<void(QDialog*)>& answer) {
        WithDialog([this] { EXPECT_TRUE(frame->RunCommand(Cmd::AddBorders)); }, answer);
    }
};

TEST_F(EditDialogsTest, ResampleSizesFollowEachOtherAndOkResamplesAndSharpens) {
    Show(MakePicture("wide.png", 100, 50));
    const Snapshot original = Shown();
    OpenResample([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Resample Image");
        EXPECT_EQ(Text(dialog, "width"), "100");
        EXPECT_EQ(Text(dialog, "height"), "50");
        EXPECT_EQ(dialog->focusWidget(), Field(dialog, "width"));
        for (const char* box : {"keepAspectRatio", "sharpen", "useResize"})
            EXPECT_TRUE(Field<QCheckBox>(dialog, box)->isEnabled()) << box;
        EXPECT_TRUE(Field<QCheckBox>(dialog, "keepAspectRatio")->isChecked());
        EXPECT_TRUE(Field<QCheckBox>(dialog, "sharpen")->isChecked());
        EXPECT_FALSE(Field<QCheckBox>(dialog, "useResize")->isChecked());

        QLineEdit* width = Field(dialog, "width");
        // Selecting the old text makes the typed characters replace "100" instead of extending it.
        // The picture is 100x50, so 51 wide gives 51 * 50 / 100 = 25.5 for the height.
        width->selectAll();
        QTest::keyClicks(width, "51");
        EXPECT_EQ(Text(dialog, "height"), "26");  // 25.5 rounded up
        // The ratio works in the other direction too: 10 * 100 / 50 = 20. setText() emits
        // textChanged but not textEdited, so the dialog has to follow changes made by code as well
        // as typing.
        Field(dialog, "height")->setText(QStringLiteral("10"));
        EXPECT_EQ(Text(dialog, "width"), "20");
        Field(dialog, "height")->setText(QStringLiteral("x"));  // no number: the width stays
        EXPECT_EQ(Text(dialog, "width"), "20");
        Field(dialog, "height")->setText(QStringLiteral("10"));
        Click(dialog, "ok");
    });
    // PixelImage takes a writable pointer, hence the cast on the const snapshot. The edit has to
    // leave that snapshot alone, because it is compared again after the undo.
    const Snapshot expected =
        Expected(PixelImage{const_cast<Pixel*>(original.pixels.data()), 100, 50}, [](PixelImage& image) {
            // The request's fields are width, height, useResize and sharpen, in that order: here
            // the filtered resample, then sharpening.
            return ResampleCommand(image, {20, 10, false, true});
        });
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(DisplayShowsPixels());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), original);
}

TEST_F(EditDialogsTest, ResampleBoxesAreStoredAndNearestResizeRunsUnsharpened) {
    Show(MakePicture("wide.png", 100, 50));
    const Snapshot original = Shown();
    OpenResample([](QDialog* dialog) {
        // The ratio is released before the width is set. While it is kept, a width of 7 would pull
        // the height to 3.5 rounded, and the 50 expected below would be lost.
        Field<QCheckBox>(dialog, "keepAspectRatio")->setChecked(false);
        Field(dialog, "width")->setText(QStringLiteral("7"));
        EXPECT_EQ(Text(dialog, "height"), "50");  // no longer following
        Field<QCheckBox>(dialog, "sharpen")->setChecked(false);
        Field<QCheckBox>(dialog, "useResize")->setChecked(true);
        Click(dialog, "ok");
    });
    EXPECT_EQ(Shown(), Expected(PixelImage{const_cast<Pixel*>(original.pixels.data()), 100, 50},
                                [](PixelImage& image) {
                                    return ResampleCommand(image, {7, 50, true, false});
                                }));
    EXPECT_EQ(ReadIntSetting("KeepAspectRatio"), 0);
    EXPECT_EQ(ReadIntSetting("SharpenAfterResample"), 0);
    EXPECT_EQ(ReadIntSetting("UseResize"), 1);

    // The second dialog opens on the 7x50 result, so its width box shows the current image while
    // its check boxes show what the first OK stored. Both kinds of change are then made and
    // cancelled, to see that neither the pixels nor the settings take them.
    const Snapshot resized = Shown();
    OpenResample([](QDialog* dialog) {
        EXPECT_EQ(Text(dialog, "width"), "7");
        EXPECT_FALSE(Field<QCheckBox>(dialog, "keepAspectRatio")->isChecked());
        EXPECT_FALSE(Field<QCheckBox>(dialog, "sharpen")->isChecked());
        EXPECT_TRUE(Field<QCheckBox>(dialog, "useResize")->isChecked());
        Field<QCheckBox>(dialog, "useResize")->setChecked(false);
        Field(dialog, "width")->setText(QStringLiteral("300"));
        Click(dialog, "cancel");
    });
    EXPECT_EQ(Shown(), resized);  // Cancel changes nothing, the settings neither
    EXPECT_EQ(ReadIntSetting("UseResize"), 1);
}

TEST_F(EditDialogsTest, ResampleBeyondTheLimitLeavesTheImageWithoutAMessage) {
    Show(MakePicture("small.png", 10, 5));
    const Snapshot original = Shown();
    OpenResample([](QDialog* dialog) {
        // With the ratio kept, 70000 would also change the height; unticked, only the width is out
        // of range and the request is 70000x5.
        Field<QCheckBox>(dialog, "keepAspectRatio")->setChecked(false);
        Field(dialog, "width")->setText(QStringLiteral("70000"));
        Click(dialog, "ok");
    });
    EXPECT_EQ(Shown(), original);
    EXPECT_FALSE(frame->View()->HasUndoSnapshot());
    EXPECT_TRUE(errors.empty());
    // The ratio box is not unticked again: this relies on the first OK having stored it, although
    // the resample itself was refused. At 10:5 a kept ratio would ask for 35000 rows.
    OpenResample([](QDialog* dialog) {  // the nearest resize has no such limit
        Field(dialog, "width")->setText(QStringLiteral("70000"));
        Field<QCheckBox>(dialog, "useResize")->setChecked(true);
        Click(dialog, "ok");
    });
    EXPECT_EQ(Shown().width, 70000);
}

TEST_F(EditDialogsTest, ResampleLeavesFullscreenFirst) {
    Show(MakePicture("small.png", 10, 5));
    Key(Qt::Key_Return);
    ASSERT_TRUE(TheViewerState().fullscreen);
    OpenResample([](QDialog* dialog) {
        // Checked while the dialog is open, since a check after it closes could not tell whether
        // fullscreen ended before or after it was shown. Cancelling does not bring fullscreen
        // back.
        EXPECT_FALSE(TheViewerState().fullscreen);
        Click(dialog, "cancel");
    });
    EXPECT_FALSE(TheViewerState().fullscreen);
}

TEST_F(EditDialogsTest, ADrawingIsRenderedAgainAtTheNewSizeAndNeverSharpened) {
    const std::string path = dir.File("shapes.svg");
    test::WriteFile(path,
                    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                    "<rect x='2' y='2' width='16' height='16' fill='#c03020'/>"
                    "<circle cx='30' cy='10' r='7' fill='#2040c0'/></svg>");
    Show(path);
    ViewerState& state = TheViewerState();
    ASSERT_EQ(state.vectorSource, 1);
    const Snapshot original = Shown();
    OpenResample([](QDialog* dialog) {
        // Sharpening stays ticked from the settings but cannot be changed.
        EXPECT_TRUE(Field<QCheckBox>(dialog, "sharpen")->isChecked());
        EXPECT_FALSE(Field<QCheckBox>(dialog, "sharpen")->isEnabled());
        EXPECT_FALSE(Field<QCheckBox>(dialog, "useResize")->isEnabled());
        Field(dialog, "width")->setText(QStringLiteral("120"));
        // The drawing is 40x20, so 120 wide gives 120 * 20 / 40 = 60. The ratio box still works
        // for a drawing, unlike the two below it.
        EXPECT_EQ(Text(dialog, "height"), "60");
        Click(dialog, "ok");
    });
    // The reference is rendered from the file at the target size, not enlarged from the 40x20
    // pixels. This test owns the buffer, so both snapshots are taken before FreeImage releases it.
    PixelImage rendered = TheImageServices().renderVector(path, 120, 60);
    ASSERT_FALSE(rendered.IsNull());
    const Snapshot expected = SnapshotOf(rendered);
    const Snapshot sharpened = Expected(rendered, [](PixelImage& image) { return SharpenMore(image); });
    FreeImage(rendered);
    // Guards the comparison below: if sharpening left this drawing unchanged, a match could not
    // show that it was skipped.
    ASSERT_NE(expected, sharpened);
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(state.vectorSource, 0);  // edited: scaled like any image from now on
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), original);
}

TEST_F(EditDialogsTest, AddBordersAroundTheImageInTheTypedColour) {
    Show(MakePicture("square.png", 20, 20));
    const Snapshot original = Shown();
    const std::string topLeft = FormatColourText(ColourOf(original.pixels[0]));
    OpenBorders([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Add Borders");
        for (const char* side : {"top", "left", "right", "bottom"})
            EXPECT_EQ(Text(dialog, side), "0") << side;
        EXPECT_EQ(Text(dialog, "colour"), topLeft);
        EXPECT_EQ(dialog->focusWidget(), Field(dialog, "top"));
        Field(dialog, "top")->setText(QStringLiteral("10"));
        Field(dialog, "right")->setText(QStringLiteral("-4"));  // counts as 0
        Field(dialog, "colour")->setText(QStringLiteral("#FFFFFF"));
        Click(dialog, "ok");
    });
    const Snapshot bordered = Shown();
    // Only the top border counts: the width stays 20 + 0 + 0 and the height becomes 20 + 10 + 0 =
    // 30.
    ASSERT_EQ(bordered.width, 20);
    ASSERT_EQ(bordered.height, 30);
    // The first 10 rows of 20 pixels are the border. They carry alpha 0, as the typed colour gives
    // no alpha.
    for (int i = 0; i < 20 * 10; ++i)
        ASSERT_EQ(bordered.pixels[static_cast<std::size_t>(i)], 0x00FFFFFFu) << i;
    // The old pixels follow after 10 * 20 = 200 border pixels. Comparing them as one run works
    // only because no side border changes the row length.
    EXPECT_TRUE(std::equal(original.pixels.begin(), original.pixels.end(), bordered.pixels.begin() + 200));
    EXPECT_TRUE(DisplayShowsPixels());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), original);

    // Reloading drops the undo left by the first round, so the check for no snapshot below speaks
    // for the all-zero request alone.
    ASSERT_TRUE(frame->RunCommand(Cmd::Refresh));
    Key(Qt::Key_Return);
    OpenBorders([](QDialog* dialog) {
        EXPECT_FALSE(TheViewerState().fullscreen);  // left before the dialog shows
        Click(dialog, "ok");                        // all four 0: nothing changes
    });
    EXPECT_EQ(Shown(), original);
    EXPECT_FALSE(frame->View()->HasUndoSnapshot());
    OpenBorders([](QDialog* dialog) {
        Field(dialog, "left")->setText(QStringLiteral("3"));
        Click(dialog, "cancel");
    });
    EXPECT_EQ(Shown(), original);
}

TEST_F(EditDialogsTest, JoinsMatchImageMagickOnEverySide) {
    const std::string current = MakePicture("current.png", 6, 4, 1);
    const std::string other = MakePicture("other.png", 6, 4, 2);
    struct Case {
        Cmd id;
        std::vector<std::string> imageMagick;
    };
    // Each list is in ImageMagick's reading order, top to bottom or left to right, so the joined
    // file comes first for Above and Left and second for Right and Below.
    const Case cases[] = {
        {Cmd::JoinAbove, {other, current, "-append"}},
        {Cmd::JoinRight, {current, other, "+append"}},
        {Cmd::JoinLeft, {other, current, "+append"}},
        {Cmd::JoinBelow, {current, other, "-append"}},
    };
    Show(current);
    // Set once for the whole loop: the same file answers the prompt of all four joins.
    openChoices = {other};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts each case from the 6x4 file again; otherwise the joins would pile up on one
        // another.
        ASSERT_TRUE(frame->RunCommand(Cmd::Refresh));
        ASSERT_TRUE(frame->RunCommand(c.id));
        // The first entry is passed as the source picture and the rest as arguments. For JoinAbove
        // that is other as the source, then current and -append.
        std::vector<std::string> arguments(c.imageMagick.begin() + 1, c.imageMagick.end());
        EXPECT_EQ(Shown(), ImageMagickResult(c.imageMagick.front(), arguments));
        EXPECT_TRUE(DisplayShowsPixels());
        EXPECT_TRUE(askedMultiple);
        EXPECT_EQ(askedFolder, dir.path().string());
        ASSERT_FALSE(askedFilters.isEmpty());
    }
}

TEST_F(EditDialogsTest, JoiningSeveralFilesUndoesTheLastOnlyAndStopsAtTheFirstUnreadable) {
    const std::string current = MakePicture("current.png", 6, 4, 1);
    const std::string second = MakePicture("second.png", 3, 4, 2);
    const std::string third = MakePicture("third.png", 2, 4, 3);
    const std::string broken = dir.File("broken.png");
    test::WriteFile(broken, "not a picture");
    Show(current);
    Key(Qt::Key_Return);
    // The heights are all 4, so the joins only add width: 6 + 3 + 2 = 11. Each file is a separate
    // edit with its own undo, so one Ctrl+Z leaves 6 + 3 = 9.
    openChoices = {second, third};
    ASSERT_TRUE(frame->RunCommand(Cmd::JoinRight));
    EXPECT_FALSE(fullscreenWhenAsked);
    EXPECT_EQ(Shown(), ImageMagickResult(current, {second, third, "+append"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), ImageMagickResult(current, {second, "+append"}));

    ASSERT_TRUE(frame->RunCommand(Cmd::Refresh));
    // The unreadable file sits in the middle to show both halves of the rule: second stays joined,
    // and third is not tried.
    openChoices = {second, broken, third};
    ASSERT_TRUE(frame->RunCommand(Cmd::JoinRight));
    EXPECT_EQ(errors, std::vector<std::string>{"Could not load image"});
    EXPECT_EQ(Shown(), ImageMagickResult(current, {second, "+append"}));

    const Snapshot before = Shown();
    openChoices.clear();  // cancelled
    ASSERT_TRUE(frame->RunCommand(Cmd::JoinBelow));
    EXPECT_EQ(Shown(), before);
    // The one message is still the earlier one from the broken file; cancelling adds none.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(EditDialogsTest, LoadFromImageTakesAlphaFromASameSizeMaskAndRefusesOthers) {
    const std::string current = MakePicture("current.png", 6, 4, 1);
    const std::string mask = dir.File("mask.png");
    const std::string smaller = dir.File("smaller.png");
    const std::string broken = dir.File("broken.png");
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "6x4", "xc:#808080", "PNG24:" + mask}), 0);
    ASSERT_EQ(test::RunProgram("/usr/bin/convert", {"-size", "5x4", "xc:#808080", "PNG24:" + smaller}), 0);
    test::WriteFile(broken, "not a picture");
    Show(current);
    const Snapshot original = Shown();

    Key(Qt::Key_Return);
    ASSERT_TRUE(frame->RunCommand(Cmd::LoadTransparency));  // cancelled: nothing but leaving fullscreen
    EXPECT_FALSE(fullscreenWhenAsked);
    EXPECT_FALSE(TheViewerState().fullscreen);
    EXPECT_FALSE(askedMultiple);
    EXPECT_EQ(askedFolder, dir.path().string());
    EXPECT_EQ(Shown(), original);

    openChoices = {mask};
    // Taken just before the command, because Qt gives an image a new cache key when its contents
    // are replaced or changed. An equal key afterwards means the display image was left as it was.
    const qint64 displayKey = frame->View()->DisplayImage().cacheKey();
    ASSERT_TRUE(frame->RunCommand(Cmd::LoadTransparency));
    Snapshot expected = original;
    // The mask is a uniform #808080, so its grey level 0x80 becomes the alpha of each pixel while
    // the low 24 colour bits stay.
    for (Pixel& p : expected.pixels) p = (p & 0xFFFFFFu) | 0x80000000u;
    EXPECT_EQ(Shown(), expected);
    // Only alpha changed: the display is not rebuilt.
    EXPECT_EQ(frame->View()->DisplayImage().cacheKey(), displayKey);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), original);

    struct Refusal {
        std::string path;
        const char* message;
    };
    for (const Refusal& r :
         {Refusal{smaller, "Image dimensions do not match"}, Refusal{broken, "Could not load image"}}) {
        // Messages accumulate in errors, so it is emptied for each case to compare against exactly
        // one.
        errors.clear();
        openChoices = {r.path};
        ASSERT_TRUE(frame->RunCommand(Cmd::LoadTransparency));
        EXPECT_EQ(errors, std::vector<std::string>{r.message});
        EXPECT_EQ(Shown(), original);
    }
}

}  // namespace
}  // namespace brivel
