#pragma once
// Lists the supported image files of one folder.
#include <string>
#include <unordered_set>
#include <vector>

namespace brivel {

class CSrchDir {
public:
    // Replaces the extension set by the tokens of a pattern list such as "*.webp;*.jpg;*.lst": the list
    // is split at spaces, semicolons and asterisks and every token but ".lst" is kept, lower-cased.
    // List files are opened as lists, never shown as images, so the folder scan leaves them out.
    void SetExtensions(const std::string& patternList);

    // True when the file name's extension (from its last ".", lower-cased) is in the set.
    [[nodiscard]] bool Accepts(const char* name) const;

    // Sets the extensions, then lists the files of the folder (no sub-folders) in the order the file
    // system gives them, as folder + "/" + name. Returns the number found; a folder that cannot be read
    // gives 0. Hidden files are not excluded.
    int Search(const std::string& folder, const std::string& patternList);

    // The paths the last search found; they move to the caller.
    [[nodiscard]] std::vector<std::string> TakeFound() { return std::move(found_); }

private:
    std::unordered_set<std::string> extensions_;
    std::vector<std::string> found_;
};

}  // namespace brivel
