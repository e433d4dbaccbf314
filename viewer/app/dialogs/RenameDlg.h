#pragma once
// The "Rename File" dialog: one field with the file's name (decoded for reading), OK and Cancel. OK
// renames at once; a refused or failed rename is reported and the dialog stays open for another try.
#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QLineEdit;

namespace brivel {

class CRenameDlg : public QDialog {
public:
    // `error` shows a failure message (the frame's error prompt).
    CRenameDlg(std::string currentPath, std::function<void(const QString&)> error, QWidget* parent = nullptr);

    // Set once a rename succeeded; OK on an unchanged name closes the dialog without one.
    [[nodiscard]] bool Done() const { return done_; }
    [[nodiscard]] const std::string& NewPath() const { return newPath_; }

    void accept() override;

private:
    std::string currentPath_;
    std::function<void(const QString&)> error_;
    QLineEdit* name_ = nullptr;
    bool done_ = false;
    std::string newPath_;
};

}  // namespace brivel
