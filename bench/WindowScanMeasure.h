#pragma once

#include <cstdint>
#include <string>

namespace bench {

// What a scan through the real main window costs: Open File clicked (or Open Folder… chosen from
// the list's menu), the dialog answered with the container (or folder), and the count message
// closed at once.
struct WindowScanFigures {
    double seconds = 0;           // from the click to the count message
    double longestGapMs = 0;      // the longest time the window went without handling events
    std::int64_t pumps = 0;       // how often it handled them
    double longestAnswerMs = -1;  // the slowest answer to a close request (-1: none was made)
    std::int64_t closeRequests = 0;
    std::int32_t rows = 0;
    double residentGrowthMiB = 0;  // resident memory once the list is laid out, less before
    double peakGrowthMiB = 0;      // the peak during the scan less the resident memory before
};

// Scans the container through a main window of its own (Qt's offscreen platform unless another
// is set), measuring the time between two rounds of event handling. With closeRequests, another
// thread asks the window to close every 5 ms while the scan runs and the time to each answer
// is measured; the requests end nothing, as the benchmark never runs the event loop itself.
// With folder, path is a folder scanned through Open Folder…; close requests would end that scan,
// so none are made then.
WindowScanFigures MeasureWindowScan(const std::string& path, bool closeRequests,
                                    bool folder = false);

}  // namespace bench
