#pragma once
// The batch converter's main window: the queue, the output options, the three runs and the log.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BatchRunner.h"
#include "ConvertRules.h"
#include "ViewerLocation.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace brivel::convert {

class TfrmCrop;

// What the window asks of the world outside it, so tests can stand in for message boxes, the file
// manager, the folder picker and the viewer's location.
struct ConverterServices {
    std::function<void(QWidget* parent, const QString& text)> warn;         // caption "Batch Convert"
    std::function<void(QWidget* parent, const QString& text)> systemError;  // a viewer that cannot start
    std::function<void(const QString& folder)> openFolder;                  // in the file manager
    std::function<std::optional<QString>(QWidget* parent)> pickFolder;      // nullopt: cancelled
    std::function<ViewerLocation()> locateViewer;
};

// Message boxes, the desktop's file manager, the shared folder picker and the viewer beside this
// program (or on the search path).
[[nodiscard]] ConverterServices DefaultConverterServices();

// "Brivel Batch Convert". Every control carries the name the converter's documentation gives it as
// its objectName (txtFolder, cbInput, btnConvert, ...); the number of viewers run at once is txtJobs.
class TfrmBatchConvert : public QWidget {
    Q_OBJECT

public:
    // `parameter` is the converter's first command-line argument: a file whose folder becomes the
    // source folder.
    TfrmBatchConvert(std::string parameter, ConverterServices services, QWidget* parent = nullptr);
    ~TfrmBatchConvert() override;

    // The queue: whole paths, in order. A name may hold any character, a line break included.
    [[nodiscard]] const std::vector<std::string>& Queue() const { return queue_; }
    [[nodiscard]] CropBox CurrentCropBox() const { return cropBox_; }
    [[nodiscard]] const std::string& ViewerPath() const { return viewer_.path; }
    [[nodiscard]] bool IsRunning() const { return runner_.IsRunning(); }
    [[nodiscard]] TfrmCrop* CropWindow() const { return crop_; }

signals:
    // After a run has written its last line and the buttons are idle again.
    void runFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void SaveSettings();
    void btnBrowseClick();
    void btnAddClick();
    void btnClearClick();
    void btnCropClick();
    void btnConvertClick();
    void btnAutoRotateClick();
    void btnLandscapeClick();
    void btnStopClick();
    void btnOpenFolderClick();
    void StartRun(RunKind kind);
    void SetRunning(bool running);
    void ShowQueue();
    void RunEnded();

    std::string parameter_;
    ConverterServices services_;
    ViewerLocation viewer_;
    std::vector<std::string> queue_;
    CropBox cropBox_;
    BatchRunner runner_;
    bool shown_ = false;
    bool closeWhenIdle_ = false;

    QLineEdit* txtFolder_ = nullptr;
    QPushButton* btnBrowse_ = nullptr;
    QComboBox* cbInput_ = nullptr;
    QCheckBox* cbRecursive_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnClear_ = nullptr;
    QPlainTextEdit* memoInput_ = nullptr;
    QComboBox* cbOutput_ = nullptr;
    QLineEdit* txtQuality_ = nullptr;
    QCheckBox* cbOverwrite_ = nullptr;
    QPushButton* btnCrop_ = nullptr;
    QSpinBox* txtJobs_ = nullptr;
    QPushButton* btnConvert_ = nullptr;
    QPushButton* btnAutoRotate_ = nullptr;
    QPushButton* btnLandscape_ = nullptr;
    QPlainTextEdit* memoOutput_ = nullptr;
    QPushButton* btnOpenFolder_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    TfrmCrop* crop_ = nullptr;
};

}  // namespace brivel::convert
