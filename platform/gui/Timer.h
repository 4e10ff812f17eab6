#pragma once

#include <QTimer>

#include <functional>

namespace platform {

// A timer of the window: while enabled, runs onTimer through RunHandler every interval, from
// the event loop (and so also from the pumps of a command that runs).
class TTimer : public QTimer {
    Q_OBJECT
  public:
    explicit TTimer(QObject* parent);

    void SetInterval(int milliseconds) { setInterval(milliseconds); }
    void SetEnabled(bool enabled);
    bool Enabled() const { return isActive(); }

    std::function<void()> onTimer;
};

}  // namespace platform
