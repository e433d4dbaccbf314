#pragma once
// The view: decodes the document's file through the image services, keeps its pixels, scales them to
// the zoom into the display image and paints it with the overlay. Zoom, fit and scrolling live here;
// the frame owns the window around it.
//
// Who owns which pixel block, at every moment:
// - `pixels_` is the shown image. Its owner is `pixelOwner_`: the view (it frees the block when it
//   lets go of it), the running animation (the block is ViewerState::canvas; only ClearAnimation
//   frees it, and the view drops its reference before ending an animation), or nobody (the static
//   1 x 1 placeholder, never freed).
// - `undo_` is always the view's own block (a copy or a block an edit handed back).
// - The display image is a QImage with its own memory. A display image prepared ahead of time comes
//   with the load (`prepared_`) and is shared until the install right after that load copies it.
// - Pixels prepared ahead of time belong to the prefetch cache until its record is taken; the load
//   hands them on like any decoder's block, so from then on they are the view's.
// Edits never free or replace `pixels_` themselves: they run through ApplyEdit, which first takes an
// animation canvas over (ending the animation), then stores what the edit hands back as undo.
#include "EditResult.h"
#include "ImageServices.h"
#include "OverlayText.h"
#include "PixelImage.h"
#include "SelectionTracker.h"
#include "StrokeGestures.h"
#include "VelloDoc.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // Runs a command as the user would (its enabling rule checked first). True when it ran.
    virtual bool RunCommand(Cmd id, long long extra = 0) = 0;
};

// How ApplyEdit finishes an edit that changed the pixels.
struct EditOptions {
    // Scale and repaint the changed image (the commands that only change the alpha bytes do not: the
    // display ignores alpha).
    bool reinstall = true;
    bool clearSelection = false;
};

// Per-step timings of the last show, in microseconds (for the benchmark mode).
// What the view painted of an image while it was still decoding.
enum class EarlyKind { None, TopRows, Preview };

struct ShowTimings {
    long long decodeUs = 0;
    long long scaleUs = 0;
    long long displayUs = 0;
    long long paintUs = 0;
    long long totalUs = 0;
    long long earlyUs = 0;  // until a first look at the decoding image was painted; 0: none was
    EarlyKind earlyKind = EarlyKind::None;
};

class CVelloView : public QAbstractScrollArea, private SelectionSurface {
    Q_OBJECT
public:
    CVelloView(CVelloDoc& document, ViewHost& host, QWidget* parent = nullptr);
    ~CVelloView() override;

    // Shows the document's file: decodes it unless its pixels are already held, installs them at
    // the current zoom, updates the status panes and repaints.
    void ShowDocumentFile();

    // Runs a view command. 1 when the id is the view's, 0 otherwise.
    int ViewDispatcher(Cmd id, int extra = 0);

    // The frame advance of a running animation: the loader delivers the animation's next frame, which
    // is installed and painted at once. Nothing else happens per frame: the file list, the recent
    // files, the status panes and the decoder facts (nativeDecode, hasAlpha, file size and type) stay
    // as the file's first load left them. Counts the request as carried out for the clock.
    void AdvanceAnimation();

    // State the frame's enabling rules read.
    [[nodiscard]] bool HasPixels() const;  // a real image, not the placeholder
    [[nodiscard]] bool HasUndoSnapshot() const { return !undo_.IsNull(); }
    [[nodiscard]] bool HasSelection() const;
    // The selection in image pixels, clamped into the image; nothing without one.
    [[nodiscard]] std::optional<ImageRect> SelectionInImage() const;
    // Selects (top, left)-(right, bottom), 1-based and inclusive, clamped into the image; a rectangle
    // that collapses leaves no selection. Repaints.
    void SetSelection(long long top, long long left, long long right, long long bottom);
    // Selects an image rectangle as it stands, clamped into the image; one that covers no pixel leaves
    // no selection. Repaints.
    void SelectImageRect(const ImageRect& rect);
    // Removes the selection (ending a drag of it) and repaints.
    void ClearSelection();
    // Reads the shown file again (a pasted image gives way to the file shown before the paste).
    void Reload();
    // Scrolls to the image's top right corner (where a paddle step starts reading).
    void ScrollToTopRight();
    // A selection drag is running (the mouse button is held on it).
    [[nodiscard]] bool DraggingSelection() const { return tracker_.Dragging(); }
    // The right-button stroke handling (its recognizer's state, for tests).
    [[nodiscard]] const StrokeGestures& Gestures() const { return gestures_; }
    [[nodiscard]] const PixelImage& Pixels() const { return pixels_; }
    // The shown drawing rendered again from its file at another size, as a block the caller owns;
    // null when the image is not an unedited drawing or the rendering fails.
    [[nodiscard]] PixelImage RenderDrawing(int width, int height) const;
    // The block is the animation's canvas (a running or paused animation is shown).
    [[nodiscard]] bool ShowsAnimationCanvas() const { return pixelOwner_ == PixelOwner::Animation; }
    [[nodiscard]] std::uint64_t FileSize() const { return fileSize_; }
    [[nodiscard]] int TypeCode() const { return typeCode_; }
    // The display image's size in device pixels (-1 x -1 while there is none).
    [[nodiscard]] QSize DisplaySize() const { return {displayWidth_, displayHeight_}; }
    // How many columns of the display image show the image; the rest of its width is padding.
    [[nodiscard]] int DisplayContentWidth() const { return displayContentWidth_; }
    // The display image's colours were converted from the file's profile for the screen, so even at
    // 100 % it no longer holds the image's own values.
    [[nodiscard]] bool DisplayColoursConverted() const { return colours_ != nullptr; }
    // The size the display image covers in the view's (device-independent) coordinates.
    [[nodiscard]] QSize PaintedSize() const;
    [[nodiscard]] const QImage& DisplayImage() const { return display_; }
    [[nodiscard]] QPoint ScrollPosition() const;
    [[nodiscard]] const ShowTimings& LastTimings() const { return timings_; }

    // The one way an edit reaches the pixels. `edit` works on the view's own block (an animation
    // canvas is taken over first, which ends the animation) and reports what it did; the undo block it
    // hands back replaces the previous snapshot, a drawing stops being re-rendered from its file, and
    // the image is installed again at the current zoom. The wait cursor shows while the edit runs,
    // unless the mouse cursor is hidden. Returns the edit's outcome; nothing happens without pixels.
    EditOutcome ApplyEdit(const std::function<EditResult(PixelImage&)>& edit, EditOptions options = {});

    // The zoom to convert between image and display pixels: the factor in effect, or 1 while a fit
    // request has not been turned into a factor yet (no image installed).
    [[nodiscard]] float EffectiveZoom() const;
    // View pixels per image pixel: the zoom over the display image's device pixel ratio.
    [[nodiscard]] double ViewScale() const;

    // The layout of the overlay for the present state (what paintEvent draws).
    [[nodiscard]] OverlayFacts CurrentOverlayFacts() const;

signals:
    // A selection appeared, changed or went away (the commands that need one are enabled anew).
    void selectionChanged();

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
    enum class PixelOwner { None, View, Animation, Placeholder };

    void InstallImage(bool newFile);
    // The zoom a new image starts from in InstallImage: a factor, or a fit code (below 0).
    [[nodiscard]] float ZoomRuleForNewImage() const;
    void ShowEarlyRows(const PixelImage& top, int fullHeight, const DisplayTransform* colours);
    void ShowEarlyPreview(const PixelImage& preview, int fullWidth, int fullHeight, const DisplayTransform* colours);
    void PaintEarly(QImage display);
    void ReleasePixels();
    // Drops the view's reference to an animation canvas, then ends the animation.
    void EndAnimation();
    // Makes the shown block the view's own: an animation canvas is detached from the animation,
    // which ends. False when there is nothing the view could own (no image, the placeholder).
    bool TakePixelOwnership();
    // The selection's view rectangle from its image rectangle, at the present zoom.
    void DeriveSelectionDisplay();
    [[nodiscard]] bool HasScrollBars() const;
    bool StartPanning(QPoint position, Qt::MouseButton button);
    bool ContinuePanning(QPoint position, Qt::MouseButtons held);
    bool EndPanning(Qt::MouseButton button);
    void RestoreCursor();

    // SelectionSurface: what the selection tracker asks of the view.
    [[nodiscard]] bool CanTrackSelection() const override;
    [[nodiscard]] QPoint SelectionOrigin() const override { return ImageOrigin(); }
    [[nodiscard]] double SelectionScale() const override { return ViewScale(); }
    [[nodiscard]] QSize SelectionImageSize() const override { return {pixels_.width, pixels_.height}; }
    void RepaintSelection() override;
    void SelectionChanged() override { emit selectionChanged(); }
    void ShowTrackerCursor(std::optional<Qt::CursorShape> shape) override;
    void UpdateScrollSize();
    // The viewport's size once the scroll bars that `content` needs are shown, and no others.
    [[nodiscard]] QSize PortSizeFor(QSize content) const;
    void ScrollBy(int dx, int dy);
    void ScrollTo(int x, int y);
    void Zoom(float factor);
    void UpdateStatusPanes();
    [[nodiscard]] QSize ClientExtent() const;
    [[nodiscard]] QPoint ImageOrigin() const;

    CVelloDoc& document_;
    ViewHost& host_;
    ImageServices& services_;

    PixelImage pixels_;            // the shown image; see the ownership note at the top
    PixelOwner pixelOwner_ = PixelOwner::None;
    PixelImage undo_;              // the single-level Undo copy, the view's own
    std::string decodedPath_;      // the path whose pixels are held
    std::uint64_t fileSize_ = 0;
    int typeCode_ = 0;

    QImage display_;
    std::shared_ptr<const DisplayTransform>
        colours_;                                // the shown file's profile to the screen; null: as it is
    std::shared_ptr<PreparedDisplay> prepared_;  // made ahead of time for the install after the load
    int displayWidth_ = -1;
    int displayHeight_ = -1;
    int displayContentWidth_ = -1;
    QSize scrollSize_;
    bool cursorHidden_ = false;
    bool panning_ = false;
    bool earlyShown_ = false;   // the top rows of the image now loading were painted
    bool paintingEarly_ = false;
    std::chrono::steady_clock::time_point loadStart_;
    QPoint dragOrigin_;
    ShowTimings timings_;
    SelectionTracker tracker_;
    StrokeGestures gestures_;  // right-button strokes
};

}  // namespace brivel
