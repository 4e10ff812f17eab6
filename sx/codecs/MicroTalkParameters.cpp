// Built without floating-point contraction or fast-math (see sx/CMakeLists.txt): the gain table
// must be the product of single-precision roundings in exactly this order.
#include "sx/codecs/MicroTalkParameters.h"

namespace sx {

std::array<float, kMicroTalkGains> MakeMicroTalkGains(std::uint32_t gainBase,
                                                      std::uint32_t gainStep) {
    std::array<float, kMicroTalkGains> gains{};
    gains[0] = 8.0f * static_cast<float>(1 + gainBase);
    const float step = 1.04f + static_cast<float>(gainStep) * 0.001f;
    for (std::size_t i = 1; i < gains.size(); ++i) {
        gains[i] = gains[i - 1] * step;
    }
    return gains;
}

MicroTalkParameters ReadMicroTalkParameters(LsbBitReader& reader) {
    MicroTalkParameters parameters;
    parameters.reducedBandwidth = reader.ReadBit();
    parameters.multipulseThreshold = 32 - reader.Read(4);
    const std::uint32_t gainBase = reader.Read(4);
    const std::uint32_t gainStep = reader.Read(6);
    parameters.gains = MakeMicroTalkGains(gainBase, gainStep);
    return parameters;
}

}  // namespace sx
