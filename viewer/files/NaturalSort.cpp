/*
 * Orders file names so that digit runs count by their value. CompareNatural walks both texts and,
 * at the first position where both have a digit, hands the rest to CompareNumberRuns, which calls
 * back once the runs match; a tie that remains there goes to ComparePlain.
 */
#include "NaturalSort.h"

namespace brivel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
signed char Upper(char c) { return static_cast<signed char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }
// Unsigned bytes put non-ASCII characters after ASCII here, the opposite of Upper.
unsigned char Lower(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

}  // namespace

int CompareNatural(const char* a, const char* b) {
    for (;;) {
        const signed char ca = Upper(*a);
        const signed char cb = Upper(*b);
        if (ca != cb) {
            if (IsDigit(*a) && IsDigit(*b)) return CompareNumberRuns(a, b);
            return ca - cb;
        }
        if (ca == 0) return 0;
        if (IsDigit(*a)) return CompareNumberRuns(a, b);
        ++a;
        ++b;
    }
}

int CompareNumberRuns(const char* a, const char* b) {
    const char* const runA = a;
    const char* const runB = b;
    int zerosA = 0, zerosB = 0;
    while (*a == '0') ++a, ++zerosA;
    while (*b == '0') ++b, ++zerosB;
    int lengthA = 0, lengthB = 0;
    while (IsDigit(a[lengthA])) ++lengthA;
    while (IsDigit(b[lengthB])) ++lengthB;
    // Without leading zeros the longer run is the larger number, so 10 beats 2 with no conversion
    // that could overflow on long runs.
    if (lengthA > lengthB) return 1;
    if (lengthA < lengthB) return -1;

    int result;
    for (;;) {
        if (*a == *b) {
            if (*a == '\0') {
                result = zerosA - zerosB;  // the same number: more leading zeros sorts later
                break;
            }
            if (!IsDigit(*a)) {
                result = CompareNatural(a, b);
                break;
            }
            ++a;
            ++b;
            continue;
        }
        // Both runs have the same length here, so the first differing digit decides: 25 against 27
        // gives -2.
        result = IsDigit(*a) && IsDigit(*b) ? *a - *b : CompareNatural(a, b);
        break;
    }
    return result != 0 ? result : ComparePlain(runA, runB);
}

int ComparePlain(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char ca = Lower(*a);
        const unsigned char cb = Lower(*b);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

}  // namespace brivel
