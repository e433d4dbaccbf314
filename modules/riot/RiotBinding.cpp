// Riot.so: the image optimiser behind RIOT_LoadFromDIB. The caller's bitmap is read into an image of our
// own, the window runs modally on the caller's (user-interface) thread, and nothing of the module is
// left running when the call returns.
#include "OptimiserWindow.h"
#include "PackedDib.h"
#include "Riot.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <string>

extern "C" __attribute__((visibility("default"))) int RIOT_LoadFromDIB(const RiotDibHandle* dib, void* owner,
                                                                       const char* fileName,
                                                                       const char* /*iniFile*/, int /*flags*/,
                                                                       const char* /*reserved*/) {
    // A window needs a widgets application on this very thread.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || application->thread() != QThread::currentThread()) return -1;
    if (!dib || !dib->bytes) return 0;
    try {
        brivel::PixelImage image = brivel::ReadPackedDib(dib->bytes, dib->size);
        if (image.IsNull()) return 0;
        brivel::COptimiserWindow window(image, fileName ? fileName : "", static_cast<QWidget*>(owner));
        window.exec();
        return 1;
    } catch (...) {
        // Nothing may leave a C function.
        return -1;
    }
}
