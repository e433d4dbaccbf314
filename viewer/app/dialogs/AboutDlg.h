#pragma once
// The About box: the program's icon, name and version (the one of the build), and a button that
// opens the README that ships with Brivel. The dialog is "AboutDlg"; tests find its parts by object
// name: "version" (the label with the version) and "readmeButton".
#include <QDialog>
#include <QUrl>

#include <functional>
#include <string>

namespace brivel {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // `readmePath` is the README to open (ReadmePath of the program folder); when it is empty the
    // button is disabled, so it never leads nowhere. `open` shows the file (the desktop's handler for
    // file URLs by default).
    explicit CAboutDlg(const std::string& readmePath, std::function<void(const QUrl&)> open = {},
                       QWidget* parent = nullptr);
};

}  // namespace brivel
