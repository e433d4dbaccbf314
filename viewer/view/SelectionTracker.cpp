/*
 * Runs mouse selection as a small state machine. A left press starts a rubber band, a move or a
 * resize; mouse moves only update the pointer position; finishing converts the whole travel since
 * the press into new image rectangles. During the drag, painting derives preview rectangles from
 * the view rectangles saved at its start, so small steps never accumulate rounding. Positions are
 * kept relative to the image origin, and an application-wide event filter is installed exactly
 * while a drag runs.
 */
#include "SelectionTracker.h"

#include "SelectionMath.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

namespace brivel {
namespace {

// A dotted black line over a white one, so the outline shows on dark and light pixels alike.
void DrawOutline(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty()) return;
    // A stroked QRect covers one pixel more than its size; this keeps the line on the rectangle's own
    // outermost pixels.
    const QRect edge(rect.x(), rect.y(), rect.width() - 1, rect.height() - 1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(edge);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(edge);
}

void DrawHandles(QPainter& painter, const QRect& rect) {
    if (rect.isEmpty()) return;
    for (TrackerHit handle : {TrackerHit::TopLeft, TrackerHit::TopRight, TrackerHit::BottomRight,
                              TrackerHit::BottomLeft, TrackerHit::Top, TrackerHit::Right, TrackerHit::Bottom,
                              TrackerHit::Left}) {
        if (!HandleShown(rect, handle)) continue;
        const QRect square = HandleRect(rect, handle);
        painter.fillRect(square, Qt::white);
        // Shrinking by one pixel on each side leaves a white rim, so the black square stays
        // visible on dark pixels.
        painter.fillRect(square.adjusted(1, 1, -1, -1), Qt::black);
    }
}

// The size is the plain difference of the corners: (10, 10) and (4, 13) give a 6 x 3 rectangle at
// (4, 10). A press without movement gives an empty one, which is not drawn.
QRect Normalised(QPoint a, QPoint b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

}  // namespace

// Both arguments are kept as references, so they must outlive the tracker's use.
SelectionTracker::SelectionTracker(CVelloDoc& document, SelectionSurface& surface)
    : document_(document), surface_(surface) {}

// Stop rather than Finish: destruction stores no rectangle and does not call the surface.
SelectionTracker::~SelectionTracker() { Stop(); }

bool SelectionTracker::MousePress(QPoint position, Qt::MouseButton button) {
    // A right press ends the drag at the last recorded pointer position; the position of this
    // press is ignored.
    if (drag_ != Drag::None) {
        if (button == Qt::RightButton) Finish();
        return true;  // no other button starts anything in the middle of a drag
    }
    if (button != Qt::LeftButton || !surface_.CanTrackSelection()) return false;
    const QPoint at = position - surface_.SelectionOrigin();
    auto& objects = document_.Selections();
    // The first object hit in list order wins, and its index is kept because a resize changes that
    // object alone.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const TrackerHit hit = HitTest(objects[i].display, at);
        if (hit == TrackerHit::Nothing) continue;
        handle_ = hit;
        target_ = i;
        Begin(hit == TrackerHit::Middle ? Drag::Move : Drag::Resize, at);
        return true;
    }
    // Reading front() requires the list to hold at least one object; an empty rectangle stands for
    // no selection. The state is read before the list is replaced, so a click with nothing
    // selected reports no change here.
    const bool hadSelection = !objects.front().display.isEmpty();
    objects.assign(1, TrackerObject{});  // a new rectangle replaces the old one
    Begin(Drag::RubberBand, at);
    if (hadSelection) surface_.SelectionChanged();
    return true;
}

bool SelectionTracker::MouseMove(QPoint position, Qt::MouseButtons held) {
    if (drag_ == Drag::None) {
        UpdateCursor(position);
        return false;  // hovering: others may want the move too
    }
    if (!(held & Qt::LeftButton)) {
        Finish();  // the release went elsewhere: the drag ends where it was
        return true;
    }
    at_ = position - surface_.SelectionOrigin();
    surface_.RepaintSelection();
    return true;
}

// Releasing another button during a drag is taken but does not end it.
bool SelectionTracker::MouseRelease(QPoint position, Qt::MouseButton button) {
    if (drag_ == Drag::None) return false;
    if (button == Qt::LeftButton) {
        at_ = position - surface_.SelectionOrigin();
        Finish();
    }
    return true;
}

// Callers must set the handle, target and object list beforehand, since the repaint at the end
// already draws from them and the saved rectangles.
void SelectionTracker::Begin(Drag drag, QPoint at) {
    drag_ = drag;
    pressAt_ = at_ = at;
    startRects_.clear();
    for (const TrackerObject& object : document_.Selections()) startRects_.push_back(object.display);
    // Sees the keys before the shortcuts do, for as long as the drag runs.
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
    surface_.RepaintSelection();
}

void SelectionTracker::Finish() {
    const Drag drag = drag_;
    // The drag kind is copied first because Stop resets it. Stopping before the surface calls
    // below means they see no running drag, and a repaint shows the stored rectangles.
    Stop();
    const double scale = surface_.SelectionScale();
    const QSize size = surface_.SelectionImageSize();
    const QPoint delta = at_ - pressAt_;
    auto& objects = document_.Selections();
    switch (drag) {
    case Drag::RubberBand:
        // When the band covers no pixel, the empty object put in by MousePress stays, so a plain
        // click clears the selection.
        if (const auto image = RubberBandImageRect(pressAt_, at_, scale, size.width(), size.height()))
            objects.front().image = *image;
        break;
    case Drag::Move:
        // The second bound guards against the object list having grown since the drag began.
        for (std::size_t i = 0; i < objects.size() && i < startRects_.size(); ++i)
            objects[i].image = MovedImageRect(objects[i].image, startRects_[i].topLeft(),
                                              startRects_[i].topLeft() + delta, scale);
        break;
    case Drag::Resize:
        if (target_ < objects.size() && target_ < startRects_.size())
            objects[target_].image =
                ResizedImageRect(objects[target_].image, startRects_[target_], handle_, delta, scale);
        break;
    case Drag::None: return;
    }
    // A rectangle that no longer covers any pixel of the image is no selection: the commands that
    // act on the selection would find nothing to act on.
    for (TrackerObject& object : objects) {
        // The clamped rectangle serves only as a test and is discarded, so a selection partly
        // outside the image keeps its full size. The view rectangle is then recomputed to match
        // the image rectangle.
        if (!ClampToImage(object.image, size.width(), size.height())) object.image = ImageRect{};
        object.display = DisplayRectOf(object.image, scale);
    }
    surface_.RepaintSelection();
    surface_.SelectionChanged();
}

// Unlike Finish, this leaves the objects as they are and sends no SelectionChanged, so the caller
// must do any notifying.
void SelectionTracker::Abandon() {
    if (drag_ == Drag::None) return;
    Stop();
    surface_.RepaintSelection();
}

void SelectionTracker::Stop() {
    if (drag_ == Drag::None) return;
    drag_ = Drag::None;
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

// The filter sits on the application, so it sees Esc whichever object the key was meant for.
// Returning true stops delivery; other events take the normal path.
bool SelectionTracker::eventFilter(QObject* watched, QEvent* event) {
    if (drag_ != Drag::None && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Claiming the override keeps Esc from every shortcut; the key press that follows ends the drag.
        event->accept();
        if (event->type() == QEvent::KeyPress) Finish();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Tests objects in the same order as MousePress, so the cursor announces what a press at this
// point would grab.
void SelectionTracker::UpdateCursor(QPoint position) {
    if (!surface_.CanTrackSelection()) {
        surface_.ShowTrackerCursor(std::nullopt);
        return;
    }
    const QPoint at = position - surface_.SelectionOrigin();
    for (const TrackerObject& object : document_.Selections()) {
        const TrackerHit hit = HitTest(object.display, at);
        if (hit != TrackerHit::Nothing) {
            surface_.ShowTrackerCursor(CursorFor(hit));
            return;
        }
    }
    surface_.ShowTrackerCursor(std::nullopt);
}

// The preview moves in view pixels while Finish works in whole image pixels, so when zoomed in the
// outline can jump slightly on release.
std::vector<QRect> SelectionTracker::ShownRects() const {
    const QPoint delta = at_ - pressAt_;
    switch (drag_) {
    case Drag::RubberBand: return {Normalised(pressAt_, at_)};
    case Drag::Move: {
        std::vector<QRect> rects = startRects_;
        for (QRect& rect : rects) rect.translate(delta);
        return rects;
    }
    case Drag::Resize: {
        std::vector<QRect> rects = startRects_;
        if (target_ < rects.size()) rects[target_] = DragHandle(startRects_[target_], handle_, delta);
        return rects;
    }
    case Drag::None: break;
    }
    std::vector<QRect> rects;
    for (const TrackerObject& object : document_.Selections()) rects.push_back(object.display);
    return rects;
}

void SelectionTracker::Paint(QPainter& painter) const {
    painter.save();
    // The rectangles are relative to the image origin, so the painter is shifted there; save and
    // restore keep the shift from reaching the caller's later drawing.
    painter.translate(surface_.SelectionOrigin());
    for (const QRect& rect : ShownRects()) {
        DrawOutline(painter, rect);
        if (drag_ != Drag::RubberBand) DrawHandles(painter, rect);
    }
    painter.restore();
}

}  // namespace brivel
