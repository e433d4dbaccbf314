/*
 * Checks WindowTitleFor row by row: an empty name gives the bare application title, while other
 * names keep what follows their last slash, extension included, and then add that title.
 */
#include "WindowTitle.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

TEST(WindowTitleTest, NamesWhatIsShown) {
    struct Case {
        const char* shown;
        const char* title;
    };
    const Case cases[] = {
        {"", "Brivel Viewer"},
        {"/home/ann/photos/beach 2.jpg", "beach 2.jpg - Brivel Viewer"},
        {"/a.b/noextension", "noextension - Brivel Viewer"},
        {"Clipboard12", "Clipboard12 - Brivel Viewer"},
        {"ClipboardWithTransparency3", "ClipboardWithTransparency3 - Brivel Viewer"},
        {"/photos/ünïcode.webp", "ünïcode.webp - Brivel Viewer"},
    };
    // The streamed name identifies a failing row.
    for (const Case& c : cases) EXPECT_EQ(WindowTitleFor(c.shown), c.title) << c.shown;
}

}  // namespace
}  // namespace brivel
