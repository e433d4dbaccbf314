// The 19 external commands: hand the shown file to a program, or copy or move it into a folder. The
// values are read afresh at every run (the settings editor may have changed them meanwhile).
#include "ExternalCommands.h"

#include "CommandGroups.h"
#include "CommandTable.h"
#include "MainFrame.h"
#include "ViewerState.h"

#include <QApplication>
#include <QFile>

namespace brivel {
namespace {

// Transfers the shown file into `folder` under a wait cursor, then reports the outcome once the
// cursor is back to normal.
void CopyOrMoveInto(CMainFrame& frame, const std::string& folder, TransferKind kind) {
    // A copy, not a reference, so the path stays the same even if the shown file changes while a
    // question is open.
    const std::string source = TheViewerState().currentPath;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so the question first takes the wait cursor off and then puts it
    // back. That leaves exactly one for the restore after the transfer, whether or not this was
    // called.
    const auto confirm = [&frame] {
        QApplication::restoreOverrideCursor();
        const bool yes = frame.Prompts().question(QStringLiteral("Replace existing file?"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return yes;
    };
    const TransferOutcome outcome = CopyMoveToFolder(source, folder, kind, confirm);
    QApplication::restoreOverrideCursor();
    const bool copy = kind == TransferKind::Copy;
    const QString failed =
        copy ? QStringLiteral("File could not be copied") : QStringLiteral("File could not be moved");
    // Success gets a confirmation through the frame, and most failures get an error prompt.
    switch (outcome) {
        case TransferOutcome::Done: {
            const QString where = QFile::decodeName(folder.c_str());
            frame.ConfirmFileTransfer(copy ? QStringLiteral("Copied to %1").arg(where)
                                           : QStringLiteral("Moved to %1").arg(where));
            break;
        }
        case TransferOutcome::FolderNotCreated:
            frame.Prompts().error(QStringLiteral("Could not create destination folder"));
            break;
        case TransferOutcome::SameFile:
            // The file is in that folder already: a move has nothing to do, a copy cannot be made.
            if (copy) frame.Prompts().error(failed);
            break;
        case TransferOutcome::Failed:
            frame.Prompts().error(failed);
            break;
        // The text continues the general failure message, so a move reads "File could not be
        // moved: it was copied, but the original could not be removed."
        case TransferOutcome::CopiedSourceKept:
            frame.Prompts().error(failed +
                                  QStringLiteral(": it was copied, but the original could not be removed. "
                                                 "Both files are kept."));
            break;
        // No message: the user has just answered the question and knows that nothing was replaced.
        case TransferOutcome::Declined:
            break;
    }
}

// `n` is the number of the command, 1 to 19 from the table below. The parsed kind decides whether
// `target` is used as a folder or as what PlanLaunch works on; a value that parses to None does
// nothing.
void RunExternalCommand(CMainFrame& frame, int n) {
    const ExternalCommand command = ParseExternalCommand(ReadExternalValue(n));
    switch (command.kind) {
        case ExternalKind::CopyTo:
            CopyOrMoveInto(frame, command.target, TransferKind::Copy);
            break;
        case ExternalKind::MoveTo:
            CopyOrMoveInto(frame, command.target, TransferKind::Move);
            break;
        // A program that cannot be started shows nothing, as it always has.
        case ExternalKind::Run:
            (void)Launch(PlanLaunch(command.target), TheViewerState().currentPath);
            break;
        case ExternalKind::None:
            break;
    }
}

// A CommandHandler is a plain function pointer and its `extra` is 0 from menus and keys, so the
// command number is fixed at compile time instead: Cmd::External7 runs RunExternal<7>, which reads
// external value 7.
template <int N>
void RunExternal(CMainFrame& frame, long long) {
    RunExternalCommand(frame, N);
}

// Id and template argument must carry the same number in each row; a mismatch would compile and
// run another command's value.
constexpr CommandBinding kBindings[] = {
    {Cmd::External1, RunExternal<1>},
    {Cmd::External2, RunExternal<2>},
    {Cmd::External3, RunExternal<3>},
    {Cmd::External4, RunExternal<4>},
    {Cmd::External5, RunExternal<5>},
    {Cmd::External6, RunExternal<6>},
    {Cmd::External7, RunExternal<7>},
    {Cmd::External8, RunExternal<8>},
    {Cmd::External9, RunExternal<9>},
    {Cmd::External10, RunExternal<10>},
    {Cmd::External11, RunExternal<11>},
    {Cmd::External12, RunExternal<12>},
    {Cmd::External13, RunExternal<13>},
    {Cmd::External14, RunExternal<14>},
    {Cmd::External15, RunExternal<15>},
    {Cmd::External16, RunExternal<16>},
    {Cmd::External17, RunExternal<17>},
    {Cmd::External18, RunExternal<18>},
    {Cmd::External19, RunExternal<19>},
};

}  // namespace

// The returned span only points at the table, which stays valid because kBindings has static
// storage.
CommandGroup ExternalCommands() {
    return kBindings;
}

}  // namespace brivel
