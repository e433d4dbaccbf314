#include "ViewerCommand.h"

#include "ViewerState.h"

#include <QCoreApplication>

namespace brivel {

bool PostViewerCommand(int id, long long extra) {
    QObject* frame = TheViewerState().frameWindow;
    if (!frame) return false;
    QCoreApplication::postEvent(frame, new ViewerCommandEvent(id, extra));
    return true;
}

}  // namespace brivel
