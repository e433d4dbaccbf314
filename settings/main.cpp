// BrivelSettings: the settings editor of the viewer. It takes no file; it answers --help and --version.
#include "CompanionCommandLine.h"
#include "ProgramIcons.h"
#include "SettingsForm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Answered before any window exists, so they work without a display.
    const int status = brivel::AnswerCompanionLine(
        brivel::ParseCompanionLine(argc, argv), "BrivelSettings",
        "Usage:\n"
        "  BrivelSettings              edit the settings of the Brivel viewer in a window\n"
        "  BrivelSettings --help | -h  show this text\n"
        "  BrivelSettings --version    show the version\n");
    if (status >= 0) return status;
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brivel Viewer Settings"));
    brivel::InstallProgramIcon();
    // A Wayland compositor takes the window's icon and name from the desktop entry this names.
    QGuiApplication::setDesktopFileName(QStringLiteral("brivel-settings"));
    brivel::TForm1 form;
    // OK and Cancel end the program, as does closing the window.
    QObject::connect(&form, &QDialog::finished, &application, &QApplication::quit);
    form.show();
    return application.exec();
}
