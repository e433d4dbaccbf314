#include "MiniWindowPlace.h"

#include "CompanionSettings.h"
#include "SettingsStore.h"
#include "WindowPlacement.h"

#include <QWidget>

namespace brivel {

void PlaceMiniWindow(QWidget* window) {
    const auto top = StoredKeyInt(kViewerSettingsKey, "MiniTop");
    const auto left = StoredKeyInt(kViewerSettingsKey, "MiniLeft");
    if (!top || !left) return;
    PlaceWindow(window, QPoint(*left, *top));
}

void RememberMiniWindowPlace(const QWidget* window) {
    if (!ProgramPlacesWindows()) return;  // the place stored by an X11 session stays for the next one
    (void)WriteKeyInt(kViewerSettingsKey, "MiniTop", window->y());
    (void)WriteKeyInt(kViewerSettingsKey, "MiniLeft", window->x());
}

}  // namespace brivel
