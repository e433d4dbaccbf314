#include "NaturalSort.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace brivel {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

struct OrderCase {
    const char* a;
    const char* b;
    int natural;  // sign of CompareNatural(a, b)
    int plain;    // sign of ComparePlain(a, b)
};

TEST(NaturalSortTest, TableOfOrders) {
    const OrderCase cases[] = {
        {"img2.png", "img10.png", -1, 1},
        {"img01.png", "img1.png", -1, -1},  // the rest ties; "01.png" before "1.png" by character codes
        {"a007", "a7", 1, -1},              // the same number at the end: more leading zeros later
        {"a1", "A01", -1, 1},
        {"x01y", "x1y", -1, -1},
        {"P1.jpg", "p9.jpg", -1, -1},
        {"p9.jpg", "p10.jpg", -1, 1},
        {"abc", "ABC", 0, 0},
        {"a_b", "aB", 1, -1},                // "_" after the letters in natural order, before them in plain
        {"\xC3\xA9.jpg", "a.jpg", -1, 1},    // signed bytes in natural order; plain compares unsigned
        {"file", "file1", -1, -1},
        {"1.jpg", "1a.jpg", -1, -1},
        {"a1b2", "a1b10", -1, 1},
        {"a10", "a9x", 1, -1},
        {"a12b", "a12B", 0, 0},              // numbers tie, the rest ties ignoring case
        {"", "", 0, 0},
        {"", "a", -1, -1},
        {"0", "00", -1, -1},
        {"9", "10", -1, 1},
        {"x99999999999999999999", "x100000000000000000000", -1, 1},  // longer run is larger, no overflow
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(Sign(CompareNatural(c.a, c.b)), c.natural) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(CompareNatural(c.b, c.a)), -c.natural) << c.b << " vs " << c.a;
        EXPECT_EQ(Sign(ComparePlain(c.a, c.b)), c.plain) << c.a << " vs " << c.b;
    }
}

TEST(NaturalSortTest, NumberRunsCompareFromTheirStart) {
    EXPECT_LT(CompareNumberRuns("2x", "10x"), 0);
    EXPECT_GT(CompareNumberRuns("12", "11"), 0);
    EXPECT_GT(CompareNumberRuns("007", "7"), 0);
}

TEST(NaturalSortTest, AgreesWithSortVersionOnPlainNames) {
    // Lower-case names with digit runs without leading zeros: here `sort -V` and the natural order
    // follow the same rules, so GNU sort serves as the oracle.
    std::vector<std::string> names = {"img10.jpg", "img2.jpg", "img1.jpg", "b3c20.png", "b3c3.png",
                                      "a100.gif",  "a20.gif",  "a3.gif",   "b12c1.png", "z.png",
                                      "img21.jpg", "b3c100.png", "c.png"};
    test::TempDir dir;
    std::string text;
    for (const auto& n : names) text += n + "\n";
    test::WriteFile(dir.File("names"), text);
    std::string output;
    ASSERT_EQ(test::RunProgram("/usr/bin/sort", {"-V", dir.File("names")}, &output, {"LC_ALL=C"}), 0);
    std::vector<std::string> expected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) expected.push_back(line);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareNatural(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace brivel
