#include "EditHelpers.h"

#include "FileDialogRules.h"
#include "FileType.h"
#include "FormatFilters.h"
#include "ViewerState.h"

namespace brivel {

QStringList AskForImageFiles(CMainFrame& frame, bool multiple) {
    QStringList filters;
    for (const std::string& entry : QtFiltersFromPipeText(OpenFilter()))
        filters << QString::fromStdString(entry);
    // A pasted image has a name but no folder: the dialog then starts where it likes.
    const std::string& current = TheViewerState().currentPath;
    const std::string folder = current.find('/') == std::string::npos ? std::string() : FolderOfPath(current);
    return frame.Prompts().openFiles(filters, QString::fromStdString(folder), multiple);
}

}  // namespace brivel
