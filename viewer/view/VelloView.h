#pragma once
// The view: decodes the document's file through the image services, keeps its pixels, scales them to
// the zoom into the display image and paints it with the overlay. Zoom, fit and scrolling live here;
// the frame owns the window around it.
#include "ImageServices.h"
#include "OverlayText.h"
#include "PixelImage.h"
#include "VelloDoc.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>

namespace brivel {

// What the view asks of the window around it.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    virtual void SetPaneText(int pane, const QString& text) = 0;
    // An image list file was opened as the document: load it and show its first entry.
    virtual void OpenImageList(const std::string& path) = 0;
    // Moves the file list's position to a path that is being shown.
    virtual void SetCurrentFile(const std::string& path) = 0;
    virtual void SetFullscreen(bool on) = 0;
    // Resizes the main window around a display of this size.
    virtual void FitFrameToImage(int displayWidth, int displayHeight) = 0;
    // Windowed fits measure against this: the work area of a maximised window on the window's screen.
    [[nodiscard]] virtual QSize WorkArea() const = 0;
    // The whole screen the window is on.
    [[nodiscard]] virtual QSize ScreenSize() const = 0;
    // The file list's facts for the overlay.
    [[nodiscard]] virtual int ListCount() const = 0;
    [[nodiscard]] virtual int ListIndex() const = 0;  // 1-based
    [[nodiscard]] virtual bool ListSpansSeveralFolders() const = 0;
    // Called after a file was shown (for the recent-file list).
    virtual void DocumentShown(const std::string& path) = 0;
};

// Per-step timings of the last show, in microseconds (for the benchmark mode).
struct ShowTimings {
    long long decodeUs = 0;
    long long scaleUs = 0;
    long long displayUs = 0;
    long long paintUs = 0;
    long long totalUs = 0;
};

class CVelloView : public QAbstractScrollArea {
    Q_OBJECT
public:
    CVelloView(CVelloDoc& document, ViewHost& host, QWidget* parent = nullptr);
    ~CVelloView() override;

    // Shows the document's file: decodes it unless its pixels are already held, installs them at
    // the current zoom, updates the status panes and repaints.
    void ShowDocumentFile();

    // Runs a view command. 1 when the id is the view's, 0 otherwise.
    int ViewDispatcher(int id, int extra = 0);

    // State the frame's enabling rules read.
    [[nodiscard]] bool HasPixels() const;  // a real image, not the placeholder
    [[nodiscard]] bool HasUndoSnapshot() const { return !undo_.IsNull(); }
    [[nodiscard]] bool HasSelection() const;
    [[nodiscard]] const PixelImage& Pixels() const { return pixels_; }
    [[nodiscard]] std::uint64_t FileSize() const { return fileSize_; }
    [[nodiscard]] int TypeCode() const { return typeCode_; }
    [[nodiscard]] QSize DisplaySize() const { return {displayWidth_, displayHeight_}; }
    [[nodiscard]] const QImage& DisplayImage() const { return display_; }
    [[nodiscard]] QPoint ScrollPosition() const;
    [[nodiscard]] const ShowTimings& LastTimings() const { return timings_; }

    // Keeps a copy of the pixels for Undo (the edits call this before they change the image).
    bool SaveUndoSnapshot();
    // Replaces the pixels by an edited image the view now owns, and re-installs it.
    void ReplacePixels(PixelImage image);

    // The layout of the overlay for the present state (what paintEvent draws).
    [[nodiscard]] OverlayFacts CurrentOverlayFacts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void InstallImage(bool newFile);
    void ReleasePixels();
    void ClearSelection();
    void UpdateScrollSize();
    void ScrollBy(int dx, int dy);
    void ScrollTo(int x, int y);
    void Zoom(float factor);
    void UpdateStatusPanes();
    [[nodiscard]] QSize ClientExtent() const;
    [[nodiscard]] QPoint ImageOrigin() const;

    CVelloDoc& document_;
    ViewHost& host_;
    ImageServices& services_;

    PixelImage pixels_;            // owned unless it is the placeholder
    PixelImage undo_;              // the single-level Undo copy
    std::string decodedPath_;      // the path whose pixels are held
    std::uint64_t fileSize_ = 0;
    int typeCode_ = 0;
    bool vectorSource_ = false;
    bool placeholder_ = false;

    QImage display_;
    int displayWidth_ = -1;
    int displayHeight_ = -1;
    QSize scrollSize_;
    bool cursorHidden_ = false;
    bool panning_ = false;
    QPoint dragOrigin_;
    ShowTimings timings_;
};

}  // namespace brivel
