#pragma once
// "External Command - n": the title of external command n and what it does (run a program with the
// shown file, or copy or move the file into a folder).
#include "ExternalCommandText.h"

#include <QDialog>
#include <QFileIconProvider>

class QComboBox;
class QLineEdit;

namespace brivel {

// Marks executable files in the program dialog, which lists all files: Linux programs have no
// extension to filter by.
class ExecutableIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

class TFormExternal : public QDialog {
    Q_OBJECT
public:
    explicit TFormExternal(QWidget* parent = nullptr);

    // Prepares the window for command n (1 .. 19) before it is shown.
    void Load(int n);

private:
    void btnOkClick();
    void btnRemoveClick();
    void btnValueClick();
    // True when the text fits what the viewer reads; otherwise tells the user and focuses `field`.
    bool FitsViewer(const std::string& text, QLineEdit* field, const QString& what);

    int command_ = 0;
    QLineEdit* title_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* value_ = nullptr;
    ExecutableIconProvider icons_;
};

}  // namespace brivel
