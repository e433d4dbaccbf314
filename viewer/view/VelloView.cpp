/*
 * Loads the document's file through the image services, scales it to the current zoom and paints
 * it in a scrolling viewport with the selection and the information text on top. ShowDocumentFile
 * is the main path: it decodes when the path differs from the one decoded last, then InstallImage
 * settles the zoom and builds display_, UpdateScrollSize sets the scroll ranges from it, and a
 * repaint follows. pixels_ holds the image at full size and pixelOwner_ says who may free it,
 * while display_ is the scaled, colour converted copy that paintEvent draws. Zoom, fullscreen and
 * animation state live in the shared ViewerState, so commands change it there and call
 * ShowDocumentFile again. Mouse events go to the selection tracker first, then to the gestures,
 * then to panning.
 */
#include "VelloView.h"

#include "ColourText.h"
#include "CommandTable.h"
#include "DisplayColours.h"
#include "DisplayImage.h"
#include "ExifReader.h"
#include "PastedImage.h"
#include "PrefetchCache.h"
#include "SelectionMath.h"
#include "SettingsSchema.h"
#include "StatusTexts.h"
#include "VideoFacts.h"
#include "ViewerCommand.h"
#include "ViewerSettings.h"
#include "ViewerState.h"
#include "ZoomMath.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace brivel {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot distort it. Fractions are cut off:
// anything under one microsecond gives 0.
long long MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// Shown when nothing can read a file: one black, fully transparent pixel, never freed.
Pixel gPlaceholderPixel = 0;
// Whoever stores this in pixels_ must set PixelOwner::Placeholder with it: ReleasePixels then
// leaves the static pixel alone, and HasPixels reports that there is no real image.
PixelImage Placeholder() { return {&gPlaceholderPixel, 1, 1}; }

// Only `text` is folded to lower case, so `suffix` must be given in lower case: "A.LST" matches
// ".lst", but nothing with a letter there would match ".LST".
bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const std::size_t length = std::char_traits<char>::length(suffix);
    // Without this check the unsigned subtraction below would wrap around for a text shorter than
    // the suffix.
    if (text.size() < length) return false;
    // The cast to unsigned char is needed for paths with bytes above 127: tolower is undefined for
    // negative values other than EOF.
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - length + i])) != suffix[i]) return false;
    return true;
}

// The colour is packed as 0xRRGGBB and taken apart by shifts. With no setting the value is
// 0x00FF00, which gives red 0, green 255, blue 0.
QColor OverlayColour() {
    const std::string text = ReadTextSetting("OSDColour");
    const std::uint32_t rgb = text.empty() ? 0x00FF00u : ParseColourText(text.c_str());
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// "Courier New", bold, 28 pixels from the top of the tallest letter cell to the bottom of the lowest.
QFont OverlayFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    font.setPixelSize(28);
    const int cell = QFontMetrics(font).height();
    // Shrinks the font in proportion when its cell is too tall: a cell of 32 gives 28 * 28 / 32 =
    // 24 pixels. The division rounds down, and the lower limit of 1 keeps the size valid for Qt.
    if (cell > 28) font.setPixelSize(std::max(1, 28 * 28 / cell));
    return font;
}

}  // namespace

// The tracker and the gesture callback both refer back to this view, so they must not be used
// after it is gone. When the gestures stop showing their cursor, RestoreCursor decides what comes
// back, because in fullscreen that may be the hidden cursor.
CVelloView::CVelloView(CVelloDoc& document, ViewHost& host, QWidget* parent)
    : QAbstractScrollArea(parent),
      document_(document),
      host_(host),
      services_(TheImageServices()),
      tracker_(document, *this),
      gestures_([this](bool shown) { shown ? viewport()->setCursor(Qt::ArrowCursor) : RestoreCursor(); }) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the whole viewport itself, so Qt is told not to erase it first, which
    // avoids flicker. If paintEvent ever left a part uncovered, old content could remain there.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);  // the selection's cursors follow the mouse
    setContextMenuPolicy(Qt::PreventContextMenu);  // the right button draws gestures
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    ViewerState& state = TheViewerState();
    state.view = this;
    state.fullscreen = false;
}

// The animation goes first: EndAnimation drops a canvas the view merely borrows, after which
// ReleasePixels has to deal only with pixels of the view's own.
CVelloView::~CVelloView() {
    EndAnimation();
    ReleasePixels();
    FreeImage(undo_);
    ViewerState& state = TheViewerState();
    // If another view has registered itself in the meantime, its pointer must stay.
    if (state.view == this) state.view = nullptr;
}

// False for the placeholder too, so an unreadable file allows no selection and no wheel zoom
// although its single pixel is installed and measured like an image.
bool CVelloView::HasPixels() const { return !pixels_.IsNull() && pixelOwner_ != PixelOwner::Placeholder; }

// Judged by the view rectangle, not the image one, so DeriveSelectionDisplay must have run after
// `image` was set.
bool CVelloView::HasSelection() const {
    for (const TrackerObject& object : document_.Selections())
        if (!object.display.isEmpty()) return true;
    return false;
}

// front() is valid because the list keeps at least one object: the document starts with one and
// ClearSelection puts one back.
std::optional<ImageRect> CVelloView::SelectionInImage() const {
    if (!HasSelection() || !HasPixels()) return std::nullopt;
    return ClampToImage(document_.Selections().front().image, pixels_.width, pixels_.height);
}

// Draws afresh from the decoded file, not from pixels_. An edit or an undo clears vectorSource,
// and from then on this returns an empty image, since the file no longer matches what is shown.
PixelImage CVelloView::RenderDrawing(int width, int height) const {
    if (!TheViewerState().vectorSource || !HasPixels() || !services_.renderVector) return {};
    return services_.renderVector(decodedPath_, width, height);
}

// Right and bottom are inclusive here, unlike in ImageRect. If the conversion yields no rectangle,
// the present selection stays as it is.
void CVelloView::SetSelection(long long top, long long left, long long right, long long bottom) {
    const auto rect = SelectionFromInclusive(top, left, right, bottom, pixels_.width, pixels_.height);
    if (rect) SelectImageRect(*rect);
}

// The checks come before ClearSelection, so a rejected rectangle leaves the old selection in
// place. Replacing an existing selection emits selectionChanged twice: once from ClearSelection,
// when nothing is selected, and once at the end.
void CVelloView::SelectImageRect(const ImageRect& rect) {
    const auto clamped = ClampToImage(rect, pixels_.width, pixels_.height);
    if (!clamped || !HasPixels()) return;
    ClearSelection();
    document_.Selections().front().image = *clamped;
    DeriveSelectionDisplay();
    emit selectionChanged();
}

// Must run again whenever the zoom or the pixel ratio of display_ changes, because both enter
// ViewScale. The image rectangles are the source and are not touched.
void CVelloView::DeriveSelectionDisplay() {
    const double scale = ViewScale();
    for (TrackerObject& object : document_.Selections()) object.display = DisplayRectOf(object.image, scale);
}

// Frees the buffer only if the view owns it. An animation's canvas belongs to ViewerState and the
// placeholder is static, so for those just the reference is dropped. Resetting both members makes
// a second call harmless.
void CVelloView::ReleasePixels() {
    if (pixelOwner_ == PixelOwner::View) FreePixels(pixels_.pixels);
    pixels_ = PixelImage{};
    pixelOwner_ = PixelOwner::None;
}

// The view lets go of the canvas before ClearAnimation, so that pixels_ does not go on pointing
// into an animation that has ended.
void CVelloView::EndAnimation() {
    ViewerState& state = TheViewerState();
    if (pixelOwner_ == PixelOwner::Animation) ReleasePixels();
    if (state.animationPresent) ClearAnimation(state);
}

// Makes pixels_ safe to modify and keep: an animation's current frame becomes a still image of the
// view, and the animation ends. Returns false when there is nothing to own, that is for no pixels
// or the placeholder.
bool CVelloView::TakePixelOwnership() {
    if (pixels_.IsNull() || pixelOwner_ == PixelOwner::Placeholder) return false;
    if (pixelOwner_ == PixelOwner::Animation) {
        ViewerState& state = TheViewerState();
        std::lock_guard guard(state.lock);
        // The canvas has to be detached before ClearAnimation, otherwise the animation and the
        // view would both claim the same buffer.
        if (state.canvas.pixels == pixels_.pixels) state.canvas = PixelImage{};  // now ours, not the animation's
        pixelOwner_ = PixelOwner::View;
        ClearAnimation(state);
    }
    return pixelOwner_ == PixelOwner::View;
}

// Converts device pixels to the viewport's logical pixels, rounding up so that the last partial
// pixel can still be scrolled to: 1001 at a ratio of 2 gives 501. The size -1 left by a failed
// install comes out as 0 by 0.
QSize CVelloView::PaintedSize() const {
    if (displayWidth_ <= 0 || displayHeight_ <= 0) return {0, 0};
    const double ratio = display_.isNull() ? 1.0 : display_.devicePixelRatio();
    return {static_cast<int>(std::ceil(displayWidth_ / ratio)), static_cast<int>(std::ceil(displayHeight_ / ratio))};
}

// A zoom of zero or less is not a factor (negative values are fit rules that InstallImage
// resolves), so it counts as 100 % here.
float CVelloView::EffectiveZoom() const {
    const float zoom = TheViewerState().zoom;
    return zoom > 0 ? zoom : 1.0f;
}

// Logical view pixels per image pixel: a zoom of 1.5 on a screen with ratio 2 gives 0.75. The
// ratio stored in display_ is preferred, as that is the one the picture on screen was made with.
double CVelloView::ViewScale() const {
    const double ratio = display_.isNull() ? devicePixelRatioF() : display_.devicePixelRatio();
    return EffectiveZoom() / (ratio > 0 ? ratio : 1.0);
}

// A drag in progress is dropped first, so that it cannot write into the object replaced below.
// `had` is read before the list is reset, and the signal is sent only if there was something to
// clear.
void CVelloView::ClearSelection() {
    tracker_.Abandon();
    const bool had = HasSelection();
    document_.Selections().assign(1, TrackerObject{});
    viewport()->update();
    if (had) emit selectionChanged();
}

QPoint CVelloView::ScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// Serves both for showing a new path and for refreshing the present one. With the path unchanged
// it does not decode but installs pixels_ again, which is how zooming, undo and edits reach the
// screen.
void CVelloView::ShowDocumentFile() {
    const auto start = Clock::now();
    timings_ = ShowTimings{};
    ViewerState& state = TheViewerState();
    const std::string path = document_.PathName();
    // Compared with currentPath, not decodedPath_: reloading the same file empties decodedPath_
    // but keeps the selection.
    if (path != state.currentPath) {
        ClearSelection();
        EndAnimation();
        state.currentPath = path;
    }
    if (path.empty()) {
        for (int pane : {kPanePath, kPaneSize, kPaneZoom, kPaneFileSize}) host_.SetPaneText(pane, QString());
        ReleasePixels();
        FreeImage(undo_);
        decodedPath_.clear();
        display_ = QImage();
        colours_.reset();
        prepared_.reset();
        displayWidth_ = displayHeight_ = displayContentWidth_ = 0;
    } else if (EndsWithNoCase(path, ".lst")) {
        // A list is not an image, so the host takes over and the scrolling and painting below are
        // skipped.
        host_.OpenImageList(path);
        return;
    } else {
        host_.SetPaneText(kPanePath, QString::fromStdString(LoadingText(path)));
        state.progressEnabled = IsProgressLineEnabled();
        // Override cursors stack up in Qt, so this call needs its restoreOverrideCursor below on
        // every way out of this branch.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!IsPastedImagePath(path)) host_.SetCurrentFile(path);
        const bool newFile = path != decodedPath_;
        if (newFile) {
            const auto decodeStart = Clock::now();
            // With an animation of this file running, the loader delivers its next frame: the facts of
            // the file's first load (decoder details, size, type) still describe it.
            const bool nextFrame = state.animationPresent != 0;
            // The old pixels go before the new ones are decoded, so the two need not be in memory
            // together. display_ is a separate copy and keeps the former picture on screen
            // meanwhile.
            ReleasePixels();
            FreeImage(undo_);
            if (!nextFrame) state.ClearLoadFlags();
            // Set back for each load, as PaintEarly allows one first look per load and measures
            // its time from loadStart_.
            earlyShown_ = false;
            loadStart_ = decodeStart;
            EarlyLook early;
            // Both callbacks end in a repaint of the viewport, so the loader has to call them on
            // the GUI thread.
            early.rows = [this](const PixelImage& top, int fullHeight, const DisplayTransform* colours) {
                ShowEarlyRows(top, fullHeight, colours);
            };
            early.preview = [this](const PixelImage& preview, int fullWidth, int fullHeight,
                                   const DisplayTransform* colours) {
                ShowEarlyPreview(preview, fullWidth, fullHeight, colours);
            };
            // A picture of a large image fitted to the window is worth having first: as long as the
            // window's longer side, whatever the image's shape.
            if (!nextFrame && ZoomRuleForNewImage() < 0) {
                // Counted in device pixels, since that is what gets painted: an area of 1600 by
                // 900 at a ratio of 2 asks for a preview 3200 pixels long.
                const QSize area = ClientExtent() * devicePixelRatioF();
                early.previewLongest = std::max(area.width(), area.height());
            }
            ViewLoad loaded = services_.load(path, early);
            // A further frame keeps the colour conversion that came with the file's first load.
            if (!loaded.nextFrame) colours_ = std::move(loaded.colours);
            prepared_ = std::move(loaded.display);
            // Set even when loading failed, so that zooming or repainting does not try the
            // unreadable file again. Reload does try again, because it empties this path.
            decodedPath_ = path;
            if (!nextFrame) {
                fileSize_ = loaded.fileSize;
                typeCode_ = loaded.typeCode;
                state.vectorSource = loaded.vectorSource && !loaded.image.IsNull();
            }
            if (loaded.image.IsNull()) {
                // Installing a real, if tiny, image lets the code below run without a special case
                // for failure.
                pixels_ = Placeholder();
                pixelOwner_ = PixelOwner::Placeholder;
            } else {
                pixels_ = loaded.image;
                // A canvas stays the property of the animation, which goes on using it, so it is
                // marked as borrowed and ReleasePixels will not free it.
                pixelOwner_ = loaded.isCanvas ? PixelOwner::Animation : PixelOwner::View;
            }
            timings_.decodeUs = MicrosecondsSince(decodeStart);
        }
        InstallImage(newFile);
        QApplication::restoreOverrideCursor();
        host_.SetPaneText(kPanePath, QString::fromStdString(path));
        UpdateStatusPanes();
        host_.DocumentShown(path);
    }
    // This needs the display size InstallImage has just set, and the paint below needs the scroll
    // positions this may change.
    UpdateScrollSize();
    const auto paintStart = Clock::now();
    // repaint() paints before it returns, so the time measured around it covers the painting,
    // which update() would put off to the event loop.
    viewport()->repaint();
    timings_.paintUs = MicrosecondsSince(paintStart);
    timings_.totalUs = MicrosecondsSince(start);
}

// Fetches the next frame by loading the same path again. InstallImage gets false, so the zoom the
// user chose is kept and no display image made ahead is looked for.
void CVelloView::AdvanceAnimation() {
    ViewerState& state = TheViewerState();
    const std::string path = document_.PathName();
    if (state.animationPresent && path == state.currentPath) {
        ViewLoad loaded = services_.load(path, {});
        if (loaded.image.IsNull()) {
            // The source cannot go on (a video that can no longer be read): the frame on screen stays
            // as a still image and the animation ends.
            TakePixelOwnership();
            if (state.animationPresent) ClearAnimation(state);
        } else {
            // The loader may hand back the very buffer already held, and releasing it then could
            // free the frame about to be shown.
            if (loaded.image.pixels != pixels_.pixels) ReleasePixels();
            pixels_ = loaded.image;
            pixelOwner_ = loaded.isCanvas ? PixelOwner::Animation : PixelOwner::View;
            decodedPath_ = path;
            InstallImage(false);
            UpdateScrollSize();
            viewport()->repaint();
        }
    }
    ++state.framesShown;
}

QSize CVelloView::ClientExtent() const {
    return TheViewerState().fullscreen ? host_.ScreenSize() : host_.WorkArea();
}

// Turns pixels_ into display_. The order matters: first the zoom is settled, then the pixels are
// scaled, then colours and pixel ratio are applied, and last the selection is derived from the
// result.
void CVelloView::InstallImage(bool newFile) {
    ViewerState& state = TheViewerState();
    // A new still image in a window starts at 100 %. Fullscreen, a locked zoom and a running
    // animation carry the present zoom over.
    if (newFile && !state.fullscreen && !state.lockZoom && !state.animationPresent) {
        state.zoom = state.lockedZoom = 1.0f;
        state.redrawBorders = true;
    }
    // A negative lockedZoom is a fit rule. It is put back for each image because the calculation
    // below overwrites state.zoom with a factor that suits one image size only.
    if (state.lockZoom && state.lockedZoom < 0) state.zoom = state.lockedZoom;
    if (pixels_.IsNull()) {
        display_ = QImage();
        // PaintedSize turns these into 0 by 0, so nothing remains to scroll.
        displayWidth_ = displayHeight_ = displayContentWidth_ = -1;
        return;
    }
    if (state.zoom < 0) {
        const QSize area = ClientExtent();
        state.zoom = FitFactor({state.zoom, pixels_.width, pixels_.height, static_cast<double>(area.width()),
                                static_cast<double>(area.height()), state.fullscreen, FitWidthFactor(),
                                FitHeightFactor()});
        state.redrawBorders = true;
    }

    const auto scaleStart = Clock::now();
    // A display image made ahead of time serves only the install right after its load, and only at the
    // zoom and colours it was made for.
    const std::shared_ptr<PreparedDisplay> prepared = std::move(prepared_);
    // prepared_ was emptied by the move above, so a later zoom cannot pick up the old picture. Any
    // condition that fails leads to normal scaling of pixels_.
    const bool usePrepared = newFile && prepared && !prepared->image.isNull() &&
                             prepared->zoom == state.zoom && !state.vectorSource &&
                             prepared->colourTarget == ScreenProfileGeneration();
    PixelImage scaled;
    const ScaleMethod method = ChooseScaleMethod(state.zoom, state.vectorSource != 0);
    if (usePrepared) {
        // nothing to scale
    } else if (method == ScaleMethod::Vector) {
        // If the size does not fit or there is no renderer, `scaled` stays null and the pixels
        // already decoded are shown instead.
        bool fits = false;
        const ScaledSize size = ScaledSizeFor(pixels_.width, pixels_.height, state.zoom, &fits);
        if (fits && services_.renderVector)
            scaled = services_.renderVector(decodedPath_, size.width, size.height);
    } else {
        scaled = ScaleForZoom(pixels_, state.zoom, {services_.scaleForDisplay, services_.resizeNearest});
    }
    timings_.scaleUs = MicrosecondsSince(scaleStart);
    // A failed scaling shows the pixels unscaled.
    const auto displayStart = Clock::now();
    bool made = usePrepared;
    if (usePrepared) {
        display_ = prepared->image;
        displayContentWidth_ = prepared->contentWidth;
    } else {
        const PixelImage& shown = scaled.IsNull() ? pixels_ : scaled;
        made = MakeDisplayImage(shown, display_);
        if (made) ConvertDisplayColours(display_, colours_.get());
        displayContentWidth_ = made ? shown.width : -1;
    }
    // Can be freed here because display_ does not refer to the scaled buffer.
    FreeImage(scaled);
    // One image pixel per device pixel at 100 %, also on a high-density screen.
    if (made) display_.setDevicePixelRatio(devicePixelRatioF());
    timings_.displayUs = MicrosecondsSince(displayStart);
    displayWidth_ = made ? display_.width() : -1;
    displayHeight_ = made ? display_.height() : -1;
    // A drag measured at the old zoom cannot be finished at the new one.
    tracker_.Abandon();
    // Comes last because ViewScale reads both the new zoom and the pixel ratio just given to
    // display_.
    DeriveSelectionDisplay();
}

// Foretells the zoom InstallImage will start from, without changing any state, so its conditions
// must be kept in step with those there. The result is a factor if positive and a fit rule if
// negative: unlocked in a window it is 1.0, and with a locked rule of -1 it is -1.
float CVelloView::ZoomRuleForNewImage() const {
    const ViewerState& state = TheViewerState();
    float zoom = state.zoom;
    if (!state.fullscreen && !state.lockZoom && !state.animationPresent) zoom = 1.0f;
    if (state.lockZoom && state.lockedZoom < 0) zoom = state.lockedZoom;
    return zoom;
}

// Paints what the view has of an image still loading, once, in place of the image before it.
void CVelloView::PaintEarly(QImage display) {
    // display_ is replaced while pixels_ is still empty; InstallImage builds the final display_
    // once the load returns.
    display.setDevicePixelRatio(devicePixelRatioF());
    display_ = std::move(display);
    displayWidth_ = display_.width();
    displayHeight_ = display_.height();
    earlyShown_ = true;
    // The flag is up just during this repaint and makes paintEvent draw the bare image. The
    // repaint has to be immediate, as the event loop does not run while the load is under way.
    paintingEarly_ = true;
    viewport()->repaint();
    paintingEarly_ = false;
    // At least 1, so that even a very quick first look leaves a time other than zero.
    timings_.earlyUs = std::max(1LL, MicrosecondsSince(loadStart_));
}

// The top rows of a large new image, painted as soon as they fill the window while the rest decodes.
// Only where the whole image will show at 100 % from its top-left corner (windowed, zoom not locked,
// no animation, not scrolled), so that it replaces them in place, pixel for pixel the same.
void CVelloView::ShowEarlyRows(const PixelImage& top, int fullHeight, const DisplayTransform* colours) {
    if (earlyShown_ || ZoomRuleForNewImage() != 1.0f || TheViewerState().fullscreen) return;
    if (horizontalScrollBar()->value() != 0 || verticalScrollBar()->value() != 0) return;
    const double ratio = devicePixelRatioF();
    // Rounded up so that no strip at the edge stays empty: a viewport 801 wide at a ratio of 1.25
    // needs 1002 columns, or fewer if the image is narrower.
    const int columns = std::min(top.width, static_cast<int>(std::ceil(viewport()->width() * ratio)));
    const int rows = std::min(fullHeight, static_cast<int>(std::ceil(viewport()->height() * ratio)));
    // Too few rows so far: leaving without setting earlyShown_ lets a later call with more rows
    // succeed.
    if (columns < 1 || rows < 1 || top.height < rows) return;
    QImage region = MakeDisplayRegion(top, columns, rows);
    if (region.isNull()) return;
    ConvertDisplayColours(region, colours);
    PaintEarly(std::move(region));
    timings_.earlyKind = EarlyKind::TopRows;
}

// A smaller picture of a large new image that will be fitted to the window, scaled to the size the
// whole image will get and painted where it will be, until the whole image takes its place.
void CVelloView::ShowEarlyPreview(const PixelImage& preview, int fullWidth, int fullHeight,
                                  const DisplayTransform* colours) {
    const ViewerState& state = TheViewerState();
    const float rule = ZoomRuleForNewImage();
    if (earlyShown_ || rule >= 0 || state.animationPresent || !services_.scaleForDisplay) return;
    const QSize area = ClientExtent();
    // The same calculation as in InstallImage, fed with the full image's size and not the
    // preview's, so the final picture lands in the same place at the same size.
    const float zoom = FitFactor({rule, fullWidth, fullHeight, static_cast<double>(area.width()),
                                  static_cast<double>(area.height()), state.fullscreen, FitWidthFactor(),
                                  FitHeightFactor()});
    bool fits = false;
    const ScaledSize size = ScaledSizeFor(fullWidth, fullHeight, zoom, &fits);
    // The preview is only ever scaled down. If the final picture is 1200 wide and the preview
    // 1000, nothing is shown early.
    if (!fits || size.width > preview.width || size.height > preview.height) return;
    PixelImage scaled = services_.scaleForDisplay(preview, size.width, size.height);
    QImage shown;
    const bool made = MakeDisplayImage(scaled, shown);
    FreeImage(scaled);
    if (!made) return;
    ConvertDisplayColours(shown, colours);
    PaintEarly(std::move(shown));
    timings_.earlyKind = EarlyKind::Preview;
}

// Runs after InstallImage, when a fit rule has become a real factor that can be shown as the zoom.
// The size is that of the unscaled image.
void CVelloView::UpdateStatusPanes() {
    if (!pixels_.IsNull()) {
        host_.SetPaneText(kPaneSize, QString::fromStdString(PixelSizeText(pixels_.width, pixels_.height)));
        host_.SetPaneText(kPaneZoom, QString::fromStdString(ZoomText(TheViewerState().zoom)));
        host_.SetPaneText(kPaneFileSize, QString::fromStdString(FileSizeText(fileSize_)));
    } else {
        for (int pane : {kPaneSize, kPaneZoom, kPaneFileSize}) host_.SetPaneText(pane, QString());
    }
}

void CVelloView::UpdateScrollSize() {
    ViewerState& state = TheViewerState();
    QSize size = PaintedSize();
    bool hideCursor = false;
    if (state.fullscreen) {
        const QSize screen = host_.ScreenSize();
        // An image that fits the screen counts as exactly as large as the screen, which leaves
        // nothing to scroll, and the cursor is hidden. ImageOrigin centres the image in that room.
        if (size.width() <= screen.width() && size.height() <= screen.height()) {
            size = screen;
            hideCursor = true;
        }
        if (state.lockZoom) ScrollTo(0, 0);
    }
    scrollSize_ = size;
    const QSize port = PortSizeFor(size);
    // The range is what does not fit: content 1500 wide in a port of 1000 gives 0 to 500, and
    // content that fits gives 0 to 0, which HasScrollBars reads as no bar.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - port.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - port.height()));
    horizontalScrollBar()->setPageStep(port.width());
    verticalScrollBar()->setPageStep(port.height());
    horizontalScrollBar()->setSingleStep(std::max(1, port.width() / 16));
    verticalScrollBar()->setSingleStep(std::max(1, port.height() / 12));
    // The cursor is touched only when the hidden state changes. Otherwise each resize or animation
    // frame would wipe out the cursor the tracker or panning has set.
    if (hideCursor != cursorHidden_) {
        cursorHidden_ = hideCursor;
        if (hideCursor)
            viewport()->setCursor(Qt::BlankCursor);
        else
            viewport()->unsetCursor();
    }
}

QSize CVelloView::PortSizeFor(QSize content) const {
    // Measured against the room without scroll bars, not against the viewport as it is: a bar shown
    // for a moment (while the window grows into fullscreen, say) takes its width from the viewport,
    // and a range computed from that smaller viewport would keep the bar there for good.
    const QSize room = maximumViewportSize();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool across = content.width() > room.width();
    bool down = content.height() > room.height();
    // One bar takes room from the other direction, which may then need its own bar too.
    if (across && !down) down = content.height() > room.height() - barHeight;
    // For example a room of 1000 by 800 with bars 15 thick and content of 995 by 900: the height
    // needs a vertical bar, which leaves 985 across, so 995 needs a horizontal bar too. The port
    // is then 985 by 785.
    if (down && !across) across = content.width() > room.width() - barWidth;
    return {room.width() - (down ? barWidth : 0), room.height() - (across ? barHeight : 0)};
}

void CVelloView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollSize();
}

// Repaints everything rather than shifting pixels, because paintEvent works out the image's
// position from the scroll bars each time.
void CVelloView::scrollContentsBy(int, int) { viewport()->update(); }

void CVelloView::ScrollBy(int dx, int dy) {
    if (dx && horizontalScrollBar()->maximum() > 0)
        horizontalScrollBar()->setValue(std::max(0, horizontalScrollBar()->value() + dx));
    if (dy && verticalScrollBar()->maximum() > 0)
        verticalScrollBar()->setValue(std::max(0, verticalScrollBar()->value() + dy));
}

void CVelloView::ScrollTo(int x, int y) {
    horizontalScrollBar()->setValue(x);  // the scroll bar clamps to its far end
    verticalScrollBar()->setValue(y);
}

// Multiplies the present zoom and shows the same file again, which rescales pixels_ without
// decoding.
void CVelloView::Zoom(float factor) {
    ViewerState& state = TheViewerState();
    ClearSelection();
    state.zoom = EffectiveZoom() * factor;
    // Storing the new factor also replaces a negative fit rule. Otherwise InstallImage would put
    // the rule back under a locked zoom and undo this step.
    state.lockedZoom = state.zoom;
    state.redrawBorders = true;
    ShowDocumentFile();
}

// Emptying decodedPath_ is what forces a fresh decode in ShowDocumentFile. A pasted image has no
// file to read again, so the path shown before the paste is used if there is one.
void CVelloView::Reload() {
    ViewerState& state = TheViewerState();
    if (IsPastedImagePath(decodedPath_) && !state.pathBeforePaste.empty()) document_.SetPathName(state.pathBeforePaste);
    decodedPath_.clear();
    ShowDocumentFile();
}

void CVelloView::ScrollToTopRight() {
    // Relies on the scroll bar cutting 65536 down to its maximum, which reaches the right edge for
    // any range up to that.
    ScrollTo(65536, 0);
}

// Returns 1 for a command that belongs to the view, even if there was nothing to do, and 0 for one
// the caller must handle elsewhere.
int CVelloView::ViewDispatcher(Cmd id, int) {
    ViewerState& state = TheViewerState();
    const QSize screen = host_.ScreenSize();
    switch (id) {
    case Cmd::Reinstall: ShowDocumentFile(); return 1;
    case Cmd::Reload: Reload(); return 1;
    case Cmd::ZoomIn: Zoom(kZoomStep); return 1;
    case Cmd::ZoomOut: Zoom(1.0f / kZoomStep); return 1;
    case Cmd::ZoomInTwice: Zoom(2.0f); return 1;
    case Cmd::ZoomOutTwice: Zoom(0.5f); return 1;
    case Cmd::LockZoom: state.lockZoom = !state.lockZoom; return 1;
    case Cmd::Fullscreen: host_.SetFullscreen(!state.fullscreen); return 1;
    case Cmd::FitImage:
        // Fullscreen is left first, so that the painted size is measured afterwards in the
        // windowed state.
        if (state.fullscreen) host_.SetFullscreen(false);
        ClearSelection();
        host_.FitFrameToImage(PaintedSize().width(), PaintedSize().height());
        return 1;
    case Cmd::ScrollHome: ScrollTo(0, 0); return 1;
    case Cmd::ScrollBottomLeft: ScrollTo(0, 65536); return 1;
    case Cmd::ScrollTopRight: ScrollToTopRight(); return 1;
    // Steps follow the screen, not the window: a screen of 1920 by 1080 scrolls 90 pixels down and
    // 120 sideways.
    case Cmd::ScrollDown: ScrollBy(0, screen.height() / 12); return 1;
    case Cmd::ScrollUp: ScrollBy(0, -(screen.height() / 12)); return 1;
    case Cmd::ScrollLeft: ScrollBy(-(screen.width() / 16), 0); return 1;
    case Cmd::ScrollRight: ScrollBy(screen.width() / 16, 0); return 1;
    case Cmd::PageDown: ScrollBy(0, viewport()->height()); return 1;
    case Cmd::PageUp: ScrollBy(0, -viewport()->height()); return 1;
    case Cmd::Information:
        // Runs through 0, 1, 2 and back to 0; paintEvent draws no text at 0.
        state.infoLevel = (state.infoLevel + 1) % 3;
        if (state.infoLevel == 2) {
            const int code = services_.fileTypeCode ? services_.fileTypeCode(state.currentPath) : typeCode_;
            // Cleared before the type is checked, so that a file without such metadata does not
            // show the details of an earlier one.
            ClearExifInfo(state.exif);
            if (code == 2 || code == -2) ReadJpegMetadata(state.currentPath, state.exif);
        }
        state.redrawBorders = true;
        ShowDocumentFile();
        return 1;
    case Cmd::Undo: {
        if (undo_.IsNull()) return 1;
        // The copy is made before the present pixels are released, so a failed copy changes
        // nothing. undo_ keeps its own buffer and can be applied again.
        PixelImage copy = CopyImage(undo_);
        if (copy.IsNull()) return 1;
        ReleasePixels();
        pixels_ = copy;
        pixelOwner_ = PixelOwner::View;
        state.vectorSource = 0;  // the pixels are no longer the decoder's drawing
        ClearSelection();
        // The path still equals decodedPath_, so this installs the restored pixels instead of
        // reading the file.
        ShowDocumentFile();
        return 1;
    }
    default: return 0;
    }
}

// Runs `edit` on pixels_ in place and takes over the undo image it returns. An animation is turned
// into a still image first, and without pixels of its own the view reports Unchanged and does not
// call `edit`.
EditOutcome CVelloView::ApplyEdit(const std::function<EditResult(PixelImage&)>& edit, EditOptions options) {
    if (!TakePixelOwnership()) return EditOutcome::Unchanged;
    // In fullscreen with the cursor hidden, a wait cursor would make it appear.
    const bool waitCursor = !cursorHidden_;
    if (waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    EditResult result = edit(pixels_);
    if (waitCursor) QApplication::restoreOverrideCursor();
    // Taken over before the check for changed pixels, so that the returned buffer has an owner
    // whichever way this ends.
    if (!result.undo.IsNull()) {
        FreeImage(undo_);
        undo_ = result.undo;
    }
    if (!PixelsChanged(result)) return result.outcome;
    TheViewerState().vectorSource = 0;  // edited pixels are scaled like any image from now on
    if (options.clearSelection) ClearSelection();
    // Without a reinstall just display_ is drawn again, as it stands; changed pixels reach it at
    // the next install.
    if (options.reinstall)
        ShowDocumentFile();
    else
        viewport()->update();
    return result.outcome;
}

// Where the image's top-left corner lies in the viewport. Scrolling moves it to negative values,
// and in fullscreen a smaller image is centred: 1200 on a screen 1920 wide starts at 360.
QPoint CVelloView::ImageOrigin() const {
    const ViewerState& state = TheViewerState();
    QPoint origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    if (state.fullscreen) {
        const QSize screen = host_.ScreenSize();
        const QSize painted = PaintedSize();
        if (painted.width() < screen.width()) origin.rx() += (screen.width() - painted.width()) / 2;
        if (painted.height() < screen.height()) origin.ry() += (screen.height() - painted.height()) / 2;
    }
    return origin;
}

// Gathers what the overlay text needs into one value, so that OverlayLines can work from it
// without access to the view.
OverlayFacts CVelloView::CurrentOverlayFacts() const {
    const ViewerState& state = TheViewerState();
    OverlayFacts facts;
    facts.path = state.currentPath;
    facts.spansSeveralFolders = host_.ListSpansSeveralFolders();
    facts.listCount = host_.ListCount();
    facts.listIndex = host_.ListIndex();
    facts.width = pixels_.width;
    facts.height = pixels_.height;
    facts.fileSize = fileSize_;
    facts.fullscreen = state.fullscreen;
    if (state.fullscreen) {
        const QSize screen = host_.ScreenSize();
        const QSize painted = PaintedSize();
        // The same centring as in ImageOrigin but without the scroll offset, which paintEvent adds
        // itself.
        facts.x0 = painted.width() < screen.width() ? (screen.width() - painted.width()) / 2 : 0;
        facts.y0 = painted.height() < screen.height() ? (screen.height() - painted.height()) / 2 : 0;
    }
    facts.drawWidth = PaintedSize().width();
    facts.drawHeight = PaintedSize().height();
    // The type is read from the file at each paint while the details are on.
    facts.typeCode = services_.fileTypeCode ? services_.fileTypeCode(state.currentPath) : typeCode_;
    // When the file gives no type at this moment, the one found at load time is used.
    if (facts.typeCode == 0) facts.typeCode = typeCode_;
    facts.decoderFacts = state.nativeDecode != 0;
    facts.webpHasAlpha = state.webpHasAlpha != 0;
    facts.webpAnimationPlays = state.animationPresent && state.webpAnimation();
    facts.gifTransparent = state.hasAlpha != 0;
    facts.animationPresent = state.animationPresent != 0;
    facts.pngColourType = state.pngColourType;
    facts.videoPlays = state.animationPresent && state.videoAnimation();
    // The cast gives null for a missing source or one that offers no video facts, and the frame
    // rate and audio fields then keep their defaults.
    if (const auto* video = dynamic_cast<const VideoFacts*>(state.animationSource.get()); facts.videoPlays && video) {
        facts.frameRate100 = video->FrameRateHundredths();
        facts.videoHasAudio = video->HasAudio();
    }
    const ExifInfo& e = state.exif;
    facts.exif.present = e.IsExif;
    facts.exif.make = e.CameraMake;
    facts.exif.model = e.CameraModel;
    facts.exif.dateTaken = e.DateTaken;
    facts.exif.iso = e.IsoEquivalent;
    facts.exif.latitudeRef = e.GpsLatitudeRef[0];
    facts.exif.latDegrees = static_cast<int>(e.GpsLatitude[0]);
    facts.exif.latMinutes = static_cast<int>(e.GpsLatitude[1]);
    facts.exif.latSeconds = e.GpsLatitude[2];
    facts.exif.longitudeRef = e.GpsLongitudeRef[0];
    facts.exif.lonDegrees = static_cast<int>(e.GpsLongitude[0]);
    facts.exif.lonMinutes = static_cast<int>(e.GpsLongitude[1]);
    facts.exif.lonSeconds = e.GpsLongitude[2];
    facts.exif.altitude = e.GpsAltitude;
    facts.exif.altitudeRef = e.GpsAltitudeRef;
    facts.exif.comment = e.Comments;
    return facts;
}

void CVelloView::paintEvent(QPaintEvent*) {
    ViewerState& state = TheViewerState();
    QPainter painter(viewport());
    // Windowed the background is black; in fullscreen the margins around the image are black.
    painter.fillRect(viewport()->rect(), Qt::black);
    // The fill above has just covered the borders, which answers any request to redraw them.
    state.redrawBorders = false;
    if (display_.isNull()) return;
    // A first look at an image still loading: no selection, no details of it yet.
    if (paintingEarly_) {
        painter.drawImage(ImageOrigin(), display_);
        return;
    }
    const QPoint origin = ImageOrigin();
    painter.drawImage(origin, display_);
    tracker_.Paint(painter);

    if (state.infoLevel < 1) return;
    const OverlayFacts facts = CurrentOverlayFacts();
    painter.setFont(OverlayFont());
    // drawText places the baseline, while the overlay lines give the top of the text, so the
    // ascent is added to each y.
    const int ascent = painter.fontMetrics().ascent();
    const QColor colour = OverlayColour();
    // Windowed, the overlay scrolls with the image; in fullscreen it is placed on the screen.
    const QPoint shift = state.fullscreen ? QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
                                          : origin;
    auto draw = [&](const OverlayLine& line) {
        const QString text = QString::fromStdString(line.text);
        const QPoint at = shift + QPoint(line.x, line.y + ascent);
        // A black copy one pixel down and to the right goes underneath, which keeps the text
        // legible on bright images.
        painter.setPen(Qt::black);
        painter.drawText(at + QPoint(1, 1), text);
        painter.setPen(colour);
        painter.drawText(at, text);
    };
    for (const OverlayLine& line : OverlayLines(facts, state.infoLevel)) draw(line);
}

void CVelloView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    // The first handler that returns true takes the press and the rest are not asked. Selecting
    // and panning do not compete for the left button: CanTrackSelection requires that there are no
    // scroll bars, StartPanning that there are.
    if (tracker_.MousePress(at, button) || gestures_.MousePress(button) || StartPanning(at, button)) return;
    QAbstractScrollArea::mousePressEvent(event);
}

void CVelloView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Qt::MouseButtons held = event->buttons();
    // Asked in the same order as for a press, so that whoever took the press also gets the moves.
    if (tracker_.MouseMove(at, held) || gestures_.MouseMove(at, held) || ContinuePanning(at, held)) return;
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CVelloView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    if (tracker_.MouseRelease(at, button) || gestures_.MouseRelease(button) || EndPanning(button)) return;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

bool CVelloView::HasScrollBars() const {
    return horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
}

// A selection can be drawn only where the picture stands still and fits the window. A paused
// animation counts as still.
bool CVelloView::CanTrackSelection() const {
    const ViewerState& state = TheViewerState();
    const bool animationPlays = state.animationPresent && !state.animationPaused;
    return !HasScrollBars() && !state.currentPath.empty() && !state.fullscreen && !animationPlays && HasPixels() &&
           !display_.isNull();
}

void CVelloView::RepaintSelection() { viewport()->update(); }

// While the cursor is hidden or the image is being panned, the tracker's wish is ignored, so that
// moving over a handle does not disturb either state.
void CVelloView::ShowTrackerCursor(std::optional<Qt::CursorShape> shape) {
    if (cursorHidden_ || panning_) return;
    if (shape)
        viewport()->setCursor(*shape);
    else
        viewport()->unsetCursor();
}

void CVelloView::RestoreCursor() {
    if (cursorHidden_)
        viewport()->setCursor(Qt::BlankCursor);
    else
        viewport()->unsetCursor();
}

// Refusing when there is nothing to scroll lets the press go on to the base class.
bool CVelloView::StartPanning(QPoint position, Qt::MouseButton button) {
    if (button != Qt::LeftButton || !HasScrollBars()) return false;
    panning_ = true;
    dragOrigin_ = position;
    viewport()->setCursor(Qt::SizeAllCursor);
    return true;
}

bool CVelloView::ContinuePanning(QPoint position, Qt::MouseButtons held) {
    if (!panning_ || !(held & Qt::LeftButton)) return false;
    // Old position minus new, so the image follows the mouse: moving 10 to the right gives -10 and
    // scrolls left. The origin is moved along each time, so each step counts from the last one.
    const QPoint delta = dragOrigin_ - position;
    dragOrigin_ = position;
    ScrollBy(delta.x(), delta.y());
    return true;
}

// Returning false without a pan in progress leaves other releases to the base class.
bool CVelloView::EndPanning(Qt::MouseButton button) {
    if (!panning_ || button != Qt::LeftButton) return false;
    panning_ = false;
    RestoreCursor();
    return true;
}

void CVelloView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The same as Enter: fullscreen on or off, fitted to the screen.
    if (event->button() == Qt::LeftButton && !TheViewerState().currentPath.empty()) {
        host_.RunCommand(Cmd::Fullscreen);
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void CVelloView::wheelEvent(QWheelEvent* event) {
    const bool scrollable = horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
    // Zooms when there is nothing to scroll or Ctrl is held; otherwise the base class scrolls.
    if (!scrollable || (event->modifiers() & Qt::ControlModifier)) {
        const int delta = event->angleDelta().y();
        // One step per event however large the delta is. A purely sideways turn has a y of 0 and
        // does not zoom, but is still accepted below.
        if (delta != 0 && HasPixels()) Zoom(delta > 0 ? kZoomStep : 1.0f / kZoomStep);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CVelloView::keyPressEvent(QKeyEvent* event) {
    // Media keys reach the view first while it has the focus.
    switch (event->key()) {
    case Qt::Key_Back:
    case Qt::Key_MediaPrevious: PostViewerCommand(Cmd::Previous, 0); return;
    case Qt::Key_Forward:
    case Qt::Key_MediaNext: PostViewerCommand(Cmd::NextImage, 0); return;
    case Qt::Key_Refresh: Reload(); return;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay: host_.RunCommand(Cmd::PauseAnimation); return;
    default: break;
    }
    // Keys not handled above get the scroll area's own behaviour, such as scrolling with the arrow
    // keys.
    QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace brivel
