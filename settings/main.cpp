// BrivelSettings: the settings editor of the viewer. It takes no parameters.
#include "ProgramIcons.h"
#include "SettingsForm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brivel Viewer Settings"));
    brivel::InstallProgramIcon();
    brivel::TForm1 form;
    // OK and Cancel end the program, as does closing the window.
    QObject::connect(&form, &QDialog::finished, &application, &QApplication::quit);
    form.show();
    return application.exec();
}
