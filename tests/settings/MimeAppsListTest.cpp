// mimeapps.list edits change the chosen keys and nothing else.
#include "MimeAppsList.h"

#include <gtest/gtest.h>

namespace brivel {
namespace {

// Runs whole mimeapps.list texts through SetDefaultApplications and TypesWithDefault and compares
// the complete results. The two functions are the two directions of one job: the first puts an
// entry at the front of the defaults for some types, the second lists the types whose defaults
// name that entry. Both tests are tables with one loop at the end, and the rows share no state, so
// a new rule needs only a new row.
TEST(MimeAppsListTest, OnlyTheChosenKeysChange) {
    // Both texts are complete files, so a line that is dropped, reordered or reformatted by
    // mistake fails the row even if the chosen key is right.
    struct Case {
        const char* name;
        std::string before;
        // May be empty, as in the last row: with nothing to set, the text has to come back as it
        // was, without a defaults group being added.
        std::vector<std::string> types;
        std::string after;
    };
    // In the row where ours moves to the front, "a.desktop; brivel.desktop ;b.desktop" loses the
    // padded entry from the middle, gains it at the start and ends with a semicolon:
    // "brivel.desktop;a.desktop;b.desktop;".
    const Case cases[] = {
        {"no file yet", "", {"image/png", "image/jpeg"},
         "[Default Applications]\nimage/png=brivel.desktop;\nimage/jpeg=brivel.desktop;\n"},
        {"previous default kept after ours, foreign lines untouched",
         "# mine\n[Added Associations]\nimage/png=gimp.desktop;\n\n[Default Applications]\n"
         "image/png=eog.desktop\ntext/plain=gedit.desktop;\n\n[Removed Associations]\nimage/gif=x.desktop;\n",
         {"image/png", "image/gif"},
         "# mine\n[Added Associations]\nimage/png=gimp.desktop;\n\n[Default Applications]\n"
         "image/png=brivel.desktop;eog.desktop;\ntext/plain=gedit.desktop;\nimage/gif=brivel.desktop;\n\n"
         "[Removed Associations]\nimage/gif=x.desktop;\n"},
        {"registering twice changes nothing more",
         "[Default Applications]\nimage/png=brivel.desktop;eog.desktop;\n", {"image/png"},
         "[Default Applications]\nimage/png=brivel.desktop;eog.desktop;\n"},
        {"ours moves to the front", "[Default Applications]\nimage/png=a.desktop; brivel.desktop ;b.desktop\n",
         {"image/png"}, "[Default Applications]\nimage/png=brivel.desktop;a.desktop;b.desktop;\n"},
        {"spacing around the key kept", "[Default Applications]\n  image/png = a.desktop;\n", {"image/png"},
         "[Default Applications]\n  image/png =brivel.desktop;a.desktop;\n"},
        {"windows line ends and no final line end", "[Default Applications]\r\nimage/png=a.desktop;",
         {"image/png", "image/webp"},
         "[Default Applications]\r\nimage/png=brivel.desktop;a.desktop;\r\nimage/webp=brivel.desktop;\r\n"},
        {"group missing", "[Added Associations]\nimage/png=a.desktop;", {"image/png"},
         "[Added Associations]\nimage/png=a.desktop;\n\n[Default Applications]\nimage/png=brivel.desktop;\n"},
        {"comments and a commented-out key are not keys",
         "[Default Applications]\n#image/png=old.desktop;\nimage/gif=g.desktop;\n# trailing note\n",
         {"image/png"},
         "[Default Applications]\n#image/png=old.desktop;\nimage/gif=g.desktop;\nimage/png=brivel.desktop;\n"
         "# trailing note\n"},
        {"a type asked for twice gets one line", "", {"image/jpeg", "image/jpeg"},
         "[Default Applications]\nimage/jpeg=brivel.desktop;\n"},
        {"second defaults group: keys there change, new ones go to the first",
         "[Default Applications]\na/b=x.desktop;\n[Other]\nk=v\n[Default Applications]\nimage/png=p.desktop;\n",
         {"image/png", "image/gif"},
         "[Default Applications]\na/b=x.desktop;\nimage/gif=brivel.desktop;\n[Other]\nk=v\n"
         "[Default Applications]\nimage/png=brivel.desktop;p.desktop;\n"},
        {"same key in another group untouched", "[Added Associations]\nimage/png=a.desktop;\n", {},
         "[Added Associations]\nimage/png=a.desktop;\n"},
    };
    // The comparison is byte for byte, so "\r\n" against "\n" counts as a difference. EXPECT lets
    // the remaining rows run after a failure, and the row name tells which one broke.
    for (const Case& c : cases) EXPECT_EQ(SetDefaultApplications(c.before, c.types, "brivel.desktop"), c.after) << c.name;
}

// What was registered earlier is read back from the defaults that name the entry, wherever it stands.
TEST(MimeAppsListTest, TypesWithDefaultFindsTheEntryInTheDefaultsGroupsOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> types;
    };
    // In the last row image/webp stands in both defaults groups, once with spaces around it. It is
    // returned once, at the place of its first appearance, so the answer is image/webp and then
    // image/png.
    const Case cases[] = {
        {"empty", "", {}},
        {"first, later and alone",
         "[Default Applications]\nimage/png=brivel.desktop;eog.desktop;\nimage/gif=eog.desktop; "
         "brivel.desktop \n"
         "image/bmp=eog.desktop;\nimage/qoi=brivel.desktop\n",
         {"image/png", "image/gif", "image/qoi"}},
        {"other groups, comments and look-alike names ignored",
         "[Added Associations]\nimage/png=brivel.desktop;\n[Default "
         "Applications]\n#image/gif=brivel.desktop;\n"
         "image/jpeg=my-brivel.desktop;brivel.desktop.old;\n",
         {}},
        {"two defaults groups, windows line ends, a type named twice",
         "[Default Applications]\r\n image/webp = brivel.desktop;\r\n[Other]\r\nk=v\r\n[Default "
         "Applications]\r\n"
         "image/webp=brivel.desktop;\r\nimage/png=brivel.desktop;",
         {"image/webp", "image/png"}},
    };
    // Comparing vectors checks the order of the types as well as which ones are found.
    for (const Case& c : cases) EXPECT_EQ(TypesWithDefault(c.text, "brivel.desktop"), c.types) << c.name;
}

}  // namespace
}  // namespace brivel
