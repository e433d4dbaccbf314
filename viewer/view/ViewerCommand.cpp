/*
 * Queues a command as a heap-allocated event for the registered frame; Qt deletes it after
 * delivery.
 */
#include "ViewerCommand.h"

#include "ViewerState.h"

#include <QCoreApplication>

namespace brivel {

bool PostViewerCommand(Cmd id, long long extra) {
    return TheViewerState().frameWindow.With(
        [&](QObject* frame) { QCoreApplication::postEvent(frame, new ViewerCommandEvent(id, extra)); });
}

}  // namespace brivel
