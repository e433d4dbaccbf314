// The README's screenshot of the batch converter: the real window over a folder of pictures, after
// Add and a conversion to WebP with the viewer beside this program's build (build/bin/Brivel).
//   xvfb-run -a bench/bench_converter_shot FOLDER OUT.png
// The conversion writes its WebP files into FOLDER: use a copy.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>

#include "BatchConvertForm.h"

int main(int argc, char* argv[]) {
    using namespace brivel::convert;
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER OUT.png\n", argv[0]);
        return 2;
    }
    ConverterServices services = DefaultConverterServices();
    services.locateViewer = [] {
        return ViewerLocation{QCoreApplication::applicationDirPath().toStdString() + "/../bin/Brivel", true};
    };
    TfrmBatchConvert form(std::string(argv[1]) + "/any", services);
    form.show();
    const QString out = QString::fromLocal8Bit(argv[2]);
    QObject::connect(&form, &TfrmBatchConvert::runFinished, &form, [&form, out] {
        QTimer::singleShot(300, &form, [&form, out] {
            const bool saved = form.grab().save(out);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    QTimer::singleShot(300, &form, [&form] {
        form.findChild<QSpinBox*>(QStringLiteral("txtJobs"))->setValue(2);
        form.findChild<QLineEdit*>(QStringLiteral("txtQuality"))->setText(QStringLiteral("80"));
        form.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
        form.findChild<QPushButton*>(QStringLiteral("btnConvert"))->click();
    });
    return application.exec();
}
