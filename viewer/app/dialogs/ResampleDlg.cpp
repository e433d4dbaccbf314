/*
 * Keeps two size boxes in step and hands the fields on as one ResampleChoices. An edit in either
 * box runs its handler, which works out the other side from the ratio fixed at construction and
 * writes it under the following_ guard. Choices() gathers the fields as text and ticks, and
 * accept() stores that same snapshot before closing; Cancel goes through reject() and stores
 * nothing.
 */
#include "ResampleDlg.h"

#include "DialogButtons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivel {
namespace {

// The size boxes hold up to 30 characters.
constexpr int kSizeTextLength = 30;

QLineEdit* SizeBox(const QString& name, const std::string& text, QWidget* parent) {
    auto* box = new QLineEdit(QString::fromStdString(text), parent);
    box->setObjectName(name);
    box->setMaxLength(kSizeTextLength);
    return box;
}

QCheckBox* CheckBox(const QString& name, const QString& label, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

}  // namespace

// aspect_ is taken from the image once and not from the boxes, so rounding in one edit is not
// carried into the next.
CResampleDlg::CResampleDlg(int width, int height, bool drawing, QWidget* parent)
    : QDialog(parent), aspect_(ResampleAspectRatio(width, height)) {
    setObjectName(QStringLiteral("CResampleDlg"));
    setWindowTitle(QStringLiteral("Resample Image"));
    const ResampleChoices start = InitialResampleChoices(width, height);

    width_ = SizeBox(QStringLiteral("width"), start.widthText, this);
    height_ = SizeBox(QStringLiteral("height"), start.heightText, this);
    keepAspect_ = CheckBox(QStringLiteral("keepAspectRatio"), QStringLiteral("Keep aspect ratio"),
                           start.keepAspect, this);
    sharpen_ = CheckBox(QStringLiteral("sharpen"), QStringLiteral("Sharpen image after resampling"),
                        start.sharpen, this);
    useResize_ = CheckBox(QStringLiteral("useResize"), QStringLiteral("Use resize instead of resample"),
                          start.useResize, this);
    // A drawing is rendered again at the new size: neither filter applies to it.
    sharpen_->setEnabled(!drawing);
    // Disabled boxes keep their ticks, so for a drawing Choices() still returns the starting
    // values of both.
    useResize_->setEnabled(!drawing);

    auto* sizes = new QFormLayout;
    sizes->addRow(QStringLiteral("Width:"), width_);
    sizes->addRow(QStringLiteral("Height:"), height_);
    QDialogButtonBox* buttons = OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sizes);
    layout->addWidget(keepAspect_);
    layout->addWidget(sharpen_);
    layout->addWidget(useResize_);
    layout->addWidget(buttons);
    setLayout(layout);

    // Connected after the boxes have their starting texts, so filling them triggers no
    // recalculation. The aspect box has no handler: ticking it changes neither size until the next
    // edit.
    connect(width_, &QLineEdit::textChanged, this, &CResampleDlg::WidthChanged);
    connect(height_, &QLineEdit::textChanged, this, &CResampleDlg::HeightChanged);
    width_->setFocus();
    width_->selectAll();
}

// A result of 0 or less leaves the height as it was, for instance while the typed text gives no
// usable size.
void CResampleDlg::WidthChanged(const QString& text) {
    if (following_ || !keepAspect_->isChecked()) return;
    const int height = HeightForTypedWidth(text.toStdString(), aspect_);
    if (height <= 0) return;
    // setText emits textChanged before it returns, so HeightChanged runs inside this call and
    // leaves at once. Without the flag it would compute a width from the rounded height and could
    // overwrite what is being typed.
    following_ = true;
    height_->setText(QString::number(height));
    following_ = false;
}

void CResampleDlg::HeightChanged(const QString& text) {
    if (following_ || !keepAspect_->isChecked()) return;
    const int width = WidthForTypedHeight(text.toStdString(), aspect_);
    if (width <= 0) return;
    following_ = true;
    width_->setText(QString::number(width));
    following_ = false;
}

ResampleChoices CResampleDlg::Choices() const {
    ResampleChoices choices;
    choices.widthText = width_->text().toStdString();
    choices.heightText = height_->text().toStdString();
    choices.keepAspect = keepAspect_->isChecked();
    choices.sharpen = sharpen_->isChecked();
    choices.useResize = useResize_->isChecked();
    return choices;
}

// The texts are not checked here: OK closes the dialog whatever the size boxes hold, and the
// caller has to judge them.
void CResampleDlg::accept() {
    StoreResampleChoices(Choices());
    QDialog::accept();
}

}  // namespace brivel
