/*
 * Asks for a selection as top, left, width and height, and returns the four texts unparsed. The
 * caller runs the dialog, reads Texts() after OK and turns them into numbers itself.
 */
#include "CustomSelectionDlg.h"

#include "DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace brivel {
namespace {

constexpr int kMaxTextLength = 30;

// addRow gives the field its parent and makes it the label's buddy, so the letter after & in the
// label moves the focus to it.
QLineEdit* NumberField(QFormLayout* form, const QString& label, const QString& name, int value) {
    auto* field = new QLineEdit(QString::number(value));
    field->setObjectName(name);
    field->setMaxLength(kMaxTextLength);
    form->addRow(label, field);
    return field;
}

}  // namespace

// The starting values describe the whole image: for 640 x 480 they are 1, 1, 640 and 480.
CCustomSelectionDlg::CCustomSelectionDlg(int imageWidth, int imageHeight, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CustomSelectionDlg"));
    setWindowTitle(QStringLiteral("Custom Selection"));
    auto* form = new QFormLayout(this);
    top_ = NumberField(form, QStringLiteral("&Top:"), QStringLiteral("editTop"), 1);
    left_ = NumberField(form, QStringLiteral("&Left:"), QStringLiteral("editLeft"), 1);
    width_ = NumberField(form, QStringLiteral("&Width:"), QStringLiteral("editWidth"), imageWidth);
    height_ = NumberField(form, QStringLiteral("&Height:"), QStringLiteral("editHeight"), imageHeight);
    QDialogButtonBox* buttons = OkCancelButtons(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    form->addRow(buttons);
    width_->setFocus();
    width_->selectAll();  // typing replaces the width
}

// The result is filled by position, so this order must match the member order of
// CustomSelectionTexts.
CustomSelectionTexts CCustomSelectionDlg::Texts() const {
    return {top_->text().toStdString(), left_->text().toStdString(), width_->text().toStdString(),
            height_->text().toStdString()};
}

}  // namespace brivel
