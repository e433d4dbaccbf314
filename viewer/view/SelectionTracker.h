#pragma once
// The selection under the mouse: drawing a new rectangle with a rubber band, moving it by its middle,
// resizing it by one of its eight handles, the cursors that say which, and painting it with a dotted
// outline. The view hands its mouse events and its paint over with one call each.
//
// While a drag runs, Esc ends it where it is, and nothing else sees that key: the frame's Esc (leave
// fullscreen, close the viewer) must not fire in the middle of a drag. The right button also ends a
// drag where it is.
#include "TrackerHandles.h"
#include "VelloDoc.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

class QPainter;

namespace brivel {

// What the tracker needs of the view it works in.
class SelectionSurface {
public:
    virtual ~SelectionSurface() = default;
    // The mouse may make selections now (a windowed image without scroll bars, not a playing animation).
    [[nodiscard]] virtual bool CanTrackSelection() const = 0;
    // Where image pixel (0, 0) lies in the view.
    [[nodiscard]] virtual QPoint SelectionOrigin() const = 0;
    // View pixels per image pixel.
    [[nodiscard]] virtual double SelectionScale() const = 0;
    [[nodiscard]] virtual QSize SelectionImageSize() const = 0;
    virtual void RepaintSelection() = 0;
    // The selection was replaced, changed or removed by the mouse.
    virtual void SelectionChanged() = 0;
    // The cursor the tracker wants; nothing gives the view its own cursor back.
    virtual void ShowTrackerCursor(std::optional<Qt::CursorShape> shape) = 0;
};

class SelectionTracker : public QObject {
public:
    SelectionTracker(CVelloDoc& document, SelectionSurface& surface);
    ~SelectionTracker() override;

    // Each returns true when it took the event. Positions are in view coordinates.
    bool MousePress(QPoint position, Qt::MouseButton button);
    bool MouseMove(QPoint position, Qt::MouseButtons held);
    bool MouseRelease(QPoint position, Qt::MouseButton button);
    void Paint(QPainter& painter) const;

    [[nodiscard]] bool Dragging() const { return drag_ != Drag::None; }
    // Drops a running drag without storing anything (the selection was cleared or the image replaced).
    void Abandon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, RubberBand, Move, Resize };

    void Begin(Drag drag, QPoint at);
    // Ends the drag and stores the rectangle reached.
    void Finish();
    void Stop();
    void UpdateCursor(QPoint position);
    // The view rectangles as they are while dragging, or as stored.
    [[nodiscard]] std::vector<QRect> ShownRects() const;

    CVelloDoc& document_;
    SelectionSurface& surface_;
    Drag drag_ = Drag::None;
    TrackerHit handle_ = TrackerHit::Nothing;  // the handle being dragged
    std::size_t target_ = 0;                   // the object being resized
    QPoint pressAt_;                           // from the image origin
    QPoint at_;                                // the mouse now, from the image origin
    std::vector<QRect> startRects_;            // the view rectangles when the drag began
};

}  // namespace brivel
