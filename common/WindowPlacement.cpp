#include "WindowPlacement.h"

#include "WindowBounds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace brivel {
namespace {

PlacementRule RunningRule() {
    return PlacementRuleFor(QGuiApplication::platformName().toStdString());
}

}  // namespace

QRect WorkAreaFor(const QRect& bounds) {
    QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool ProgramPlacesWindows() { return RunningRule() == PlacementRule::PlaceAndSize; }

void PlaceWindow(QWidget* window, const QRect& wanted) {
    const PlacementRule rule = RunningRule();
    // Where the compositor places the window, the stored place says nothing about the screen it will
    // open on; the screen Qt gives the new window is the best guess.
    const QScreen* own = rule == PlacementRule::SizeOnly ? window->screen() : nullptr;
    const QRect area = own ? own->availableGeometry() : WorkAreaFor(wanted);
    const AppliedBounds bounds = BoundsToApply(wanted, area, rule);
    if (bounds.topLeft) window->move(*bounds.topLeft);
    if (bounds.size != window->size()) window->resize(bounds.size);
}

void PlaceWindow(QWidget* window, const QPoint& wantedTopLeft) {
    PlaceWindow(window, QRect(wantedTopLeft, window->size()));
}

QPoint TopLeftToRemember(const QWidget* window, const QPoint& stored) {
    return ProgramPlacesWindows() ? window->pos() : stored;
}

}  // namespace brivel
