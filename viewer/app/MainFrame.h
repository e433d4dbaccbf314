#pragma once
// The viewer's main window.
#include <QMainWindow>

namespace brivel {

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
};

}  // namespace brivel
