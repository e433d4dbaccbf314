// The window with files that break their decoder: each shows the placeholder like any unreadable
// file, the window stays up, and the next file of the folder shows.
#include "FrameFixture.h"
#include "SettingsStore.h"

#include <fstream>

namespace brivel {
namespace {

constexpr int kWaitMs = 20000;

class HostileFileWindowTest : public MainFrameTest {};

TEST_F(HostileFileWindowTest, TheWindowOutlivesADecoderThatDiesAndShowsTheNextFile) {
    ASSERT_TRUE(WriteRegistryText(SettingsRoot::CurrentUser, kViewerSettingsKey, "PluginsPath",
                                  (test::ProgramFolder() + "/../tests/hostile_plugins").c_str()));
    // A decoder that aborts, one that starts a shell, one that reads a file it was not given.
    const std::string marker = dir.File("marker");
    std::ofstream(dir.File("a.hab")) << "none\n";
    std::ofstream(dir.File("b.hexe")) << marker << "\n";
    std::ofstream(dir.File("c.hsec")) << "/etc/passwd\n";
    const std::string good = WriteImage(dir, "d.png", 12, 10);
    UseList({dir.File("a.hab"), dir.File("b.hexe"), dir.File("c.hsec"), good});
    frame->OpenDocument(dir.File("a.hab"));
    EXPECT_FALSE(frame->View()->HasPixels());
    for (const char* name : {"b.hexe", "c.hsec"}) {
        Key(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return TheViewerState().currentPath == dir.File(name); }, kWaitMs));
        EXPECT_FALSE(frame->View()->HasPixels()) << name;
    }
    Key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->View()->HasPixels(); }, kWaitMs));
    EXPECT_EQ(TheViewerState().currentPath, good);
    EXPECT_EQ(frame->View()->DisplaySize(), QSize(12, 10));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace brivel
