/*
 * Builds the settings dialog with its five pages and carries values between the store and the
 * controls. The constructor makes the widgets and places the window; the first showEvent loads the
 * stored values and starts the joystick timer. Fields of the FormFields table are tied to their
 * controls by object name, which FieldControl sets and ShowFields, CurrentValues and btnOkClick
 * look up. OK passes loaded_ and the current values to PlanSave and closes the window only when
 * the writes succeed. The two editors and the file association button act on their own, without
 * waiting for OK.
 */
#include "SettingsForm.h"

#include "AssociationRegistrar.h"
#include "ButtonCaptions.h"
#include "ButtonEditor.h"
#include "CommandEditor.h"
#include "CompanionSettings.h"
#include "EditorMessages.h"
#include "FileAssociations.h"
#include "ProgramPath.h"
#include "SdlJoystickSource.h"
#include "SettingsStore.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace brivel {
namespace {

// Used only for a coordinate that the store does not hold.
constexpr QPoint kDesignedPosition(543, 194);
constexpr QSize kDesignedClientSize(624, 411);
constexpr int kJoystickTestIntervalMs = 100;

// The form's check boxes carry their caption on the left of the box.
QCheckBox* CaptionLeftCheckBox(const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// Bold is set both ways, so a button whose caption stops being bold goes back to the plain font.
void ShowCaption(QPushButton* button, const ButtonCaption& caption) {
    button->setText(QString::fromStdString(caption.text));
    QFont font = button->font();
    font.setBold(caption.bold);
    button->setFont(font);
}

// The page builders use the result without a null test, so each name they pass must be in the
// table. Going through string_view compares the characters, not the pointers.
const FormField* FieldNamed(const char* control) {
    for (const FormField& field : FormFields())
        if (std::string_view(field.control) == control) return &field;
    return nullptr;
}

}  // namespace

TForm1::TForm1(SettingsFormOptions options, QWidget* parent)
    : QDialog(parent), viewerPath_(std::move(options.viewerPath)), joystick_(std::move(options.joystick)) {
    // Without a path in the options, the viewer is looked for beside this program.
    // btnRegisterClick checks that it exists.
    if (viewerPath_.empty()) viewerPath_ = ProgramFolder() + "/Brivel";
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QLatin1String(kEditorTitle));

    // The pages are built without a parent; addTab takes them over, which also makes their
    // controls findable from this dialog by object name.
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(BuildGeneralPage(), QStringLiteral("General"));
    pages_->addTab(BuildJoystickPage(), QStringLiteral("Joystick / Gamepad"));
    pages_->addTab(BuildExternalPage(), QStringLiteral("External"));
    pages_->addTab(BuildAssociationsPage(), QStringLiteral("File Associations"));
    pages_->addTab(BuildColoursPage(), QStringLiteral("Colours"));
    pages_->setCurrentIndex(0);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TForm1::btnOkClick);
    // Cancel goes straight to reject, so neither the fields nor the window's place is written.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    strip->addWidget(ok);
    strip->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(strip);

    // One editor of each kind serves all its buttons. They belong to this dialog, and Load fills
    // them before each use.
    joystickEditor_ = new TFormJoystick(this);
    commandEditor_ = new TFormExternal(this);

    // Only prepared here; showEvent starts it, so no joystick is read for a window that was never
    // shown.
    joystickTimer_ = new QTimer(this);
    joystickTimer_->setObjectName(QStringLiteral("JoyTimer"));
    joystickTimer_->setInterval(kJoystickTestIntervalMs);
    connect(joystickTimer_, &QTimer::timeout, this, &TForm1::JoyTimerTimer);

    // The larger value wins in each direction: a hint of 700 by 380 gives 700 by 411. Wide
    // captions or fonts can thus enlarge the window but not shrink it below its designed size.
    const QSize size = sizeHint().expandedTo(kDesignedClientSize);
    setFixedSize(size);
    // Where the window stood when OK was last pressed, brought back onto the screen.
    PlaceWindow(this, QPoint(ReadKeyInt(kViewerSettingsKey, "Left", kDesignedPosition.x()),
                             ReadKeyInt(kViewerSettingsKey, "Top", kDesignedPosition.y())));
}

TForm1::~TForm1() = default;

// Makes the control for one table field: a check box for a flag, a line edit for any other kind. A
// check box carries the caption itself, while for a line edit the caller has to add a label.
QWidget* TForm1::FieldControl(const FormField& field, QWidget* parent) {
    const QString caption = QString::fromUtf8(field.caption);
    QWidget* control = nullptr;
    if (field.kind == FieldKind::Flag) {
        control = CaptionLeftCheckBox(caption, parent);
    } else {
        auto* edit = new QLineEdit(parent);
        control = edit;
    }
    // This name is the only link between the field and its control, so it must stay unique within
    // the window.
    control->setObjectName(QLatin1String(field.control));
    if (field.hint) control->setToolTip(QString::fromUtf8(field.hint));
    return control;
}

QWidget* TForm1::BuildGeneralPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabGeneral"));
    auto* numbers = new QFormLayout;
    auto* flags = new QVBoxLayout;
    // The names here and in the list of flags are written out by hand. A field added to the table
    // for this page needs its control made here as well, because CurrentValues expects one for
    // every field.
    for (const char* name : {"txtWebpQuality", "txtJpegQuality", "txtFitWidthFactor", "txtFitHeightFactor"}) {
        const FormField& field = *FieldNamed(name);
        auto* edit = FieldControl(field, page);
        edit->setMaximumWidth(80);
        auto* label = new QLabel(QString::fromUtf8(field.caption), page);
        // Repeats the hint on the label, so that it also appears when the mouse rests on the
        // caption.
        label->setToolTip(edit->toolTip());
        numbers->addRow(label, edit);
    }
    for (const char* name : {"cbShowToolbar", "cbShowStatus", "cbMouseGestures", "cbShowProgress", "cbRecycleBin",
                             "cbDisableNumericSort"}) {
        auto* box = FieldControl(*FieldNamed(name), page);
        // The alignment keeps the box at its natural width. Stretched across the column, a
        // right-to-left box would move its caption and tick to the far right edge.
        flags->addWidget(box, 0, Qt::AlignLeft);
    }
    flags->addStretch(1);

    const FormField& pathField = *FieldNamed("txtTesseractPath");
    auto* path = FieldControl(pathField, page);
    path->setMinimumWidth(465);
    auto* pathRow = new QFormLayout;
    pathRow->addRow(new QLabel(QString::fromUtf8(pathField.caption), page), path);

    auto* columns = new QHBoxLayout;
    columns->addLayout(numbers);
    columns->addSpacing(40);
    columns->addLayout(flags);
    columns->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(columns);
    layout->addStretch(1);
    layout->addLayout(pathRow);
    return page;
}

QWidget* TForm1::BuildJoystickPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabJoystick"));
    auto* group = new QGroupBox(QStringLiteral("Enable Joystick"), page);
    group->setObjectName(QStringLiteral("GroupBox1"));
    disableJoystick_ = new QRadioButton(QStringLiteral("&Disable Joystick"), group);
    disableJoystick_->setObjectName(QStringLiteral("rbDisableJoystick"));
    useJoystick1_ = new QRadioButton(QStringLiteral("Use Joystick Port &1"), group);
    useJoystick1_->setObjectName(QStringLiteral("rbUseJoystick1"));
    useJoystick2_ = new QRadioButton(QStringLiteral("Use Joystick Port &2"), group);
    useJoystick2_->setObjectName(QStringLiteral("rbUseJoystick2"));
    auto* radios = new QHBoxLayout(group);
    radios->addWidget(disableJoystick_);
    radios->addWidget(useJoystick1_);
    radios->addWidget(useJoystick2_);

    auto* grid = new QGridLayout;
    for (int n = 1; n <= static_cast<int>(joystickButtons_.size()); ++n) {
        auto* button = new QPushButton(page);
        button->setObjectName(QStringLiteral("Joy%1").arg(n));
        button->setToolTip(QString::fromStdString(JoystickButtonDescription(n)));
        // The number is captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, n] { EditJoystickButton(n); });
        // Four buttons to a row: button 6 gets row 1, column 1, counted from 0.
        grid->addWidget(button, (n - 1) / 4, (n - 1) % 4);
        joystickButtons_[static_cast<std::size_t>(n - 1)] = button;
    }

    auto* panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumHeight(48);
    joystickLabel_ = new QLabel(panel);
    joystickLabel_->setObjectName(QStringLiteral("lblJoystick"));
    joystickLabel_->setAlignment(Qt::AlignCenter);
    QFont font = joystickLabel_->font();
    font.setPixelSize(16);
    font.setBold(true);
    joystickLabel_->setFont(font);
    QPalette palette = joystickLabel_->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    joystickLabel_->setPalette(palette);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(joystickLabel_);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addLayout(grid);
    layout->addWidget(panel);
    layout->addStretch(1);
    // Needs every entry of joystickButtons_ filled in. Doing it now, rather than waiting for
    // LoadForm, lets the constructor's size hint allow for the captions.
    RefreshJoystickCaptions();
    return page;
}

QWidget* TForm1::BuildExternalPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabExternal"));
    auto* grid = new QGridLayout(page);
    for (int n = 1; n <= static_cast<int>(externalButtons_.size()); ++n) {
        auto* button = new QPushButton(page);
        button->setObjectName(QStringLiteral("Button%1").arg(n));
        connect(button, &QPushButton::clicked, this, [this, n] { EditExternalCommand(n); });
        // Commands 1 to 10 on the left, 11 to 19 on the right.
        grid->addWidget(button, (n - 1) % 10, (n - 1) / 10);
        externalButtons_[static_cast<std::size_t>(n - 1)] = button;
    }
    // The buttons fill rows 0 to 9; the empty row 10 takes up the spare height and keeps them
    // together at the top.
    grid->setRowStretch(10, 1);
    RefreshExternalCaptions();
    return page;
}

QWidget* TForm1::BuildAssociationsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabFileAssociations"));
    auto* boxes = new QVBoxLayout;
    for (const AssociationType& type : AssociationTypes()) {
        auto* box = CaptionLeftCheckBox(QString::fromUtf8(type.caption), page);
        // The two button handlers find the box again by this name.
        box->setObjectName(QLatin1String(type.box));
        boxes->addWidget(box, 0, Qt::AlignLeft);
    }
    auto* selectAll =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogYesButton), QStringLiteral("Select &All"), page);
    selectAll->setObjectName(QStringLiteral("btnSelectAll"));
    auto* registerButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                           QStringLiteral("&Register File Associations"), page);
    registerButton->setObjectName(QStringLiteral("btnRegister"));
    connect(selectAll, &QPushButton::clicked, this, &TForm1::btnSelectAllClick);
    connect(registerButton, &QPushButton::clicked, this, &TForm1::btnRegisterClick);
    auto* note = new QLabel(QStringLiteral("NB: File associations are set for the current user only"), page);
    note->setObjectName(QStringLiteral("lblAdminRights"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(registerButton);
    buttons->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(boxes);
    columns->addStretch(1);
    columns->addLayout(buttons);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(columns, 1);
    layout->addWidget(note);
    return page;
}

QWidget* TForm1::BuildColoursPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabColours"));
    auto* form = new QFormLayout;
    // Takes its fields from the table by page, so a new colour field shows up here without a
    // change to this code.
    for (const FormField& field : FormFields()) {
        if (field.page != FormPage::Colours) continue;
        auto* edit = FieldControl(field, page);
        edit->setMaximumWidth(120);
        form->addRow(QString::fromUtf8(field.caption), edit);
    }
    auto* note = new QLabel(QStringLiteral("NB: Use #RRGGBB format"), page);
    note->setObjectName(QStringLiteral("lblColourFormat"));
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

void TForm1::showEvent(QShowEvent* event) {
    // Loaded once: coming back to the window from another program or from one of its own editors
    // must not replace what the user has typed but not saved.
    if (!formLoaded_) {
        // Set before loading, so a further show event skips both the load and the timer start.
        formLoaded_ = true;
        LoadForm();
        joystickTimer_->start();
    }
    QDialog::showEvent(event);
}

void TForm1::LoadForm() {
    // The qualifier is needed: inside the class the bare name means this method, not the free
    // function. The result is kept because btnOkClick later passes it to PlanSave as the state the
    // form started from.
    loaded_ = brivel::LoadForm();
    ShowFields(loaded_.values);
    RefreshExternalCaptions();
    RefreshJoystickCaptions();
}

// The values run parallel to FormFields(): entry i belongs to field i, and CurrentValues builds
// its list in the same order.
void TForm1::ShowFields(const FormValues& values) {
    const auto fields = FormFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QString text = QString::fromStdString(values.fields[i]);
        QWidget* control = findChild<QWidget*>(QLatin1String(fields[i].control));
        // Only the exact text "true" ticks a box; any other text clears it. A control is either a
        // check box or a line edit, so just one of the two casts succeeds.
        if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(text == QLatin1String("true"));
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
    }
    // The radio buttons share a parent and exclude each other, so checking one clears the other
    // two.
    switch (values.joystick) {
    case JoystickChoiceState::Disabled: disableJoystick_->setChecked(true); break;
    case JoystickChoiceState::Port1: useJoystick1_->setChecked(true); break;
    case JoystickChoiceState::Port2: useJoystick2_->setChecked(true); break;
    }
}

// The reverse of ShowFields. Each field must have its control by now, as the line edit is used
// without a null test.
FormValues TForm1::CurrentValues() const {
    FormValues values;
    for (const FormField& field : FormFields()) {
        QWidget* control = findChild<QWidget*>(QLatin1String(field.control));
        if (auto* box = qobject_cast<QCheckBox*>(control))
            values.fields.emplace_back(box->isChecked() ? "true" : "false");
        else
            values.fields.push_back(qobject_cast<QLineEdit*>(control)->text().toStdString());
    }
    // With no radio button checked, as before the first load, the choice counts as Disabled.
    values.joystick = useJoystick1_->isChecked()   ? JoystickChoiceState::Port1
                      : useJoystick2_->isChecked() ? JoystickChoiceState::Port2
                                                   : JoystickChoiceState::Disabled;
    return values;
}

void TForm1::RefreshExternalCaptions() {
    for (std::size_t i = 0; i < externalButtons_.size(); ++i)
        ShowCaption(externalButtons_[i], ExternalButtonCaption(static_cast<int>(i) + 1));
}

void TForm1::RefreshJoystickCaptions() {
    for (std::size_t i = 0; i < joystickButtons_.size(); ++i)
        ShowCaption(joystickButtons_[i], JoystickButtonCaption(static_cast<int>(i) + 1));
}

// Works in a fixed order: plan the save, stop at a refused field, then write the window's place
// and the planned values. The dialog closes only at the end, so after a refusal or a failed write
// the user still has everything that was typed.
void TForm1::btnOkClick() {
    const SavePlan plan = PlanSave(loaded_, CurrentValues());
    // A refused field is given as its index in FormFields(); a negative value means that all were
    // accepted.
    if (plan.refusedField >= 0) {
        QWidget* control = findChild<QWidget*>(QLatin1String(FormFields()[static_cast<std::size_t>(plan.refusedField)].control));
        // Brings the page with the refused control to the front before the focus is set, as the
        // user could not see the focus on a hidden page.
        for (int i = 0; i < pages_->count(); ++i)
            if (pages_->widget(i)->isAncestorOf(control)) pages_->setCurrentIndex(i);
        control->setFocus();
        ShowInputProblem(this, QString::fromStdString(plan.message));
        return;
    }
    const QPoint place = TopLeftToRemember(this, QPoint(ReadKeyInt(kViewerSettingsKey, "Left", kDesignedPosition.x()),
                                                         ReadKeyInt(kViewerSettingsKey, "Top", kDesignedPosition.y())));
    // "Top" first: when the store cannot be written at all, nothing else is tried.
    if (!WriteKeyInt(kViewerSettingsKey, "Top", place.y()) || !WriteKeyInt(kViewerSettingsKey, "Left", place.x()) ||
        !ApplyWrites(plan.writes)) {
        // The conditions above stop at the first failure, so the writes after it are not tried.
        ShowWriteFailure(this);
        return;
    }
    accept();
}

// Only ticks the boxes; nothing is registered until the other button is pressed.
void TForm1::btnSelectAllClick() {
    for (const AssociationType& type : AssociationTypes())
        findChild<QCheckBox*>(QLatin1String(type.box))->setChecked(true);
}

// Acts at once and apart from OK: a later Cancel does not take the registration back. The viewer
// is checked first, so that types are not associated with a program that cannot be started.
void TForm1::btnRegisterClick() {
    const QString viewer = QString::fromStdString(viewerPath_);
    const QFileInfo info(viewer);
    if (!info.isFile() || !info.isExecutable()) {
        ShowFailure(this, QStringLiteral("Could not locate ") + viewer);
        return;
    }
    std::vector<std::string> extensions;
    for (const AssociationType& type : AssociationTypes()) {
        // Unticked types are left out of the list passed on.
        if (!findChild<QCheckBox*>(QLatin1String(type.box))->isChecked()) continue;
        // The array may hold null entries, which are skipped.
        for (const char* extension : type.extensions)
            if (extension) extensions.emplace_back(extension);
    }
    // With no box ticked, the click does nothing and shows no message.
    if (extensions.empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool registered = RegisterExtensions(viewerPath_, extensions, CurrentUserFolders());
    // Each override cursor needs its own restore. It comes before the failure message, which would
    // otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!registered) ShowFailure(this, QStringLiteral("Could not associate extensions"));
}

void TForm1::EditJoystickButton(int n) {
    // Load has to come first, because the editor is shared and would otherwise still show the
    // button edited before. exec returns when the editor closes, and the captions are then
    // refreshed whatever its result.
    joystickEditor_->Load(n);
    joystickEditor_->exec();
    RefreshJoystickCaptions();
}

// Follows the same steps as EditJoystickButton, for the external commands. The joystick timer
// keeps firing while either editor is open, since exec runs its own event loop.
void TForm1::EditExternalCommand(int n) {
    commandEditor_->Load(n);
    commandEditor_->exec();
    RefreshExternalCaptions();
}

void TForm1::JoyTimerTimer() {
    // Follows the radio buttons as they stand rather than the stored choice, so a port can be
    // tried out before OK is pressed.
    const int port = useJoystick1_->isChecked() ? 1 : useJoystick2_->isChecked() ? 2 : 0;
    if (port == 0) return;
    // SDL starts with the first reading, on this window's thread.
    if (!joystick_) joystick_ = std::make_unique<SdlJoystickSource>();
    joystickLabel_->setText(QString::fromStdString(JoystickTestText(joystick_->Read(port))));
}

}  // namespace brivel
