/*
 * Splits one packed colour into read-only fields when the dialog is built. Nothing is kept in
 * members, since no value is read back; OK and Cancel differ only in the dialog's result code.
 */
#include "SelectColourDlg.h"

#include "ColourText.h"
#include "DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace brivel {
namespace {

// The field is made without a parent; adding the row to a form already installed on the dialog
// gives it one, and ties the label's shortcut letter to it.
QLineEdit* ValueField(QFormLayout* form, const QString& label, const QString& name, const QString& text) {
    auto* field = new QLineEdit(text);
    field->setObjectName(name);
    field->setReadOnly(true);
    form->addRow(label, field);
    return field;
}

}  // namespace

CSelectColourDlg::CSelectColourDlg(std::uint32_t colour, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectColourDlg"));
    setWindowTitle(QStringLiteral("Select Colour"));
    auto* form = new QFormLayout(this);
    // Each shift brings one byte down and the mask drops the rest: 0x336699 shows 51, 102 and 153.
    ValueField(form, QStringLiteral("&Red:"), QStringLiteral("editRed"), QString::number((colour >> 16) & 0xFF));
    ValueField(form, QStringLiteral("&Green:"), QStringLiteral("editGreen"), QString::number((colour >> 8) & 0xFF));
    ValueField(form, QStringLiteral("&Blue:"), QStringLiteral("editBlue"), QString::number(colour & 0xFF));
    QLineEdit* text = ValueField(form, QStringLiteral("&Colour:"), QStringLiteral("editColour"),
                                 QString::fromStdString(FormatColourText(colour)));
    QDialogButtonBox* buttons = OkCancelButtons(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    form->addRow(buttons);
    text->setFocus();
    text->selectAll();
}

}  // namespace brivel
