// BrivelConvert: converts a queue of image files by running the viewer once per file.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow form;
    form.setObjectName(QStringLiteral("TfrmBatchConvert"));
    form.setWindowTitle(QStringLiteral("Brivel Batch Convert"));
    form.show();
    return application.exec();
}
