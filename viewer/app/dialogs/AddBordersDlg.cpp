/*
 * Shows five text boxes filled from the starting choices and hands their contents back as text.
 * The constructor builds the boxes and the form; the caller runs the dialog and then reads
 * Choices(). Nothing is parsed or checked here, so numbers and the colour reach the caller just as
 * typed.
 */
#include "AddBordersDlg.h"

#include "DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivel {
namespace {

// Each box is read up to 30 characters.
constexpr int kTextLength = 30;

// The length limit also applies to the starting text: QLineEdit cuts what is already in the box
// down to 30 characters.
QLineEdit* Box(const QString& name, const std::string& text, QWidget* parent) {
    auto* box = new QLineEdit(QString::fromStdString(text), parent);
    box->setObjectName(name);
    box->setMaxLength(kTextLength);
    return box;
}

}  // namespace

CAddBordersDlg::CAddBordersDlg(const BorderChoices& start, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CAddBordersDlg"));
    setWindowTitle(QStringLiteral("Add Borders"));
    top_ = Box(QStringLiteral("top"), start.top, this);
    left_ = Box(QStringLiteral("left"), start.left, this);
    right_ = Box(QStringLiteral("right"), start.right, this);
    bottom_ = Box(QStringLiteral("bottom"), start.bottom, this);
    colour_ = Box(QStringLiteral("colour"), start.colour, this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Top:"), top_);
    fields->addRow(QStringLiteral("Left:"), left_);
    fields->addRow(QStringLiteral("Right:"), right_);
    fields->addRow(QStringLiteral("Bottom:"), bottom_);
    fields->addRow(QStringLiteral("Colour:"), colour_);
    QDialogButtonBox* buttons = OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setLayout(layout);
    // With the top width focused and selected, the first key typed replaces it.
    top_->setFocus();
    top_->selectAll();
}

// Reads the boxes at the time of the call, so it must run while the dialog object still exists;
// after exec() has returned is fine, as the boxes are only hidden.
BorderChoices CAddBordersDlg::Choices() const {
    BorderChoices choices;
    choices.top = top_->text().toStdString();
    choices.left = left_->text().toStdString();
    choices.right = right_->text().toStdString();
    choices.bottom = bottom_->text().toStdString();
    choices.colour = colour_->text().toStdString();
    return choices;
}

}  // namespace brivel
