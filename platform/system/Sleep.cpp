/*
 * Passes a pause through the installed pause seam when one is in force, else suspends the calling
 * thread.
 */
#include "platform/system/Sleep.h"

#include <chrono>
#include <thread>

namespace platform {

void Sleep(std::uint32_t milliseconds) {
    if (PauseSeam* installed = InstalledSeam<PauseSeam>()) {
        installed->Pause(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
