#include "MainFrame.h"

namespace brivel {

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Brivel Viewer"));
    setAcceptDrops(true);
}

}  // namespace brivel
