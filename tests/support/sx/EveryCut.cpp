/*
 * Decodes every prefix of a stream, from `from` bytes to its full length, and reports the first
 * cut that breaks a rule. The rules are a status that is Ok or a cut, a frame count that never
 * falls as the prefix grows, and kept samples that begin the whole stream's decode.
 * findings.frames carries each cut's count on to the next length.
 */
#include "tests/support/sx/EveryCut.h"

#include <algorithm>

#include "sx/codecs/Decoder.h"
#include "tests/support/sx/StreamBuilder.h"

namespace testsupport {

EveryCutFindings CutAtEveryLength(const std::vector<std::uint8_t>& stream, std::size_t from) {
    // The reference decode of the whole stream, against which each kept output is compared.
    const std::vector<std::int16_t> all = ParseWav(sx::DecodeToWav(stream).wav).samples;
    EveryCutFindings findings;
    for (std::size_t length = from; length <= stream.size(); ++length) {
        const std::vector<std::uint8_t> cut(stream.begin(),
                                            stream.begin() + static_cast<std::ptrdiff_t>(length));
        const sx::MemoryDecode decoded = sx::DecodeToWav(cut);
        const sx::DecodeResult& result = decoded.result;
        const std::string where = "cut at " + std::to_string(length) + ": ";
        if (result.problem.status != sx::Status::Ok && !sx::IsCut(result.problem.status)) {
            findings.problem = where + sx::Describe(result.problem);
            return findings;
        }
        if (result.frames < findings.frames) {
            findings.problem = where + "fewer frames than a shorter cut kept";
            return findings;
        }
        findings.frames = result.frames;
        if (result.KeepOutput()) {
            const std::vector<std::int16_t> kept = ParseWav(decoded.wav).samples;
            // The size test comes first, so std::equal never reads past the end of all.
            if (kept.size() > all.size() || !std::equal(kept.begin(), kept.end(), all.begin())) {
                findings.problem = where + "what it keeps is not the start of the whole decode";
                return findings;
            }
        }
    }
    return findings;
}

}  // namespace testsupport
