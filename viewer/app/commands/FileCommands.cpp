// Rename, Copy File, Move File and Delete File on the shown file. The rules that keep every file safe
// live in the file operations; these handlers ask the questions and give the messages.
#include "CommandGroups.h"
#include "CommandTable.h"
#include "FileOperations.h"
#include "MainFrame.h"
#include "PastedImage.h"
#include "RenameDlg.h"
#include "SettingsSchema.h"
#include "ViewerState.h"

#include <QApplication>
#include <QFile>

namespace brivel {
namespace {

QString Q(const std::string& text) {
    return QFile::decodeName(text.c_str());
}

// A file of the disk is shown (not a pasted image, not nothing).
bool ShowsAFile(const std::string& path) {
    return !path.empty() && !IsPastedImagePath(path);
}

// Leaves fullscreen for a dialog and returns to it afterwards, as Enter does both times.
class FullscreenPause {
public:
    explicit FullscreenPause(CMainFrame& frame) : frame_(frame), was_(TheViewerState().fullscreen) {
        if (was_) frame_.ToggleFullscreen();
    }
    ~FullscreenPause() {
        if (was_ && !TheViewerState().fullscreen) frame_.ToggleFullscreen();
    }
    FullscreenPause(const FullscreenPause&) = delete;
    FullscreenPause& operator=(const FullscreenPause&) = delete;

private:
    CMainFrame& frame_;
    bool was_;
};

void Rename(CMainFrame& frame, long long) {
    const std::string current = TheViewerState().currentPath;
    if (!ShowsAFile(current)) return;
    FullscreenPause pause(frame);
    CRenameDlg dialog(current, frame.Prompts().error, &frame);
    dialog.exec();
    if (!dialog.Done()) return;
    frame.OpenFile(dialog.NewPath());
    if (ImageFileList* list = frame.FileList(); list && list->Count() > 0)
        list->ReplaceCurrentEntry(dialog.NewPath());
}

void Transfer(CMainFrame& frame, TransferKind kind) {
    const std::string source = TheViewerState().currentPath;
    if (!ShowsAFile(source)) return;
    frame.LeaveFullscreen();  // and stays windowed
    const bool copy = kind == TransferKind::Copy;
    const auto slash = source.rfind('/');
    const QString folder = slash == std::string::npos ? QString() : Q(source.substr(0, slash + 1));
    const QString chosen = frame.Prompts().destination(
        copy ? QStringLiteral("Copy File") : QStringLiteral("Move File"), folder, Q(FileNameOf(source)));
    if (chosen.isEmpty()) return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto confirm = [&frame] {
        QApplication::restoreOverrideCursor();
        const bool yes = frame.Prompts().question(QStringLiteral("Overwrite existing file?"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return yes;
    };
    const TransferOutcome outcome =
        TransferFile(source, QFile::encodeName(chosen).toStdString(), kind, confirm);
    QApplication::restoreOverrideCursor();
    switch (outcome) {
        case TransferOutcome::SameFile:
            // Moving a file onto itself has nothing to do; copying it onto itself cannot be done.
            if (copy) frame.Prompts().error(QStringLiteral("Could not copy file"));
            break;
        case TransferOutcome::Failed:
        case TransferOutcome::FolderNotCreated:
            frame.Prompts().error(copy ? QStringLiteral("Could not copy file")
                                       : QStringLiteral("Could not move file"));
            break;
        case TransferOutcome::CopiedSourceKept:
            frame.Prompts().error(
                QStringLiteral("Could not move file: it was copied, but the original could not be "
                               "removed. Both files are kept."));
            break;
        case TransferOutcome::Done:
        case TransferOutcome::Declined:
            break;
    }
}

void CopyFile(CMainFrame& frame, long long) {
    Transfer(frame, TransferKind::Copy);
}
void MoveFile(CMainFrame& frame, long long) {
    Transfer(frame, TransferKind::Move);
}

void Delete(CMainFrame& frame, long long) {
    const std::string path = TheViewerState().currentPath;
    if (!ShowsAFile(path)) return;
    const QString name = Q(FileNameOf(path));
    // Read at each delete, and once: the file goes where the question said it would.
    const bool useTrash = ReadFlagSetting("UseRecycleBin");
    const QString question = useTrash
                                 ? QStringLiteral("Are you sure you want to delete '%1' to the recycle bin?")
                                 : QStringLiteral("Are you sure you want to delete '%1'?");
    FullscreenPause pause(frame);
    if (!frame.Prompts().question(question.arg(name))) return;
    const QString failed = QStringLiteral("File could not be deleted: %1").arg(name);
    switch (DeleteFileOrRecycle(path, useTrash)) {
        case DeleteResult::Failed:
            frame.Prompts().error(failed);
            break;
        case DeleteResult::TrashRefused:
            frame.Prompts().error(
                failed + QStringLiteral("\nNo recycle bin can take it here, so it was left in place."));
            break;
        case DeleteResult::Deleted:
        case DeleteResult::Trashed:
            break;
    }
}

constexpr CommandBinding kBindings[] = {
    {Cmd::RenameFile, Rename},
    {Cmd::CopyFile, CopyFile},
    {Cmd::MoveFile, MoveFile},
    {Cmd::DeleteFile, Delete},
};

}  // namespace

CommandGroup FileCommands() {
    return kBindings;
}

}  // namespace brivel
