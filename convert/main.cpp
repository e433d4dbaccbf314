// BrivelConvert: converts a queue of image files by running the viewer once per file.
#include <QApplication>

#include "BatchConvertForm.h"
#include "ProgramIcons.h"
#include "CompanionCommandLine.h"

int main(int argc, char* argv[]) {
    // Answered before any window exists, so they work without a display.
    const brivel::CompanionLine line = brivel::ParseCompanionLine(argc, argv);
    const int status = brivel::AnswerCompanionLine(
        line, "BrivelConvert",
        "Usage:\n"
        "  BrivelConvert [FILE]        convert or rotate a queue of images in a window, by running\n"
        "                              Brivel once per file; FILE's folder fills the folder field\n"
        "  BrivelConvert --help | -h   show this text\n"
        "  BrivelConvert --version     show the version\n"
        "\"--\" ends the switches: a FILE whose name starts with \"-\" follows it.\n");
    if (status >= 0) return status;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivel"));
    QApplication::setApplicationName(QStringLiteral("Brivel Batch Convert"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brivel Batch Convert"));
    brivel::InstallProgramIcon();
    // A Wayland compositor takes the window's icon and name from the desktop entry this names.
    QGuiApplication::setDesktopFileName(QStringLiteral("brivel-convert"));
    const std::string parameter = line.paths.empty() ? std::string() : line.paths.front();
    brivel::convert::TfrmBatchConvert form(parameter, brivel::convert::DefaultConverterServices());
    form.show();
    return application.exec();
}
