/*
 * Builds a fixed-size dialog of six captioned edits, two to a row, and hands their texts out
 * unparsed. The constructor creates and places the controls, and Fields() gathers what they hold
 * into the struct that CropBoxFromFields takes. Nothing is checked here, so OK accepts whatever
 * text was typed.
 */
#include "CropForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivel::convert {
namespace {

// A field takes two grid columns, label then edit: column 1 puts its label in grid column 2 and
// its edit in 3. Neither widget has a parent yet; adding the grid to the dialog's layout gives
// them one.
QLineEdit* AddField(QGridLayout* grid, int row, int column, const char* name, const char* caption) {
    auto* edit = new QLineEdit(QStringLiteral("0"));
    edit->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(QString::fromLatin1(caption));
    label->setBuddy(edit);
    grid->addWidget(label, row, column * 2);
    grid->addWidget(edit, row, column * 2 + 1);
    return edit;
}

}  // namespace

TfrmCrop::TfrmCrop(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmCrop"));
    setWindowTitle(QStringLiteral("Crop"));
    setFixedSize(399, 219);

    auto* grid = new QGridLayout;
    txtX1_ = AddField(grid, 0, 0, "txtX1", "X1:");
    txtY1_ = AddField(grid, 0, 1, "txtY1", "Y1:");
    txtX2_ = AddField(grid, 1, 0, "txtX2", "X2:");
    txtY2_ = AddField(grid, 1, 1, "txtY2", "Y2:");
    txtWidth_ = AddField(grid, 2, 0, "txtWidth", "Width:");
    txtHeight_ = AddField(grid, 2, 1, "txtHeight", "Height:");

    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* clear = new QPushButton(QStringLiteral("&Clear"));
    clear->setObjectName(QStringLiteral("btnClear"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(clear, &QPushButton::clicked, this, &TfrmCrop::btnClearClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(clear);
    // Constructed on the dialog, this layout makes it the parent of the controls in both nested
    // layouts, so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
}

CropFields TfrmCrop::Fields() const {
    CropFields fields;
    fields.x1 = txtX1_->text().toStdString();
    fields.y1 = txtY1_->text().toStdString();
    fields.x2 = txtX2_->text().toStdString();
    fields.y2 = txtY2_->text().toStdString();
    fields.width = txtWidth_->text().toStdString();
    fields.height = txtHeight_->text().toStdString();
    return fields;
}

void TfrmCrop::btnClearClick() {
    for (QLineEdit* edit : {txtX1_, txtY1_, txtX2_, txtY2_, txtWidth_, txtHeight_}) edit->setText(QStringLiteral("0"));
}

}  // namespace brivel::convert
