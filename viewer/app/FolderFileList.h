#pragma once
// The frame's file list over the viewer's one folder list.
#include "ImageFileList.h"

#include <memory>

namespace brivel {

class CDirManager;

class FolderFileList : public ImageFileList {
public:
    // Connects the global list to the viewer state (current path, path before a paste, sort order).
    FolderFileList();
    std::string First() override;
    std::string Last() override;
    std::string Next(bool& wrapped) override;
    std::string Previous(bool& wrapped) override;
    std::string NextRandom() override;
    std::string PreviousRandom() override;
    void SetCurrentFile(const std::string& path) override;
    void MarkForRescan() override;
    void RescanIfMarked() override;
    void LoadList(const std::string& listPath) override;
    void ReplaceCurrentEntry(const std::string& path) override;
    [[nodiscard]] int Count() const override;
    [[nodiscard]] int CurrentIndex() const override;
    [[nodiscard]] bool SpansSeveralFolders() const override;
    [[nodiscard]] std::string Peek(Step step) const override;

private:
    CDirManager& list_;
};

}  // namespace brivel
