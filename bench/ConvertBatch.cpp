// The batch converter's run without its window, for timing it against a shell loop and the peers:
//   bench_convert_batch VIEWER JOBS QUALITY FILE...
// converts every FILE to WebP at QUALITY with Overwrite, JOBS viewers at a time, through the same
// BatchRunner the window uses. Exits 0 when every file was converted.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BatchRunner.h"

int main(int argc, char* argv[]) {
    using namespace brivel::convert;
    QCoreApplication application(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s VIEWER JOBS QUALITY FILE...\n", argv[0]);
        return 2;
    }
    RunRequest request;
    request.viewerPath = argv[1];
    request.jobs = std::atoi(argv[2]);
    request.options = OptionsForOutput(0);
    request.options.qualityText = argv[3];
    request.options.overwrite = true;
    for (int i = 4; i < argc; ++i) request.queue.emplace_back(argv[i]);

    BatchRunner runner;
    QObject::connect(&runner, &BatchRunner::startFailed, [](const QString& message) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
    QObject::connect(&runner, &BatchRunner::finished, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    runner.Start(request);
    if (runner.IsRunning()) application.exec();
    const bool all = runner.ConvertedCount() == static_cast<int>(request.queue.size());
    if (!all) std::fprintf(stderr, "converted %d of %zu\n", runner.ConvertedCount(), request.queue.size());
    return all ? 0 : 1;
}
