/*
 * Keeps a progress range and position: each bound setter throws when the new value would cross the
 * other bound, while any position is stored as given and clamped only when read.
 */
#include "platform/files/ProgressModel.h"

#include <algorithm>
#include <utility>

#include "platform/files/Errors.h"

namespace platform {

ProgressModel::ProgressModel(std::string className) : className_(std::move(className)) {}

void ProgressModel::SetMin(std::int32_t value) {
    // Checked against the current maximum, so moving the range from 0..100 to 150..200 needs
    // SetMax(200) before SetMin(150).
    if (value > max_) {
        throw PropertyOutOfRangeError(className_);
    }
    min_ = value;
}

void ProgressModel::SetMax(std::int32_t value) {
    if (value < min_) {
        throw PropertyOutOfRangeError(className_);
    }
    max_ = value;
}

void ProgressModel::SetPosition(std::int32_t value) {
    position_ = value;
}

std::int32_t ProgressModel::ShownPosition() const {
    // std::clamp needs min_ <= max_, which both setters keep.
    return std::clamp(position_, min_, max_);
}

}  // namespace platform
