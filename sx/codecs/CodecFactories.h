#pragma once

// How the decoder of each codec that this converter decodes is made, by codec id. The codec
// table (sx/CodecTable.h) says what a codec is and whether it is decoded; this is the other half,
// which needs the codecs themselves.

#include <cstdint>
#include <memory>

#include "sx/CodecDecoder.h"
#include "sx/Status.h"
#include "sx/StreamInfo.h"

namespace sx {

// Makes the decoder of one stream that passed CheckDecodable; or returns null and puts into
// `refusal` why this stream of the codec cannot be decoded (a missing coefficient table, a
// library that does not start).
using DecoderFactory = std::unique_ptr<CodecDecoder> (*)(const StreamInfo& info, Problem& refusal);

// The factories, each defined in its codec's file.
std::unique_ptr<CodecDecoder> MakePcmDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeStereoPackedDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeAdpcmDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeDviImaDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeMicroTalkDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeMpegLayer2Decoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeMpegLayer3Decoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeL3CustomDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakePsAdpcmDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeVadpcmDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeDspAdpcmDecoder(const StreamInfo& info, Problem& refusal);
std::unique_ptr<CodecDecoder> MakeFixedImaDecoder(const StreamInfo& info, Problem& refusal);

// True when the codec id has a factory: exactly the rows of the codec table that are decoded.
bool HasDecoderFactory(std::uint32_t id);

// Makes the decoder of a stream that passed CheckDecodable; null, with the refusal in
// `refusal`, when the codec's factory cannot decode this stream.
std::unique_ptr<CodecDecoder> MakeDecoder(const StreamInfo& info, Problem& refusal);

}  // namespace sx
