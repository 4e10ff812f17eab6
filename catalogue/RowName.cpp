#include "catalogue/RowName.h"

#include <array>
#include <charconv>

namespace catalogue {

void AppendRowName(std::string& out, const std::string& fileName, std::int64_t index) {
    std::array<char, 24> number{};
    const auto written = std::to_chars(number.data(), number.data() + number.size(), index + 1);
    out += fileName;
    out.append(number.data(), written.ptr);
    out += ".asf";
}

std::string RowName(const std::string& fileName, std::int64_t index) {
    std::string name;
    AppendRowName(name, fileName, index);
    return name;
}

}  // namespace catalogue
