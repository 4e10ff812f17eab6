/*
 * Turns a stream's header block into a StreamInfo. ParseHeader checks the first id and the block
 * size, whose byte order it guesses from the size field. It then hands the block to
 * ParseHeaderBlock, which looks for a form id at the payload start or 4 bytes on and dispatches to
 * ParsePatch or ParseFixedLayout. ParsePatch reads the tag list with ReadTags and fills each field
 * the tags leave empty from the platform's row of kPlatforms, while ParseFixedLayout reads fields
 * at fixed offsets. Failures come back through Fail as a Problem with a status and an optional
 * value.
 */
#include "sx/HeaderParser.h"

#include <array>
#include <optional>

#include "sx/ByteOrder.h"

namespace sx {
namespace {

constexpr std::uint32_t kPrefixPatch = 0x50540000;      // "PT" in the top two bytes
constexpr std::uint32_t kIdGenericStream = 0x47535452;  // "GSTR"
constexpr std::uint32_t kIdFixedLayout = 0x5041546C;    // "PATl"
constexpr std::uint32_t kIdFixedDesktop = 0x544D706C;   // "TMpl"
constexpr std::uint32_t kIdFixedConsole = 0x544D786C;   // "TMxl"
// The platform id under which GSTR headers are parsed; it also counts as a new-ADPCM platform at
// version 2.
constexpr std::uint32_t kPlatformGeneric = 0x08;
// A language track's block ids: these two letters, then the language code.
constexpr std::uint32_t kTrackHeaderRole = 0x53480000;  // "SH"
constexpr std::uint32_t kTrackDataRole = 0x53440000;    // "SD"
constexpr std::uint32_t kTrackEndRole = 0x53450000;     // "SE"

// Tags of the patch header; each has a length byte except the four markers at the top.
constexpr std::uint8_t kTagVersion = 0x80;
constexpr std::uint8_t kTagBitsPerSample = 0x81;
constexpr std::uint8_t kTagChannels = 0x82;
constexpr std::uint8_t kTagCodec1 = 0x83;
constexpr std::uint8_t kTagSampleRate = 0x84;
constexpr std::uint8_t kTagTotalSamples = 0x85;
constexpr std::uint8_t kTagLoopStart = 0x86;
constexpr std::uint8_t kTagLoopEnd = 0x87;
constexpr std::uint8_t kTagCodec2 = 0xA0;
constexpr std::uint8_t kTagPadding = 0xFC;
constexpr std::uint8_t kTagFormatSection = 0xFD;
constexpr std::uint8_t kTagAlternativeInfo = 0xFE;
constexpr std::uint8_t kTagEnd = 0xFF;
// A length byte of this value means the real length follows in four big-endian bytes.
constexpr std::uint8_t kLengthLongForm = 0xFF;
// Tags carrying the decoder coefficients of channels 1 to 6.
constexpr std::array<std::uint8_t, kMaxChannels> kCoefficientTags{0x8F, 0x90, 0x91,
                                                                  0xAB, 0xAC, 0xAD};
// A coefficient tag is decoded only when it holds at least 16 signed 16-bit values, that is 32
// bytes.
constexpr std::size_t kCoefficientCount = 16;

// Old codec ids (codec1).
constexpr std::uint32_t kCodec1Pcm = 0x00;
constexpr std::uint32_t kCodec1Ima = 0x02;
constexpr std::uint32_t kCodec1Vadpcm = 0x05;
constexpr std::uint32_t kCodec1PsAdpcm = 0x06;
constexpr std::uint32_t kCodec1Adpcm = 0x07;
constexpr std::uint32_t kCodec1MicroTalk = 0x09;

// Marks a platform row without a version-0 codec, and a codec1 id that TranslateCodec1 does not
// know.
constexpr std::uint32_t kNoCodec = 0xFFFFFFFF;

// What each known platform implies when the header is silent, one row per platform id.
struct PlatformDefaults {
    std::uint32_t id;
    // Byte order of the values decoded from tag payloads, such as the coefficients.
    bool fieldsBigEndian;
    // The version used when the header has no version tag.
    std::uint32_t version;
    std::uint32_t codec1AtVersion0;  // kNoCodec where version 0 has no default
    // Used only when the header has neither a codec2 nor a codec1 tag and no version-0 default
    // applies.
    std::uint32_t codec2;
    // The rate used when the header has no sample-rate tag.
    std::uint32_t sampleRate;
};

// Searched linearly by FindPlatform; an id with no row makes the patch header fail with
// UnknownPlatform and the id as value.
constexpr std::array kPlatforms{
    PlatformDefaults{0x00, false, 0, kCodec1Pcm, kCodecAdpcmPerChannel, 22050},
    PlatformDefaults{0x01, false, 0, kCodec1PsAdpcm, kCodecPsAdpcm, 22050},
    PlatformDefaults{0x02, true, 0, kCodec1Vadpcm, kCodecVadpcm, 22050},
    PlatformDefaults{0x03, true, 0, kCodec1Pcm, kCodecAdpcmPerChannel, 22050},
    PlatformDefaults{0x04, true, 0, kCodec1Pcm, kCodecPcm16BePlanar, 22050},
    PlatformDefaults{0x05, false, 1, kNoCodec, kCodecPsAdpcm, 22050},
    PlatformDefaults{0x06, true, 2, kNoCodec, kCodecPcm16BePlanar, 24000},
    PlatformDefaults{0x07, false, 2, kNoCodec, kCodecPcm16LePlanar, 24000},
    PlatformDefaults{0x08, true, 2, kNoCodec, kCodecAdpcmPerChannel, 48000},
    PlatformDefaults{0x09, true, 3, kNoCodec, kCodecAdpcmPerChannel, 44100},
    PlatformDefaults{0x0A, false, 3, kNoCodec, kCodecAdpcmPerChannel, 22050},
    PlatformDefaults{0x0E, true, 3, kNoCodec, kCodecAdpcmPerChannel, 44100},
    PlatformDefaults{0x10, true, 3, kNoCodec, kCodecDspAdpcm, 32000},
    PlatformDefaults{0x14, false, 3, kNoCodec, kCodecDspAdpcm, 32000},
};

const PlatformDefaults* FindPlatform(std::uint32_t id) {
    for (const auto& row : kPlatforms) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// The tag values the defaults depend on; absent tags stay empty.
struct Tags {
    // Each holds the raw value of its tag; a tag that appears twice keeps the later value.
    std::optional<std::uint32_t> version, bits, channels, codec1, codec2, sampleRate, total,
        loopStart, loopEnd;
};

// The returned info stays default-constructed, so callers must look at the problem before using
// it.
HeaderResult Fail(Status status, std::uint64_t value = 0) {
    HeaderResult result;
    result.problem = Problem{status, value, -1};
    return result;
}

// Only the scalar tags have a member; coefficient and unknown tags get nullptr, so no value of
// theirs is stored here.
std::optional<std::uint32_t>* SlotFor(Tags& tags, std::uint8_t tag) {
    switch (tag) {
        case kTagVersion:
            return &tags.version;
        case kTagBitsPerSample:
            return &tags.bits;
        case kTagChannels:
            return &tags.channels;
        case kTagCodec1:
            return &tags.codec1;
        case kTagSampleRate:
            return &tags.sampleRate;
        case kTagTotalSamples:
            return &tags.total;
        case kTagLoopStart:
            return &tags.loopStart;
        case kTagLoopEnd:
            return &tags.loopEnd;
        case kTagCodec2:
            return &tags.codec2;
        default:
            return nullptr;
    }
}

// Reads the tag list from `pos` up to its end tag. Unknown tags are skipped by their length;
// an entry that would reach past the block, or a block without an end tag, is refused.
Status ReadTags(std::span<const std::uint8_t> block, std::size_t pos, bool fieldsBigEndian,
                Tags& tags, StreamInfo& info) {
    const std::size_t end = block.size();
    while (true) {
        // Running off the block before an end marker is an error, so a truncated list never reads
        // as complete.
        if (pos >= end) {
            return Status::HeaderPastBlock;
        }
        const std::uint8_t tag = block[pos++];
        // Either marker ends the list; nothing after an alternative-info marker is read.
        if (tag == kTagEnd || tag == kTagAlternativeInfo) {
            return Status::Ok;
        }
        // These markers have no length byte: the next byte is already another tag.
        if (tag == kTagPadding || tag == kTagFormatSection) {
            continue;
        }
        if (pos >= end) {
            return Status::HeaderPastBlock;
        }
        // Short form: a single byte gives lengths 0 to 254.
        std::size_t length = block[pos++];
        if (length == kLengthLongForm) {
            // The long form needs four more bytes for its length.
            if (end - pos < 4) {
                return Status::HeaderPastBlock;
            }
            length = LoadU32Be(&block[pos]);
            pos += 4;
        }
        // The length comes from the file: it must stay inside the block before it moves pos.
        if (length > end - pos) {
            return Status::HeaderPastBlock;
        }
        // Payloads of up to four bytes are assembled most significant byte first, whatever
        // fieldsBigEndian says; longer ones leave value at 0. E.g. length 2 with bytes 0xAC 0x44
        // gives 44100.
        std::uint32_t value = 0;
        if (length <= 4) {
            for (std::size_t i = 0; i < length; ++i) {
                value = (value << 8) | block[pos + i];
            }
        }
        if (auto* slot = SlotFor(tags, tag)) {
            *slot = value;
        }
        // The coefficient payload is kept whole as a blob even when it is too short to decode; the
        // 16 values are decoded in the platform's byte order only from 32 bytes or more.
        for (std::size_t ch = 0; ch < kCoefficientTags.size(); ++ch) {
            if (tag == kCoefficientTags[ch]) {
                info.coefficientBlobs[ch].assign(
                    block.begin() + static_cast<std::ptrdiff_t>(pos),
                    block.begin() + static_cast<std::ptrdiff_t>(pos + length));
            }
            if (tag == kCoefficientTags[ch] && length >= 2 * kCoefficientCount) {
                std::array<std::int16_t, kCoefficientCount> values{};
                for (std::size_t i = 0; i < kCoefficientCount; ++i) {
                    values[i] = LoadS16(&block[pos + 2 * i], fieldsBigEndian);
                }
                info.coefficients[ch] = values;
            }
        }
        // The length check above keeps pos at or below end.
        pos += length;
    }
}

// Translates an old codec id into the new one; kNoCodec when the old id is undefined.
std::uint32_t TranslateCodec1(std::uint32_t codec1, std::uint32_t bits, std::uint32_t platform,
                              bool fieldsBigEndian) {
    // Only platform 0x00 gets interleaved PCM; on every other platform PCM is planar. Any bit
    // depth other than 8 is taken as 16.
    const bool desktopInterleaved = platform == 0x00;
    switch (codec1) {
        case kCodec1Pcm:
            if (desktopInterleaved) {
                // E.g. codec1 0 with 8 bits on platform 0x00 gives kCodecPcm8Interleaved; with 16
                // bits and big-endian fields on platform 0x03 it gives kCodecPcm16BePlanar.
                return bits == 8 ? kCodecPcm8Interleaved
                                 : (fieldsBigEndian ? kCodecPcm16BeInterleaved
                                                    : kCodecPcm16LeInterleaved);
            }
            return bits == 8 ? kCodecPcm8Planar
                             : (fieldsBigEndian ? kCodecPcm16BePlanar : kCodecPcm16LePlanar);
        case kCodec1Ima:
            return kCodecDviIma;
        case kCodec1Vadpcm:
            return kCodecVadpcm;
        case kCodec1PsAdpcm:
            return kCodecPsAdpcm;
        case kCodec1MicroTalk:
            return kCodecMicroTalk10;
        case kCodec1Adpcm:
            // Platforms 0x00 and 0x03 take the packed stereo variant, all others the per-channel
            // one.
            return (platform == 0x00 || platform == 0x03) ? kCodecAdpcmStereoPacked
                                                          : kCodecAdpcmPerChannel;
        default:
            return kNoCodec;
    }
}

// `result` arrives with sizesBigEndian, language and, for GSTR, the form already set by
// ParseHeaderBlock, and is filled in place.
HeaderResult ParsePatch(std::span<const std::uint8_t> block, std::size_t tagsAt,
                        std::uint32_t platformId, HeaderResult result) {
    const PlatformDefaults* platform = FindPlatform(platformId);
    if (platform == nullptr) {
        return Fail(Status::UnknownPlatform, platformId);
    }
    StreamInfo& info = result.info;
    info.platform = platformId;
    info.fieldsBigEndian = platform->fieldsBigEndian;

    Tags tags;
    if (Status status = ReadTags(block, tagsAt, info.fieldsBigEndian, tags, info);
        status != Status::Ok) {
        return Fail(status);
    }

    // A missing channel tag means mono; 0 or more than kMaxChannels is refused before anything
    // indexes the per-channel arrays.
    info.channels = tags.channels.value_or(1);
    if (info.channels == 0 || info.channels > kMaxChannels) {
        return Fail(Status::BadChannelCount, info.channels);
    }
    info.version = tags.version.value_or(platform->version);
    if (info.version > 3) {
        return Fail(Status::UnknownVersion, info.version);
    }
    std::optional<std::uint32_t> codec1 = tags.codec1;
    // Only a header that names no codec at all needs the version-0 default of its platform.
    if (!codec1 && !tags.codec2 && info.version == 0) {
        if (platform->codec1AtVersion0 == kNoCodec) {
            return Fail(Status::NoDefaultCodec, platformId);
        }
        codec1 = platform->codec1AtVersion0;
    }
    // A codec2 tag wins, then codec1 (tagged or the version-0 default) translated, then the
    // platform's codec2. E.g. platform 0x02 at version 0 with no codec tags gets codec1 Vadpcm,
    // which translates to kCodecVadpcm.
    if (tags.codec2) {
        info.codec = *tags.codec2;
    } else if (codec1) {
        info.codec =
            TranslateCodec1(*codec1, tags.bits.value_or(16), platformId, info.fieldsBigEndian);
        if (info.codec == kNoCodec) {
            return Fail(Status::UnknownCodec, *codec1);
        }
    } else {
        info.codec = platform->codec2;
    }
    info.sampleRate = tags.sampleRate.value_or(platform->sampleRate);
    // Every version-3 header uses the newer ADPCM, and a version-2 header does so only on
    // platforms 0x00, 0x03 and the generic one.
    info.newAdpcm = info.version == 3 ||
                    (info.version == 2 &&
                     (platformId == 0x00 || platformId == 0x03 || platformId == kPlatformGeneric));
    // Set for the older per-channel ADPCM, and for DSP ADPCM only on platform 0x14.
    info.historyPrefix = (info.codec == kCodecAdpcmPerChannel && !info.newAdpcm) ||
                         (info.codec == kCodecDspAdpcm && platformId == 0x14);
    // Only version-0 streams have no offset table.
    info.offsetTable = info.version >= 1;
    info.totalSamples = tags.total;
    // loopStartTag keeps the raw start even without a loop end, while loopStart is set only
    // together with a loop end.
    info.loopStartTag = tags.loopStart.value_or(0);
    if (tags.loopEnd) {
        info.loopStart = tags.loopStart.value_or(0);
        // The tag's end is inclusive; widening to 64 bits turns the value 0xFFFFFFFF into 2^32
        // instead of wrapping to 0.
        info.loopEndExclusive = std::uint64_t{*tags.loopEnd} + 1;
    }
    return result;
}

// The fixed-layout header: a PATl structure that points to a TMpl (desktop) or TMxl (console)
// section of single fields.
HeaderResult ParseFixedLayout(std::span<const std::uint8_t> block, std::size_t patlAt,
                              HeaderResult result) {
    // The section id and fields lie at fixed offsets from the body, and the body offset is counted
    // from the position of its own field.
    constexpr std::size_t kBodyOffsetField = 0x0C;
    constexpr std::size_t kSectionIdAt = 0x28;
    constexpr std::size_t kFieldsAt = 0x2C;
    constexpr std::size_t kFieldsBytes = 0x18;  // enough for the longer console layout
    // The caller guarantees patlAt + 4 <= block.size(), so this subtraction cannot wrap.
    if (block.size() - patlAt < kBodyOffsetField + 4) {
        return Fail(Status::HeaderPastBlock);
    }
    // The body offset comes from the file: check it against the block before using it.
    const std::uint64_t body =
        patlAt + kBodyOffsetField + std::uint64_t{LoadU32Le(&block[patlAt + kBodyOffsetField])};
    // body is 64-bit, so a huge offset from the file cannot wrap past this check.
    if (body + kFieldsAt + kFieldsBytes > block.size()) {
        return Fail(Status::HeaderPastBlock);
    }
    const std::uint8_t* section = &block[body + kSectionIdAt];
    const std::uint8_t* f = &block[body + kFieldsAt];
    const std::uint32_t sectionId = LoadU32Be(section);
    if (sectionId != kIdFixedDesktop && sectionId != kIdFixedConsole) {
        return Fail(Status::FixedHeaderUnknown);
    }
    const bool console = sectionId == kIdFixedConsole;

    StreamInfo& info = result.info;
    info.form = HeaderForm::FixedLayout;
    info.version = f[0];
    const std::uint32_t bits = f[1];
    info.channels = f[2];
    const std::uint32_t codec = f[3];
    info.sampleRate = LoadU16Le(f + 6);
    // Console sections place these three fields 4 bytes later than desktop ones (0x0C, 0x10, 0x14
    // against 0x08, 0x0C, 0x10); they are read as signed so a negative value can mean absent.
    const auto total = static_cast<std::int32_t>(LoadU32Le(f + (console ? 0x0C : 0x08)));
    const auto loopStart = static_cast<std::int32_t>(LoadU32Le(f + (console ? 0x10 : 0x0C)));
    const auto loopEnd = static_cast<std::int32_t>(LoadU32Le(f + (console ? 0x14 : 0x10)));
    if (info.channels == 0 || info.channels > kMaxChannels) {
        return Fail(Status::BadChannelCount, info.channels);
    }
    // This form knows only codecs 0, 2 and 6; its PCM is 8-bit only when bits is 8.
    switch (codec) {
        // PCM of this header is planar and little-endian.
        case 0x00:
            info.codec = bits == 8 ? kCodecPcm8Planar : kCodecPcm16LePlanar;
            break;
        case 0x02:
            info.codec = kCodecDviIma;
            break;
        case 0x06:
            info.codec = kCodecPsAdpcm;
            break;
        default:
            return Fail(Status::UnknownCodec, codec);
    }
    // Blocks follow the oldest layout, and their count field is taken in the size fields' order.
    info.offsetTable = false;
    info.fieldsBigEndian = info.sizesBigEndian;
    // A negative total leaves totalSamples empty, so the loop is checked later against the decoded
    // length. A loop needs both points non-negative, and the inclusive end becomes exclusive: an
    // end of 99999 gives 100000.
    if (total >= 0) {
        info.totalSamples = static_cast<std::uint32_t>(total);
    }
    if (loopEnd >= 0 && loopStart >= 0) {
        info.loopStart = static_cast<std::uint32_t>(loopStart);
        info.loopEndExclusive = static_cast<std::uint64_t>(loopEnd) + 1;
    }
    return result;
}

}  // namespace

// A track id keeps its low two bytes, the language code, and ORs them into the data and end roles,
// so one header id yields the matching data and end ids.
std::optional<StreamIds> IdsOfHeader(std::uint32_t headerId) {
    if (headerId == kIdHeader) {
        return kDefaultIds;
    }
    constexpr std::uint32_t kRoleMask = 0xFFFF0000;
    // Both code bytes must be upper-case ASCII letters; any other id is not a stream.
    const auto isLetter = [](std::uint32_t byte) { return byte >= 'A' && byte <= 'Z'; };
    if ((headerId & kRoleMask) != kTrackHeaderRole || !isLetter((headerId >> 8) & 0xFF) ||
        !isLetter(headerId & 0xFF)) {
        return std::nullopt;
    }
    const std::uint32_t code = headerId & ~kRoleMask;
    return StreamIds{headerId, kTrackDataRole | code, kTrackEndRole | code};
}

// A real block size is small, so read in the wrong order its low bytes land high and the value
// grows. E.g. bytes 00 00 01 00 read 256 big-endian and 65536 little-endian, so big-endian is
// chosen; equal readings choose little-endian.
bool SizesAreBigEndian(const std::uint8_t* sizeField) {
    return LoadU32Le(sizeField) > LoadU32Be(sizeField);
}

HeaderResult ParseHeaderBlock(std::span<const std::uint8_t> block, bool sizesBigEndian) {
    HeaderResult result;
    result.info.sizesBigEndian = sizesBigEndian;
    if (const std::optional<StreamIds> ids =
            block.size() >= 4 ? IdsOfHeader(LoadU32Be(block.data())) : std::nullopt;
        ids && ids->header != kIdHeader) {
        // A language track copies the last two bytes of its id into language; the default id
        // leaves language empty.
        result.info.language.assign(block.begin() + 2, block.begin() + 4);
    }
    // The header form is found at the payload start or, after one unknown leading field, 4 bytes
    // on.
    for (std::size_t at : {kBlockHeaderBytes, kBlockHeaderBytes + 4}) {
        // A block too short for a form id at this offset ends the search.
        if (block.size() < at + 4) {
            break;
        }
        const std::uint32_t id = LoadU32Be(&block[at]);
        // The low half of a PT id is the platform, read little-endian from at + 2; the tags begin
        // right after the 4-byte id.
        if ((id & 0xFFFF0000) == kPrefixPatch) {
            return ParsePatch(block, at + 4, LoadU16Le(&block[at + 2]), result);
        }
        if (id == kIdGenericStream) {
            // A GSTR id is followed by 4 more bytes, which are skipped before its tags.
            if (block.size() < at + 8) {
                return Fail(Status::HeaderPastBlock);
            }
            result.info.form = HeaderForm::GenericStream;
            return ParsePatch(block, at + 8, kPlatformGeneric, result);
        }
        if (id == kIdFixedLayout) {
            return ParseFixedLayout(block, at, result);
        }
    }
    // Neither offset held a known form id.
    return Fail(Status::UnknownHeader);
}

// `bytes` must hold at least the whole header block; a short buffer gives HeaderCut instead of a
// parse of partial data.
HeaderResult ParseHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || !IdsOfHeader(LoadU32Be(bytes.data()))) {
        return Fail(Status::NotAStream);
    }
    if (bytes.size() < kBlockHeaderBytes) {
        return Fail(Status::HeaderCut);
    }
    // The byte order chosen here becomes sizesBigEndian, which the fixed-layout form also uses for
    // its fields.
    const bool bigEndian = SizesAreBigEndian(&bytes[4]);
    const std::uint32_t size = LoadU32(&bytes[4], bigEndian);
    // A size smaller than the id and size field together, or above kMaxBlockBytes, is refused with
    // the size as value.
    if (size < kBlockHeaderBytes || size > kMaxBlockBytes) {
        return Fail(Status::HeaderBlockSize, size);
    }
    if (size > bytes.size()) {
        return Fail(Status::HeaderCut);
    }
    // Only the header block is passed on; any bytes after it are ignored here.
    return ParseHeaderBlock(bytes.first(size), bigEndian);
}

}  // namespace sx
