#pragma once
// The file list as the frame's navigation sees it: the folder (or image list) of the shown file, in
// natural order with a shuffled order for the random walk. The frame calls only this interface.
#include <memory>
#include <string>

namespace brivel {

class ImageFileList {
public:
    // The steps whose target can be looked up ahead.
    enum class Step { Next, Previous, NextRandom, PreviousRandom };

    virtual ~ImageFileList() = default;
    // Each step returns the path to open, or an empty text when there is none.
    virtual std::string First() = 0;
    virtual std::string Last() = 0;
    virtual std::string Next(bool& wrapped) = 0;
    virtual std::string Previous(bool& wrapped) = 0;
    virtual std::string NextRandom() = 0;
    virtual std::string PreviousRandom() = 0;
    // Moves the position to a path being shown (reading its folder first when marked for a rescan).
    virtual void SetCurrentFile(const std::string& path) = 0;
    // The folder is read again at the next step.
    virtual void MarkForRescan() = 0;
    // Reads the folder now if it is marked, so that Count and CurrentIndex describe the shown file
    // before the first step.
    virtual void RescanIfMarked() {}
    // Replaces the list by the entries of an image list file.
    virtual void LoadList(const std::string& listPath) = 0;
    // After a rename: the current entry names the new path, in its old place (no new sort).
    virtual void ReplaceCurrentEntry(const std::string& path) = 0;
    [[nodiscard]] virtual int Count() const = 0;
    [[nodiscard]] virtual int CurrentIndex() const = 0;  // 0-based
    [[nodiscard]] virtual bool SpansSeveralFolders() const = 0;
    // The path the step would open now, without moving; empty when there is none or it is not known
    // before the folder is read again (a list that waits for its rescan).
    [[nodiscard]] virtual std::string Peek(Step step) const {
        (void)step;
        return {};
    }
};

}  // namespace brivel
