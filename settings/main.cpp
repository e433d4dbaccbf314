// BrivelSettings: the settings editor of the viewer.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow form;
    form.setObjectName(QStringLiteral("TForm1"));
    form.setWindowTitle(QStringLiteral("Brivel Settings"));
    form.show();
    return application.exec();
}
