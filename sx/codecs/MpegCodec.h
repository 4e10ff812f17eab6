#pragma once

// The converter's decoders of the MPEG-based codecs (plain Layer II and III, L3-custom), as the
// codec table makes them; the decoding itself is in MpegStreamDecoder and L3CustomStreamDecoder.

#include "sx/Status.h"
#include "sx/codecs/MpegStreamDecoder.h"

namespace sx {

// The problem that an outcome of the MPEG stream decoders stands for.
Problem MpegProblem(MpegOutcome outcome);

}  // namespace sx
