/*
 * Lets the user pick the command of one joystick button and stores its number in the viewer's key.
 * The constructor builds the window and fills the list; Load then selects the stored choice and
 * keeps the button number that OK and Remove act on, so it has to run before either. Both close
 * the window as accepted only once the store call has succeeded; after a failure it stays open for
 * another try.
 */
#include "ButtonEditor.h"

#include "CommandTable.h"
#include "CompanionSettings.h"
#include "EditorMessages.h"
#include "MiniWindowPlace.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace brivel {
namespace {

std::string ValueName(int n) { return "JoyButton" + std::to_string(n); }

}  // namespace

TFormJoystick::TFormJoystick(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormJoystick"));
    setWindowTitle(QStringLiteral("Joystick Button"));

    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("cbType"));
    // Each item carries its command number as data, so loading and saving go by that number and
    // not by the position in the list.
    for (const JoystickChoice& choice : JoystickChoices()) type_->addItem(QString::fromUtf8(choice.item), CommandNumber(choice.id));
    auto* label = new QLabel(QStringLiteral("Command:"), this);
    label->setBuddy(type_);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* remove = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("&Remove"), this);
    remove->setObjectName(QStringLiteral("btnRemove"));
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TFormJoystick::btnOkClick);
    connect(remove, &QPushButton::clicked, this, &TFormJoystick::btnRemoveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(label, type_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(332);
    // The size hint is complete only with the layouts in place; from here on only the width can
    // change.
    setFixedHeight(sizeHint().height());
    resize(std::max(332, sizeHint().width()), sizeHint().height());
    // OK and Remove record the place again through RememberMiniWindowPlace; Cancel goes straight
    // to reject and does not.
    PlaceMiniWindow(this);
}

void TFormJoystick::Load(int n) {
    button_ = n;
    const std::int32_t stored = ReadKeyInt(kViewerSettingsKey, ValueName(n).c_str(), 0);
    // A missing value reads as 0. A number that is no joystick choice selects the first item, as
    // does a findData miss (-1).
    const int index = FindJoystickChoice(CommandFromNumber(stored)) ? type_->findData(stored) : 0;
    type_->setCurrentIndex(index < 0 ? 0 : index);
    setWindowTitle(QStringLiteral("Joystick Button - %1").arg(n));
}

void TFormJoystick::btnOkClick() {
    const int index = type_->currentIndex();
    // No selection gives 0, which is handled like "Default": no write, and the window still closes
    // as accepted.
    const int id = index >= 0 ? type_->itemData(index).toInt() : 0;
    // "Default" writes nothing: the button keeps whatever it had.
    if (id != 0 && !WriteKeyInt(kViewerSettingsKey, ValueName(button_).c_str(), id)) {
        ShowWriteFailure(this);
        return;
    }
    RememberMiniWindowPlace(this);
    accept();
}

void TFormJoystick::btnRemoveClick() {
    if (!DeleteKeyValue(kViewerSettingsKey, ValueName(button_).c_str())) {
        ShowWriteFailure(this);
        return;
    }
    RememberMiniWindowPlace(this);
    accept();
}

}  // namespace brivel
