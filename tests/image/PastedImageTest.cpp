// Which document names stand for a pasted image, and which are files.
#include "PastedImage.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(PastedImageTest, NamesAndFiles) {
    const struct {
        const char* path;
        PastedKind kind;
    } cases[] = {
        {"Clipboard8", PastedKind::Plain},
        {"Clipboard", PastedKind::Plain},
        {"ClipboardWithTransparency3", PastedKind::WithTransparency},
        {"ClipboardNotes.png", PastedKind::None},    // a "." makes it a file name
        {"/home/me/Clipboard12", PastedKind::None},  // an opened path is absolute: a real file
        {"./Clipboard12", PastedKind::None},
        {"clipboard8", PastedKind::None},            // the made-up names have this exact spelling
        {"Screenshot", PastedKind::None},
        {"", PastedKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(PastedImageKind(c.path), c.kind) << c.path;
}

TEST(PastedImageTest, NamesRoundTrip) {
    EXPECT_EQ(PastedImageName(PastedKind::Plain, 8), "Clipboard8");
    EXPECT_EQ(PastedImageName(PastedKind::WithTransparency, 4294967295u), "ClipboardWithTransparency4294967295");
    EXPECT_EQ(PastedImageName(PastedKind::None, 1), "");
    EXPECT_EQ(PastedImageKind(PastedImageName(PastedKind::WithTransparency, 1)), PastedKind::WithTransparency);
}

}  // namespace
}  // namespace brivel
