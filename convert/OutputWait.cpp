#include "convert/OutputWait.h"

#include <chrono>

#include "platform/system/ExclusiveOpen.h"
#include "platform/system/Sleep.h"

namespace convert {

namespace {

constexpr std::uint32_t kProbePauseMs = 100;
constexpr int kMostPauses = 100;
constexpr std::chrono::milliseconds kEndGrace{2000};

}  // namespace

bool FileIsFree(const std::string& path) {
    return platform::CanOpenExclusively(path);
}

WaitEnd WaitForOutput(const std::string& path, platform::ChildProcess& converter, CommandHost& host,
                      const std::function<bool()>& cancelled) {
    int pauses = 0;
    for (;;) {
        // Asked before the file is probed: a converter that had ended by then has also
        // finished whatever output it was going to leave. What one that failed left behind
        // (a crash may leave a file cut short) is no output.
        const bool converterEnded = !converter.Running();
        const bool converterFailed = converterEnded && !converter.End()->Succeeded();
        if (!converterFailed && FileIsFree(path)) {
            return WaitEnd::OutputReady;
        }
        if (converterEnded) {
            return WaitEnd::ConverterEnded;
        }
        platform::Sleep(kProbePauseMs);
        ++pauses;
        if (pauses > kMostPauses) {
            return WaitEnd::GaveUp;
        }
        host.ProcessMessages();
        if (cancelled()) {
            return WaitEnd::Cancelled;
        }
    }
}

bool LetConverterEnd(platform::ChildProcess& converter, CommandHost& host,
                     const std::function<bool()>& cancelled) {
    const auto deadline = std::chrono::steady_clock::now() + kEndGrace;
    while (converter.WaitFor(platform::ChildProcess::kPumpSlice) &&
           std::chrono::steady_clock::now() < deadline) {
        host.ProcessMessages();
        if (cancelled()) {
            return false;
        }
    }
    return true;
}

}  // namespace convert
