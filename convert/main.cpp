// BrivelConvert: converts a queue of image files by running the viewer once per file.
#include <QApplication>

#include "BatchConvertForm.h"
#include "ProgramIcons.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brivel"));
    QApplication::setApplicationName(QStringLiteral("Brivel Batch Convert"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brivel Batch Convert"));
    brivel::InstallProgramIcon();
    const std::string parameter = argc > 1 && argv[1] ? argv[1] : "";
    brivel::convert::TfrmBatchConvert form(parameter, brivel::convert::DefaultConverterServices());
    form.show();
    return application.exec();
}
