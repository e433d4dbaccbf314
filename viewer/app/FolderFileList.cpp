/*
 * Adapts the viewer's one global folder list to the ImageFileList interface that the frame
 * navigates with. Steps and lookups go to the list, and a missing result becomes an empty string,
 * which stands for no file to open. Positions are shifted from the list's count to the interface's
 * 0-based one.
 */
#include "FolderFileList.h"

#include "DirManager.h"
#include "ViewerState.h"

namespace brivel {

FolderFileList::FolderFileList() : list_(TheDirManager()) {
    // The two paths are read from the viewer state at the moment the list asks, but the sort order
    // is copied once here, so numericSortEnabled must be set before this object is built.
    list_.currentPath = [] { return TheViewerState().currentPath; };
    list_.pathBeforePaste = [] { return TheViewerState().pathBeforePaste; };
    list_.numericSort = TheViewerState().numericSortEnabled;
}

std::string FolderFileList::First() { return list_.First().value_or(std::string()); }
std::string FolderFileList::Last() { return list_.Last().value_or(std::string()); }
std::string FolderFileList::Next(bool& wrapped) { return list_.Next(&wrapped).value_or(std::string()); }
std::string FolderFileList::Previous(bool& wrapped) { return list_.Previous(&wrapped).value_or(std::string()); }
std::string FolderFileList::NextRandom() { return list_.NextRandom().value_or(std::string()); }
std::string FolderFileList::PreviousRandom() { return list_.PreviousRandom().value_or(std::string()); }
void FolderFileList::SetCurrentFile(const std::string& path) { list_.SetCurrentFile(path); }
void FolderFileList::MarkForRescan() { list_.MarkForRescan(); }
void FolderFileList::RescanIfMarked() {
    list_.RescanIfNeeded();
}
void FolderFileList::LoadList(const std::string& listPath) { list_.LoadList(listPath); }
void FolderFileList::ReplaceCurrentEntry(const std::string& path) { list_.ReplaceCurrentPath(path); }
int FolderFileList::Count() const { return list_.Count(); }
// The list's position 1 becomes 0 here, and its 0 becomes -1.
int FolderFileList::CurrentIndex() const { return list_.CurrentIndex() - 1; }
bool FolderFileList::SpansSeveralFolders() const { return list_.SpansSeveralFolders(); }

std::string FolderFileList::Peek(Step step) const {
    switch (step) {
        // The first argument is the direction, the second selects the shuffled order.
        case Step::Next:
            return list_.Peek(1, false).value_or(std::string());
        case Step::Previous:
            return list_.Peek(-1, false).value_or(std::string());
        case Step::NextRandom:
            return list_.Peek(1, true).value_or(std::string());
        case Step::PreviousRandom:
            return list_.Peek(-1, true).value_or(std::string());
    }
    return {};
}

}  // namespace brivel
