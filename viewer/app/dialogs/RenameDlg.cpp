/*
 * Turns the typed name into a target path and renames the file from inside accept(), while the
 * dialog is still open. Only a successful rename sets the flag and the new path, which the caller
 * reads after the dialog has closed.
 */
#include "RenameDlg.h"

#include "DialogButtons.h"
#include "FileOperations.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivel {
namespace {

// The longest name the field takes, as the fixed buffer behind it always did.
constexpr int kMaxNameLength = 519;

}  // namespace

CRenameDlg::CRenameDlg(std::string currentPath, std::function<void(const QString&)> error, QWidget* parent)
    : QDialog(parent), currentPath_(std::move(currentPath)), error_(std::move(error)) {
    setObjectName(QStringLiteral("renameDialog"));
    setWindowTitle(QStringLiteral("Rename File"));
    auto* layout = new QVBoxLayout(this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("newName"));
    name_->setMaxLength(kMaxNameLength);
    // Reads the member, as the parameter of nearly the same name has been moved from by now.
    name_->setText(QFile::decodeName(DecodeRenameName(FileNameOf(currentPath_)).c_str()));
    name_->setMinimumWidth(name_->fontMetrics().averageCharWidth() * 60);
    layout->addWidget(name_);

    layout->addWidget(OkCancelButtons(this));
}

void CRenameDlg::accept() {
    const auto target = RenameTarget(currentPath_, QFile::encodeName(name_->text()).toStdString());
    // Whole paths are compared, before any rename is tried; done_ stays false here.
    if (target && *target == currentPath_) {
        QDialog::accept();  // nothing to do
        return;
    }
    // A name that gives no target stops at the first test, so `*target` is read only when it
    // exists.
    if (!target || RenameWithoutReplacing(currentPath_, *target) != RenameResult::Renamed) {
        if (error_) error_(QStringLiteral("File could not be renamed"));
        return;
    }
    done_ = true;
    newPath_ = *target;
    QDialog::accept();
}

}  // namespace brivel
