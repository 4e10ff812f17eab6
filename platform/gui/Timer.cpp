/*
 * Runs onTimer through RunHandler at each timeout of the underlying QTimer.
 */
#include "platform/gui/Timer.h"

#include "platform/gui/Application.h"

namespace platform {

TTimer::TTimer(QObject* parent) : QTimer(parent) {
    connect(this, &QTimer::timeout, this, [this] {
        if (onTimer) {
            RunHandler(onTimer);
        }
    });
}

void TTimer::SetEnabled(bool enabled) {
    // Starting only when inactive keeps a repeated enable from restarting the running interval,
    // which QTimer::start would do.
    if (enabled && !isActive()) {
        start();
    } else if (!enabled) {
        stop();
    }
}

}  // namespace platform
