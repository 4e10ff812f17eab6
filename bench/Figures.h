#pragma once

#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// How a figure spread over the rounds of a benchmark.
struct Spread {
    double lowest = 0;
    double median = 0;  // the middle value, the upper of the two middle ones in an even count
    double highest = 0;
    double mean = 0;
};

// The spread of the values; all zero where there are none.
Spread SpreadOf(std::vector<double> values);

}  // namespace bench
