/*
 * Lets the user compare an image with its encoded form and save the result. Each change of format
 * or quality goes through RequestEncode, which disables Save and notes the number of the new
 * request. The encoder's callback runs on its own thread and posts the result to the window's
 * event loop, where ShowResult drops it unless its number is still the newest. What ShowResult
 * keeps, the bytes and their format, is what Save later writes, so no second encode is needed.
 */
#include "OptimiserWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

namespace brivel {
namespace {

const QString kTitle = QStringLiteral("Image Optimiser");
const QString kOverwriteQuestion = QStringLiteral("Overwrite existing file?");

QImage ImageOf(const PixelImage& image) {
    // Format_RGB32 reads the blue, green, red, alpha bytes as they are and ignores the alpha byte.
    QImage view(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height, image.width * 4,
                QImage::Format_RGB32);
    // The view merely borrows the pixel block; the deep copy stays valid independently of it.
    return view.copy();
}

// 100 %: one image pixel per device pixel, also on a high-density screen.
QPixmap DevicePixmap(const QImage& image, qreal ratio) {
    QPixmap pixmap = QPixmap::fromImage(image);
    // At a ratio of 2, an image 3000 pixels wide takes up 1500 logical units, which is 3000 pixels
    // of the screen.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Connecting two bars in both directions does not loop: setValue emits valueChanged just when the
// value really changes, so the echo ends at the first bar.
void Follow(QScrollBar* leader, QScrollBar* follower) {
    QObject::connect(leader, &QScrollBar::valueChanged, follower, &QScrollBar::setValue);
}

}  // namespace

// The original's size is computed from the member currentPath_, since the parameter of similar
// name has been moved from by then. This relies on currentPath_ being declared before original_.
COptimiserWindow::COptimiserWindow(PixelImage image, std::string currentPath, QWidget* parent)
    : QDialog(parent),
      image_(image),
      currentPath_(std::move(currentPath)),
      original_(OriginalSizeOf(currentPath_, image.width, image.height)) {
    setObjectName(QStringLiteral("OptimiserWindow"));
    const QString name = QFileInfo(QString::fromStdString(currentPath_)).fileName();
    setWindowTitle(name.isEmpty() ? kTitle : kTitle + QStringLiteral(" - ") + name);

    originalArea_ = ImageArea(QStringLiteral("originalView"));
    previewArea_ = ImageArea(QStringLiteral("previewView"));
    const qreal ratio = devicePixelRatioF();
    // The cast holds because ImageArea puts a QLabel into each area it makes.
    auto* originalLabel = static_cast<QLabel*>(originalArea_->widget());
    originalLabel->setPixmap(DevicePixmap(ImageOf(image_), ratio));
    originalLabel->adjustSize();
    preview_ = static_cast<QLabel*>(previewArea_->widget());
    preview_->setObjectName(QStringLiteral("previewImage"));
    // Both sides show the same part of the image.
    Follow(originalArea_->horizontalScrollBar(), previewArea_->horizontalScrollBar());
    Follow(previewArea_->horizontalScrollBar(), originalArea_->horizontalScrollBar());
    Follow(originalArea_->verticalScrollBar(), previewArea_->verticalScrollBar());
    Follow(previewArea_->verticalScrollBar(), originalArea_->verticalScrollBar());

    auto* images = new QGridLayout;
    images->addWidget(new QLabel(QStringLiteral("Original")), 0, 0);
    images->addWidget(new QLabel(QStringLiteral("Preview")), 0, 1);
    images->addWidget(originalArea_, 1, 0);
    images->addWidget(previewArea_, 1, 1);
    images->setRowStretch(1, 1);

    format_ = new QComboBox;
    format_->setObjectName(QStringLiteral("formatCombo"));
    // The enum value travels as the item's data, and CurrentFormat reads it back, so the order of
    // the list does not matter there.
    for (const OptimiserFormatInfo& info : OptimiserFormats())
        format_->addItem(QString::fromUtf8(info.name), static_cast<int>(info.format));
    quality_ = new QSlider(Qt::Horizontal);
    quality_->setObjectName(QStringLiteral("qualitySlider"));
    // Matches the first entry of the list, WebP lossy, which the combo box selects by itself when
    // it is filled. A different first entry would need its own range here.
    quality_->setRange(1, InfoOf(OptimiserFormat::WebpLossy).maxQuality);
    quality_->setValue(kDefaultQuality);
    qualityValue_ = new QLabel(QString::number(kDefaultQuality));
    qualityValue_->setObjectName(QStringLiteral("qualityValue"));
    // Room for four digits keeps the slider from changing its length as the number goes from 9 to
    // 10 or 100.
    qualityValue_->setMinimumWidth(qualityValue_->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
    size_ = new QLabel;
    size_->setObjectName(QStringLiteral("sizeLabel"));
    size_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    save_ = new QPushButton(QStringLiteral("&Save..."));
    save_->setObjectName(QStringLiteral("saveButton"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("closeButton"));

    auto* settings = new QHBoxLayout;
    auto* formatLabel = new QLabel(QStringLiteral("&Format:"));
    formatLabel->setBuddy(format_);
    auto* qualityLabel = new QLabel(QStringLiteral("&Quality:"));
    qualityLabel->setBuddy(quality_);
    settings->addWidget(formatLabel);
    settings->addWidget(format_);
    settings->addSpacing(16);
    settings->addWidget(qualityLabel);
    settings->addWidget(quality_, 1);
    settings->addWidget(qualityValue_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(size_, 1);
    bottom->addWidget(save_);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(images, 1);
    layout->addLayout(settings);
    layout->addLayout(bottom);

    // Connected after the controls are filled: adding the first item changes the combo box's
    // index, and FormatChosen would then use a slider and buttons that do not exist yet.
    connect(format_, &QComboBox::currentIndexChanged, this, &COptimiserWindow::FormatChosen);
    connect(quality_, &QSlider::valueChanged, this, [this](int value) {
        qualityValue_->setText(QString::number(value));
        RequestEncode();
    });
    connect(save_, &QPushButton::clicked, this, &COptimiserWindow::Save);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // Four fifths of the free screen area each way; the fallback of 1280 x 800 gives 1024 x 640.
    resize(screen.width() * 4 / 5, screen.height() * 4 / 5);

    // Created once the widgets exist, as each result ends in ShowResult, which writes to them. The
    // encoder keeps a reference to image_, not to the constructor's parameter, which is gone after
    // this call.
    encoder_ = std::make_unique<OptimiserEncoder>(image_, [this](std::uint64_t request, EncodedImage result) {
        // From the encoding thread to the window's; dropped by Qt if the window is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, request, result = std::move(result)]() mutable { ShowResult(request, std::move(result)); },
            Qt::QueuedConnection);
    });
    RequestEncode();
}

COptimiserWindow::~COptimiserWindow() {
    // Joins the encoding thread first, because it may still be reading the pixels that the next
    // line frees.
    encoder_.reset();
    FreeImage(image_);
}

// The area is not set to resize its widget, so the label keeps its own size and needs adjustSize
// after each new pixmap. The area has no parent until a layout takes it in.
QScrollArea* COptimiserWindow::ImageArea(const QString& name) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    area->setAlignment(Qt::AlignCenter);
    area->setBackgroundRole(QPalette::Dark);
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    area->setWidget(label);
    return area;
}

OptimiserFormat COptimiserWindow::CurrentFormat() const {
    return static_cast<OptimiserFormat>(format_->currentData().toInt());
}

void COptimiserWindow::FormatChosen() {
    const OptimiserFormatInfo& info = InfoOf(CurrentFormat());
    const bool lossy = info.maxQuality > 0;
    quality_->setEnabled(lossy);
    qualityValue_->setEnabled(lossy);
    if (lossy) {
        // Going from JPEG at 100 to WebP lossy lowers the maximum to 99, and the slider moves its
        // value along. With its signal blocked, the number beside it has to be set by hand below.
        const QSignalBlocker quiet(quality_);  // one encode for the format change, not two
        quality_->setMaximum(info.maxQuality);
        qualityValue_->setText(QString::number(quality_->value()));
    }
    RequestEncode();
}

void COptimiserWindow::RequestEncode() {
    save_->setEnabled(false);
    size_->setText(QStringLiteral("Encoding..."));
    // Request numbers start at 1, so 0 stands for no request. A new number differs from
    // shownRequest_, which makes Busy true until ShowResult accepts that result.
    lastRequest_ = encoder_ ? encoder_->Request(CurrentFormat(), quality_->value()) : 0;
}

void COptimiserWindow::ShowResult(std::uint64_t request, EncodedImage result) {
    if (request != lastRequest_) return;  // the settings changed since
    shownRequest_ = request;
    // The combo box still holds the format of this result, since a change would have made a newer
    // request and failed the test above.
    shownFormat_ = CurrentFormat();
    // Stored before the error check: after a failure the bytes are empty, so EncodedSize gives 0
    // and Save has nothing to write. The button also stays disabled from RequestEncode.
    shownBytes_ = std::move(result.bytes);
    if (result.error) {
        size_->setText(QString::fromUtf8(result.error));
        preview_->clear();
        return;
    }
    size_->setText(SizeText(shownBytes_.size(), original_));
    preview_->setPixmap(DevicePixmap(result.preview, devicePixelRatioF()));
    preview_->adjustSize();
    // While the label was empty or smaller, this bar's range could not reach the original's
    // position. The new size widens the range, so the position is copied again.
    previewArea_->horizontalScrollBar()->setValue(originalArea_->horizontalScrollBar()->value());
    previewArea_->verticalScrollBar()->setValue(originalArea_->verticalScrollBar()->value());
    save_->setEnabled(true);
}

void COptimiserWindow::Save() {
    // Guards the slot itself, apart from the button's state: outdated or missing bytes are not
    // written.
    if (Busy() || shownBytes_.empty()) return;
    // Uses the format of the stored bytes, so that extension and content agree.
    const OptimiserFormatInfo& info = InfoOf(shownFormat_);
    QString proposed = QString::fromStdString(ProposedSavePath(currentPath_, shownFormat_));
    // Without a current path the proposal is a bare name such as "image.webp", which would
    // otherwise land in the process's working directory.
    if (QFileInfo(proposed).isRelative()) proposed = QDir::home().filePath(proposed);

    QFileDialog dialog(this, QStringLiteral("Save optimised image"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked below, for the name actually written
    dialog.setNameFilter(QString::fromUtf8(info.filter));
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    // Closing the question without an answer counts as No, because anything but Yes returns before
    // the file is opened.
    if (QFileInfo::exists(path) &&
        QMessageBox::question(this, kTitle, kOverwriteQuestion, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return;

    // The new file takes the old one's place in one rename, so a failed write leaves the old file whole.
    QSaveFile file(path);
    // The chain stops at the first failure, so commit runs just after a complete write. Without a
    // commit, QSaveFile discards its temporary file when it is destroyed.
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(shownBytes_.data()),
                   static_cast<qint64>(shownBytes_.size())) == static_cast<qint64>(shownBytes_.size()) &&
        file.commit();
    if (!written) QMessageBox::critical(this, kTitle, QStringLiteral("Could not write file"));
}

}  // namespace brivel
