#include "MiniWindowPlace.h"

#include "CompanionSettings.h"
#include "SettingsStore.h"
#include "WindowBounds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace brivel {

void PlaceMiniWindow(QWidget* window) {
    const auto top = StoredKeyInt(kViewerSettingsKey, "MiniTop");
    const auto left = StoredKeyInt(kViewerSettingsKey, "MiniLeft");
    if (!top || !left) return;
    const QRect wanted(*left, *top, window->width(), window->height());
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    window->move(screen ? FitIntoArea(wanted, screen->availableGeometry()).topLeft() : wanted.topLeft());
}

void RememberMiniWindowPlace(const QWidget* window) {
    (void)WriteKeyInt(kViewerSettingsKey, "MiniTop", window->y());
    (void)WriteKeyInt(kViewerSettingsKey, "MiniLeft", window->x());
}

}  // namespace brivel
