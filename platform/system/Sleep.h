#pragma once

#include <cstdint>

#include "platform/files/Seam.h"

namespace platform {

// Suspends the calling thread for the given number of milliseconds, or passes the time as the
// pause seam in force does. Nothing is handled meanwhile: the window does not repaint.
void Sleep(std::uint32_t milliseconds);

// How a pause passes its time. The real one suspends the calling thread; another one, installed
// with ScopedPauseSeam, may count the pauses or act in them instead of waiting.
class PauseSeam {
  public:
    virtual ~PauseSeam() = default;
    virtual void Pause(std::uint32_t milliseconds) = 0;
};

// Installs a seam for the lifetime of this object and restores the previous one afterwards.
using ScopedPauseSeam = ScopedSeam<PauseSeam>;

}  // namespace platform
