/*
 * Edits one external command, which the viewer's key holds as two values under the same number:
 * the type and value packed into one text, and the title. Load unpacks the stored text into the
 * fields and keeps the number, so it has to run before OK or Remove, which act on that pair. OK
 * checks the fields, packs them with StoredText and writes both values. The browse button only
 * fills the value field, so what it picks reaches the store through OK alone.
 */
#include "CommandEditor.h"

#include "CompanionSettings.h"
#include "EditorMessages.h"
#include "FolderPicker.h"
#include "MiniWindowPlace.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace brivel {
namespace {

std::string CommandName(int n) { return "External" + std::to_string(n); }
std::string TitleName(int n) { return "ExternalTitle" + std::to_string(n); }

// The buddy is what makes the mnemonic work: Alt+T on "&Title:" moves the focus to the title
// field.
QLabel* BoldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setBuddy(buddy);
    return label;
}

// Folders usually carry the execute bit as well, so the test for a regular file keeps them from
// being marked as programs.
bool IsProgram(const QFileInfo& info) { return info.isFile() && info.isExecutable(); }

}  // namespace

// Programs get the theme's executable icon, or the style's command link icon where the theme has
// none; everything else keeps Qt's own icon.
QIcon ExecutableIconProvider::icon(const QFileInfo& info) const {
    if (IsProgram(info))
        return QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                QApplication::style()->standardIcon(QStyle::SP_CommandLink));
    return QFileIconProvider::icon(info);
}

// Uses the same test as icon(), so the type text and the picture in the file dialog agree.
QString ExecutableIconProvider::type(const QFileInfo& info) const {
    return IsProgram(info) ? QStringLiteral("Program") : QFileIconProvider::type(info);
}

TFormExternal::TFormExternal(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormExternal"));
    setWindowTitle(QStringLiteral("External Command"));

    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("txtTitle"));
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("cbType"));
    // The list index is cast to and from CommandType in Load and in the click handlers, so the
    // items must stay in the order of the enum's numbers.
    type_->addItems({QStringLiteral("Run"), QStringLiteral("Copy To"), QStringLiteral("Move To")});
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("txtValue"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnValue"));
    browse->setToolTip(QStringLiteral("Choose the program, or the folder to copy or move to"));
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* remove = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("&Remove"), this);
    remove->setObjectName(QStringLiteral("btnRemove"));
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TFormExternal::btnOkClick);
    connect(remove, &QPushButton::clicked, this, &TFormExternal::btnRemoveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &TFormExternal::btnValueClick);

    auto* fields = new QGridLayout;
    fields->addWidget(BoldLabel(QStringLiteral("&Title:"), title_, this), 0, 0);
    // The title spans columns 1 to 3, above the value's label, field and browse button.
    fields->addWidget(title_, 0, 1, 1, 3);
    fields->addWidget(type_, 1, 0);
    fields->addWidget(BoldLabel(QStringLiteral("&Value:"), value_, this), 1, 1);
    fields->addWidget(value_, 1, 2);
    fields->addWidget(browse, 1, 3);
    // Spare width goes to the value field, and to the title field that spans the same column.
    fields->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // 462 by 155 is the least starting size; a larger font raises the size hint and with it the
    // window.
    resize(std::max(462, sizeHint().width()), std::max(155, sizeHint().height()));
    PlaceMiniWindow(this);
}

void TFormExternal::Load(int n) {
    command_ = n;
    // Read whole: a value cut short here would be written back cut by OK.
    const ExternalCommand command = ParseExternalCommand(ReadKeyText(kViewerSettingsKey, CommandName(n).c_str(), ""));
    type_->setCurrentIndex(static_cast<int>(command.type));
    value_->setText(QString::fromStdString(command.value));
    title_->setText(QString::fromStdString(ReadKeyText(kViewerSettingsKey, TitleName(n).c_str(), "")));
    setWindowTitle(QStringLiteral("External Command - %1").arg(n));
    title_->setFocus();
}

// The capacity counts UTF-8 bytes and the terminator: with 512, a text of 511 bytes passes and one
// of 512 is refused. A letter such as "é" takes two bytes, so fewer characters may fit. A longer
// text would read as missing in the viewer, so it is stopped here with the focus on the field to
// shorten.
bool TFormExternal::FitsViewer(const std::string& text, QLineEdit* field, const QString& what) {
    if (text.size() + 1 <= kCommandTextCapacity) return true;
    field->setFocus();
    ShowInputProblem(this, QStringLiteral("The %1 is longer than the %2 bytes the viewer can read")
                               .arg(what)
                               .arg(kCommandTextCapacity - 1));
    return false;
}

void TFormExternal::btnOkClick() {
    // An empty title is refused because the button's caption takes it to mean that no command is
    // stored.
    if (title_->text().isEmpty()) {
        title_->setFocus();
        ShowInputProblem(this, QStringLiteral("Missing a title"));
        return;
    }
    if (value_->text().isEmpty()) {
        value_->setFocus();
        ShowInputProblem(this, QStringLiteral("Missing a value"));
        return;
    }
    const std::string title = title_->text().toStdString();
    // The length check below measures this packed text and not the value field alone, since this
    // is what gets stored.
    const std::string stored =
        StoredText({static_cast<CommandType>(type_->currentIndex()), value_->text().toStdString()});
    // Both lengths are checked before the first write, so a text that is too long leaves the
    // stored pair untouched. Only the first problem is reported.
    if (!FitsViewer(title, title_, QStringLiteral("title")) || !FitsViewer(stored, value_, QStringLiteral("command")))
        return;
    // The command goes first: a failed write skips the title, so the caption does not turn bold
    // for a command that was not stored.
    if (!WriteKeyText(kViewerSettingsKey, CommandName(command_).c_str(), stored) ||
        !WriteKeyText(kViewerSettingsKey, TitleName(command_).c_str(), title)) {
        ShowWriteFailure(this);
        return;
    }
    RememberMiniWindowPlace(this);
    accept();
}

void TFormExternal::btnRemoveClick() {
    // If the command cannot be deleted, the title is kept as well, and the button still shows what
    // it runs.
    if (!DeleteKeyValue(kViewerSettingsKey, CommandName(command_).c_str()) ||
        !DeleteKeyValue(kViewerSettingsKey, TitleName(command_).c_str())) {
        ShowWriteFailure(this);
        return;
    }
    RememberMiniWindowPlace(this);
    accept();
}

void TFormExternal::btnValueClick() {
    // Copy To and Move To take a folder, Run takes a file. An empty result from the folder picker
    // leaves the field as it was.
    if (static_cast<CommandType>(type_->currentIndex()) != CommandType::Run) {
        const QString folder = PickFolder(this, kViewerSettingsKey);
        if (!folder.isEmpty()) value_->setText(folder);
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    // Qt's own dialog, so that programs can be marked among all files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not take ownership of the provider, which therefore has to outlive it.
    dialog.setIconProvider(&icons_);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("All Files (*)")});
    // The whole field is tested as one path. A command line with arguments, such as "/usr/bin/tool
    // -x", normally names no existing file, so the dialog then opens with nothing selected.
    const QFileInfo current(value_->text());
    if (!value_->text().isEmpty() && current.exists()) dialog.selectFile(current.absoluteFilePath());
    // The chosen path replaces the entire field, including any arguments typed after the old
    // program.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        value_->setText(dialog.selectedFiles().front());
}

}  // namespace brivel
