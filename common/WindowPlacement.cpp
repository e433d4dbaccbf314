#include "WindowPlacement.h"

#include "WindowBounds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace brivel {

QRect WorkAreaFor(const QRect& bounds) {
    QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void PlaceWindow(QWidget* window, const QRect& wanted) {
    const QRect placed = FitIntoArea(wanted, WorkAreaFor(wanted));
    window->move(placed.topLeft());
    if (placed.size() != window->size()) window->resize(placed.size());
}

void PlaceWindow(QWidget* window, const QPoint& wantedTopLeft) {
    PlaceWindow(window, QRect(wantedTopLeft, window->size()));
}

}  // namespace brivel
