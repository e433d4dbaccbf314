/*
 * The window of a batch converter: it collects image paths in a queue, gathers the output options
 * and hands copies of both to a BatchRunner, whose log lines it shows. `queue_` holds the real
 * paths and `memoInput_` only displays them, so a change to the queue must be followed by
 * ShowQueue. The three run buttons meet in StartRun, which locks the queue until the runner's
 * finished signal reaches RunEnded. Fields are restored at the first showing and saved at the
 * close that goes through. Message boxes, the folder picker and the search for the viewer are
 * reached through replaceable functions in ConverterServices.
 */
#include "BatchConvertForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "ConverterSettings.h"
#include "CropForm.h"
#include "FolderPicker.h"
#include "FolderScan.h"
#include "ProgramPath.h"
#include "SettingsStore.h"
#include "WindowPlacement.h"

namespace brivel::convert {
namespace {

constexpr const char* kCaption = "Batch Convert";

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The button has no parent yet; it gets the window as its parent, and so its owner, when the
// layout holding it is installed there.
QPushButton* MakeButton(const char* name, const char* caption, const char* hint = nullptr, bool bold = false) {
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(QString::fromLatin1(name));
    if (hint) button->setToolTip(QString::fromUtf8(hint));
    if (bold) {
        // Starts from the button's own font, so only the weight changes and family and size stay.
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    button->setAutoDefault(false);
    return button;
}

// Read-only and unwrapped: one path or log line takes one row, and the user cannot edit the text
// away from the queue behind it.
QPlainTextEdit* MakeMemo(const char* name) {
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return memo;
}

// The buddy gives the "&" letter in the caption its effect: the shortcut moves the focus to that
// field.
QLabel* Label(const char* caption, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    label->setBuddy(buddy);
    return label;
}

// One path as a line of the queue's display: control characters (a line break in a name) are shown
// as "?", so each entry stays one line; the queue itself keeps the real name.
QString DisplayLine(const std::string& path) {
    std::string line = path;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return Q(line);
}

}  // namespace

// The functions used in normal running: real message boxes, the desktop's folder window, the
// shared folder picker and the viewer search. A caller can pass others to the constructor to run
// the window without them.
ConverterServices DefaultConverterServices() {
    ConverterServices services;
    services.warn = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QString::fromLatin1(kCaption), text);
    };
    services.systemError = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QString::fromLatin1(kCaption), text);
    };
    services.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    services.pickFolder = [](QWidget* parent) -> std::optional<QString> {
        const QString folder = PickFolder(parent, kConverterSettingsKey);
        // PickFolder reports a cancel as an empty string; callers of this service get it as
        // nullopt and leave their folder alone.
        if (folder.isEmpty()) return std::nullopt;
        return folder;
    };
    services.locateViewer = [] { return LocateViewer(ProgramFolder()); };
    return services;
}

// The order matters: `services_` is set before BuildControls, which looks at `pickFolder` to
// enable Browse, and the controls exist before the runner's signals are connected to
// `memoOutput_`.
TfrmBatchConvert::TfrmBatchConvert(std::string parameter, ConverterServices services, QWidget* parent)
    : QWidget(parent), parameter_(std::move(parameter)), services_(std::move(services)) {
    setObjectName(QStringLiteral("TfrmBatchConvert"));
    setWindowTitle(QStringLiteral("Brivel Batch Convert"));
    BuildControls();
    crop_ = new TfrmCrop(this);

    connect(&runner_, &BatchRunner::lineLogged, memoOutput_, &QPlainTextEdit::appendPlainText);
    connect(&runner_, &BatchRunner::startFailed, this,
            [this](const QString& message) { services_.systemError(this, message); });
    connect(&runner_, &BatchRunner::finished, this, &TfrmBatchConvert::RunEnded);
}

TfrmBatchConvert::~TfrmBatchConvert() = default;

// Creates the controls, arranges them and connects them, once, from the constructor. Stored values
// are not applied here but in FormShow.
void TfrmBatchConvert::BuildControls() {
    // The size never changes, so only the window's corner is saved and restored.
    setFixedSize(705, 465);

    txtFolder_ = new QLineEdit;
    txtFolder_->setObjectName(QStringLiteral("txtFolder"));
    btnBrowse_ = MakeButton("btnBrowse", "...", "Browse for a folder");
    btnBrowse_->setFixedWidth(32);
    cbInput_ = new QComboBox;
    cbInput_->setObjectName(QStringLiteral("cbInput"));
    // Editable, so the user can type a filter that is not in the list; the text is what gets used
    // and saved, not the index.
    cbInput_->setEditable(true);
    for (const std::string& item : InputFilterItems()) cbInput_->addItem(Q(item));
    cbInput_->setCurrentText(QStringLiteral("images"));
    cbRecursive_ = new QCheckBox(QStringLiteral("Su&bfolders"));
    cbRecursive_->setObjectName(QStringLiteral("cbRecursive"));
    cbRecursive_->setToolTip(QStringLiteral("Recusively add from folder and subfolders"));
    btnAdd_ = MakeButton("btnAdd", "&Add", "Add matching images to the process queue", true);
    btnClear_ = MakeButton("btnClear", "Cl&ear", "Clear all files from the process queue");
    memoInput_ = MakeMemo("memoInput");

    cbOutput_ = new QComboBox;
    cbOutput_->setObjectName(QStringLiteral("cbOutput"));
    // The position in this list is what SaveSettings stores and OptionsForOutput receives, so
    // reordering the formats changes what an already stored index selects.
    for (const OutputFormat& format : OutputFormats()) cbOutput_->addItem(QString::fromLatin1(format.item));
    txtQuality_ = new QLineEdit;
    txtQuality_->setObjectName(QStringLiteral("txtQuality"));
    txtQuality_->setFixedWidth(49);
    txtQuality_->setToolTip(QStringLiteral(
        "Image quality factor from 1 to 100, leave blank for default value  (WEBPs and JPEGs only)"));
    cbOverwrite_ = new QCheckBox(QStringLiteral("&Overwrite"));
    cbOverwrite_->setObjectName(QStringLiteral("cbOverwrite"));
    cbOverwrite_->setToolTip(QStringLiteral("Overwrite existing file is present"));
    btnCrop_ = MakeButton("btnCrop", "Crop");
    txtJobs_ = new QSpinBox;
    txtJobs_->setObjectName(QStringLiteral("txtJobs"));
    // The range comes before the value, because a spin box clamps a value to the range it has at
    // that moment.
    txtJobs_->setRange(1, kMaxJobs);
    txtJobs_->setValue(DefaultJobs());
    txtJobs_->setToolTip(QStringLiteral("Number of files converted at the same time"));
    btnConvert_ = MakeButton("btnConvert", "&Convert", "Convert added files to the Save As format", true);
    btnAutoRotate_ =
        MakeButton("btnAutoRotate", "Auto-&Rotate", "Lossless JPEG rotate based on EXIF information (JPEGs only)");
    btnLandscape_ = MakeButton("btnLandscape", "&Landscape", "Lossless JPEG rotate if width > height (JPEGs only)");
    memoOutput_ = MakeMemo("memoOutput");
    btnOpenFolder_ = MakeButton("btnOpenFolder", "Open Folder");
    btnStop_ = MakeButton("btnStop", "Stop", nullptr, true);
    btnStop_->setEnabled(false);

    // Source row: folder, filter, subfolders, Add and Clear.
    auto* source = new QHBoxLayout;
    source->addWidget(Label("&Folder:", txtFolder_));
    source->addWidget(txtFolder_, 1);
    source->addWidget(btnBrowse_);
    source->addWidget(cbInput_);
    source->addWidget(cbRecursive_);
    source->addWidget(btnAdd_);
    source->addWidget(btnClear_);

    // Output options and the runs, beside the queue.
    auto* options = new QGridLayout;
    options->addWidget(Label("&Save As:", cbOutput_), 0, 0);
    options->addWidget(cbOutput_, 0, 1);
    options->addWidget(Label("&Quality:", txtQuality_), 1, 0);
    options->addWidget(txtQuality_, 1, 1, Qt::AlignLeft);
    options->addWidget(cbOverwrite_, 2, 0, 1, 2);
    options->addWidget(btnCrop_, 3, 0, 1, 2);
    options->addWidget(Label("&Jobs:", txtJobs_), 4, 0);
    options->addWidget(txtJobs_, 4, 1, Qt::AlignLeft);
    auto* side = new QVBoxLayout;
    side->addLayout(options);
    side->addStretch();
    side->addWidget(btnConvert_);
    side->addWidget(btnAutoRotate_);
    side->addWidget(btnLandscape_);
    auto* middle = new QHBoxLayout;
    middle->addWidget(memoInput_, 1);
    middle->addLayout(side);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnOpenFolder_);
    bottom->addStretch();
    bottom->addWidget(btnStop_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addLayout(middle, 3);
    layout->addWidget(memoOutput_, 2);
    layout->addLayout(bottom);

    connect(btnBrowse_, &QPushButton::clicked, this, &TfrmBatchConvert::btnBrowseClick);
    connect(btnAdd_, &QPushButton::clicked, this, &TfrmBatchConvert::btnAddClick);
    connect(btnClear_, &QPushButton::clicked, this, &TfrmBatchConvert::btnClearClick);
    connect(btnCrop_, &QPushButton::clicked, this, &TfrmBatchConvert::btnCropClick);
    connect(btnConvert_, &QPushButton::clicked, this, &TfrmBatchConvert::btnConvertClick);
    connect(btnAutoRotate_, &QPushButton::clicked, this, &TfrmBatchConvert::btnAutoRotateClick);
    connect(btnLandscape_, &QPushButton::clicked, this, &TfrmBatchConvert::btnLandscapeClick);
    connect(btnStop_, &QPushButton::clicked, this, &TfrmBatchConvert::btnStopClick);
    connect(btnOpenFolder_, &QPushButton::clicked, this, &TfrmBatchConvert::btnOpenFolderClick);
    // Browsing needs the folder picker, opening a folder needs a folder: otherwise the buttons are off.
    btnBrowse_->setEnabled(static_cast<bool>(services_.pickFolder));
    // textChanged also fires for setText, so the button follows a folder that comes from Browse or
    // from the stored settings, not just typing.
    connect(txtFolder_, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnOpenFolder_->setEnabled(!text.isEmpty()); });
    // The field is still empty and has sent no signal, so the starting state is set by hand.
    btnOpenFolder_->setEnabled(false);
}

void TfrmBatchConvert::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    // Set before FormShow, which can open a message box with its own event loop; a show event
    // arriving meanwhile must not start the restoring again. Showing the window again after hiding
    // it then also leaves the fields alone.
    shown_ = true;
    FormShow();
}

// Once, at the first showing: the stored position and fields, the folder of the file the converter
// was started with, and the viewer. (Later activations leave what the user typed alone.)
void TfrmBatchConvert::FormShow() {
    const ConverterSettings settings = ReadConverterSettings();
    PlaceWindow(this, QPoint(settings.left, settings.top));
    txtFolder_->setText(Q(settings.folder));
    // The folder of the start parameter takes precedence over the stored one, so it is set second.
    if (const std::string folder = FolderPart(parameter_); !parameter_.empty() && !folder.empty())
        txtFolder_->setText(Q(folder));
    cbInput_->setCurrentText(Q(settings.input));
    cbRecursive_->setChecked(settings.recursive);
    // A stored index outside the list is ignored and the first format stays selected; passing -1
    // on would leave the box with no selection.
    if (settings.outputIndex >= 0 && settings.outputIndex < cbOutput_->count())
        cbOutput_->setCurrentIndex(settings.outputIndex);
    txtQuality_->setText(Q(settings.quality));
    // The spin box brings a stored number into 1 to kMaxJobs.
    txtJobs_->setValue(settings.jobs);

    // Comes last, so the fields are already filled when the warning appears. A missing viewer does
    // not close the window, and the path found here is the one later runs use.
    viewer_ = services_.locateViewer();
    if (!viewer_.found) services_.warn(this, QStringLiteral("Missing Brivel"));
}

// Overwrite and the crop box are not among the values saved here, nor does FormShow restore them,
// so they last only as long as the window.
void TfrmBatchConvert::SaveSettings() {
    ConverterSettings settings;
    const ConverterSettings stored = ReadConverterSettings();
    // The stored corner is read first because it must be written back unchanged where the window
    // system does not tell the program its position.
    const QPoint place = TopLeftToRemember(this, QPoint(stored.left, stored.top));
    settings.top = place.y();
    settings.left = place.x();
    settings.folder = S(txtFolder_->text());
    settings.input = S(cbInput_->currentText());
    settings.recursive = cbRecursive_->isChecked();
    settings.outputIndex = cbOutput_->currentIndex();
    settings.quality = S(txtQuality_->text());
    settings.jobs = txtJobs_->value();
    (void)WriteConverterSettings(settings);  // a store that cannot be written loses the settings only
}

void TfrmBatchConvert::closeEvent(QCloseEvent* event) {
    if (runner_.IsRunning()) {
        // Closing stops after the files in hand (a second close also ends hanging viewers); the
        // window closes when the run has written its last line.
        closeWhenIdle_ = true;
        btnStopClick();
        event->ignore();
        return;
    }
    // The close() that RunEnded makes after a run comes through here too, so a close that was put
    // off still saves the fields.
    SaveSettings();
    event->accept();
}

void TfrmBatchConvert::btnBrowseClick() {
    if (!services_.pickFolder) return;
    if (const std::optional<QString> folder = services_.pickFolder(this)) txtFolder_->setText(*folder);
}

// Adds the matching files to the end of the queue. Nothing filters repeats: adding a folder with 3
// matches twice leaves 6 entries.
void TfrmBatchConvert::btnAddClick() {
    const std::string folder = S(txtFolder_->text());
    if (folder.empty()) {
        services_.warn(this, QStringLiteral("Missing folder"));
        return;
    }
    btnAdd_->setEnabled(false);
    // The scan runs on the window's own thread, so the window does not react until it ends; the
    // wait cursor shows this. Override cursors are stacked, so this call needs its matching
    // restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<std::string> found = ScanFolder(folder, cbRecursive_->isChecked(), S(cbInput_->currentText()));
    queue_.insert(queue_.end(), found.begin(), found.end());
    ShowQueue();
    QApplication::restoreOverrideCursor();
    btnAdd_->setEnabled(true);
}

void TfrmBatchConvert::btnClearClick() {
    queue_.clear();
    ShowQueue();
}

// Rebuilds the whole display from the queue. DisplayLine keeps each entry to one line, so line n
// of the text is entry n of the queue.
void TfrmBatchConvert::ShowQueue() {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(queue_.size()));
    for (const std::string& path : queue_) lines << DisplayLine(path);
    memoInput_->setPlainText(lines.join(QLatin1Char('\n')));
}

// The box is taken over only on OK; after a cancel the one accepted earlier stays in force for the
// next conversion.
void TfrmBatchConvert::btnCropClick() {
    if (crop_->exec() == QDialog::Accepted) cropBox_ = CropBoxFromFields(crop_->Fields());
}

void TfrmBatchConvert::btnConvertClick() { StartRun(RunKind::Convert); }
void TfrmBatchConvert::btnAutoRotateClick() { StartRun(RunKind::AutoRotate); }
void TfrmBatchConvert::btnLandscapeClick() { StartRun(RunKind::Landscape); }

// Collects what a run needs into one request and starts it. An empty queue only brings a warning,
// and the buttons stay as they were.
void TfrmBatchConvert::StartRun(RunKind kind) {
    if (runner_.IsRunning()) return;
    if (queue_.empty()) {
        services_.warn(this, QStringLiteral("No images"));
        return;
    }
    RunRequest request;
    request.kind = kind;
    // A copy: the queue stays filled after the run, so the same files can go through Convert and
    // then Auto-Rotate without being added again.
    request.queue = queue_;
    request.jobs = txtJobs_->value();
    request.viewerPath = viewer_.path;
    // Only a conversion uses the format, quality, overwrite and crop choices; the two lossless
    // rotations leave the request's options at their defaults.
    if (kind == RunKind::Convert) {
        request.options = OptionsForOutput(cbOutput_->currentIndex());
        request.options.qualityText = S(txtQuality_->text());
        request.options.overwrite = cbOverwrite_->isChecked();
        request.options.crop = cropBox_;
    }
    // Before Start, so that a finished signal sent from within Start would still have the last
    // word; the other way round the buttons would stay locked with no run going on.
    SetRunning(true);
    runner_.Start(std::move(request));
}

// Locks or unlocks the buttons around a run. The option fields, Browse and Crop stay usable: the
// request holds its own copies, so changes there count only for the next run.
void TfrmBatchConvert::SetRunning(bool running) {
    // While a run goes on, nothing may change the queue or start a second run.
    for (QPushButton* button : {btnAdd_, btnClear_, btnConvert_, btnAutoRotate_, btnLandscape_})
        button->setEnabled(!running);
    btnStop_->setEnabled(running);
}

// Also called by closeEvent, so closing the window is one more stop request: a click on Stop
// followed by a close makes two.
void TfrmBatchConvert::btnStopClick() {
    runner_.Stop();
    // After the second request the viewers are ended; there is nothing left to stop.
    if (runner_.StopRequests() >= 2) btnStop_->setEnabled(false);
}

void TfrmBatchConvert::btnOpenFolderClick() {
    const QString folder = txtFolder_->text();
    if (!folder.isEmpty()) services_.openFolder(folder);
}

// The buttons are back before runFinished goes out, so its receivers can start another run from
// there.
void TfrmBatchConvert::RunEnded() {
    SetRunning(false);
    emit runFinished();
    if (closeWhenIdle_) {
        // Cleared before closing, so that the wish to close is used up and a later run in the same
        // window would not end by closing it.
        closeWhenIdle_ = false;
        close();
    }
}

}  // namespace brivel::convert
