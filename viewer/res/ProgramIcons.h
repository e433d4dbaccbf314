#pragma once
// Brivel's own icons: the program icon of the three programs' windows and dialogs, and the icons of
// the viewer's toolbar, which come from the desktop's icon theme where it has them.
#include <QIcon>

namespace brivel {

// The program icon, at every size the build rendered.
[[nodiscard]] QIcon ProgramIcon();
// Makes the program icon the icon of every window and dialog of this application (the window
// manager, the task switcher and the About and Properties boxes show it). Called once at start.
void InstallProgramIcon();
// The icon Brivel brings for a freedesktop icon name ("edit-paste"); null when it brings none.
[[nodiscard]] QIcon BundledIcon(const char* freedesktopName);
// The desktop theme's icon of that name, else Brivel's own.
[[nodiscard]] QIcon ThemedIcon(const char* freedesktopName);

}  // namespace brivel
