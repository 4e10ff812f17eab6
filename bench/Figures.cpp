/*
 * Sums up benchmark figures as their lowest, median, highest and mean.
 */
#include "bench/Figures.h"

#include <algorithm>
#include <numeric>

namespace bench {

Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    // In the sorted copy, {4,1,3,2} gives median values[2], which is 3.
    return {values.front(), values[values.size() / 2], values.back(),
            sum / static_cast<double>(values.size())};
}

}  // namespace bench
