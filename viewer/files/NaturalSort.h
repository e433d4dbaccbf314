#pragma once
// The two orders of the file list.
//
// Natural order compares texts case-insensitively (folding to upper case) and digit runs by their
// numeric value: img2 before img10. Plain order compares byte by byte after folding to lower case.
// The difference in folding matters for the characters between the cases: "_" sorts after the letters
// in natural order and before them in plain order.
namespace brivel {

// Negative, zero or positive as `a` sorts before, with or after `b`. Characters compare as signed
// bytes, so bytes 0x80 to 0xFF (the start of every non-ASCII UTF-8 character) sort before ASCII.
[[nodiscard]] int CompareNatural(const char* a, const char* b);

// Compares the digit runs starting at `a` and `b` by value (shorter run without leading zeros first),
// then the rest of the texts naturally; on a full tie, more leading zeros sort later, and failing that
// the plain order of the texts from the start of the runs decides ("01.png" before "1.png").
[[nodiscard]] int CompareNumberRuns(const char* a, const char* b);

// Byte by byte after folding A-Z to lower case.
[[nodiscard]] int ComparePlain(const char* a, const char* b);

}  // namespace brivel
