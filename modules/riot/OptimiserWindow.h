#pragma once
// The image optimiser window: the image at 100 % beside a preview of the encoded result, the output
// format, a quality slider for the lossy formats, the encoded size in bytes and as a share of the
// original, and Save, which writes exactly the bytes whose size is shown.
#include "OptimiserEncoder.h"
#include "OptimiserEncoding.h"
#include "PixelImage.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

namespace brivel {

class COptimiserWindow : public QDialog {
    Q_OBJECT
    // For tests: an encode is under way (the shown size is not the current settings' yet), and the size
    // of the shown result (-1 while there is none).
    Q_PROPERTY(bool busy READ Busy)
    Q_PROPERTY(qlonglong encodedSize READ EncodedSize)
public:
    // Takes over `image` (freed with the window). `currentPath` is the file the image came from.
    COptimiserWindow(PixelImage image, std::string currentPath, QWidget* parent = nullptr);
    ~COptimiserWindow() override;

    [[nodiscard]] bool Busy() const { return shownRequest_ != lastRequest_; }
    [[nodiscard]] qlonglong EncodedSize() const {
        return shownRequest_ == 0 ? -1 : static_cast<qlonglong>(shownBytes_.size());
    }

private:
    [[nodiscard]] OptimiserFormat CurrentFormat() const;
    void FormatChosen();
    void RequestEncode();
    void ShowResult(std::uint64_t request, EncodedImage result);
    void Save();
    [[nodiscard]] QScrollArea* ImageArea(const QString& name);

    PixelImage image_;
    std::string currentPath_;
    OriginalSize original_;

    QComboBox* format_ = nullptr;
    QSlider* quality_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* preview_ = nullptr;
    QScrollArea* originalArea_ = nullptr;
    QScrollArea* previewArea_ = nullptr;
    QPushButton* save_ = nullptr;

    std::uint64_t lastRequest_ = 0;   // the newest encode asked for
    std::uint64_t shownRequest_ = 0;  // the encode whose result is shown
    OptimiserFormat shownFormat_ = OptimiserFormat::WebpLossy;
    std::vector<std::uint8_t> shownBytes_;
    // Declared last: destroyed first, so its thread has ended before anything it reads goes away.
    std::unique_ptr<OptimiserEncoder> encoder_;
};

}  // namespace brivel
