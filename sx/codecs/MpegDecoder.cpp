#include "sx/codecs/MpegDecoder.h"

#include <mpg123.h>

namespace sx {

struct MpegDecoder::Handle {
    mpg123_handle* mh = nullptr;
    ~Handle() {
        if (mh != nullptr) {
            mpg123_delete(mh);
        }
    }
};

namespace {

// The library's own choice of synthesis code: the fastest one for the processor it runs on
// (SSE or AVX on x86-64), which takes about half the time of the portable "generic" one. The
// implementations round the last bit of a float differently, so a sample may differ by 1 from one
// processor to another; the codec's rules allow that.
constexpr const char* kDefaultDecoder = nullptr;

// Every option that changes the samples is set here, whatever the library's defaults are.
bool Configure(mpg123_handle* mh) {
    // Float output, converted to 16 bits by the converter itself. Setting the flags as a whole
    // also leaves these off: gapless trimming (the start delays are the converter's own rules,
    // and the library could otherwise trim on seeing an encoder-information frame), forced mono
    // or stereo, resampling, and decoding an encoder-information frame as audio (such a frame
    // is read as information and gives no samples, as by default). Quiet: the library must not
    // print into the converter's output.
    const long flags = MPG123_FORCE_FLOAT | MPG123_QUIET;
    return mpg123_param2(mh, MPG123_FLAGS, flags, 0) == MPG123_OK &&
           // Native rate and channel count, 32-bit float only.
           mpg123_format_none(mh) == MPG123_OK &&
           mpg123_format2(mh, 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) == MPG123_OK &&
           mpg123_param2(mh, MPG123_FORCE_RATE, 0, 0) == MPG123_OK &&
           mpg123_param2(mh, MPG123_DOWN_SAMPLE, 0, 0) == MPG123_OK &&
           // No volume change: neither a replay-gain adjustment nor an output scale.
           mpg123_param2(mh, MPG123_RVA, MPG123_RVA_OFF, 0) == MPG123_OK &&
           mpg123_param2(mh, MPG123_OUTSCALE, 0, 1.0) == MPG123_OK &&
           // Junk between frames is skipped however long it is, so that one damaged stretch
           // does not end the decode.
           mpg123_param2(mh, MPG123_RESYNC_LIMIT, -1, 0) == MPG123_OK;
}

}  // namespace

MpegDecoder::MpegDecoder() : handle_(std::make_unique<Handle>()) {
    int error = MPG123_OK;
    handle_->mh = mpg123_new(kDefaultDecoder, &error);
    failed_ = handle_->mh == nullptr || !Configure(handle_->mh) || !OpenFeed();
}

MpegDecoder::~MpegDecoder() = default;
MpegDecoder::MpegDecoder(MpegDecoder&&) noexcept = default;
MpegDecoder& MpegDecoder::operator=(MpegDecoder&&) noexcept = default;

bool MpegDecoder::OpenFeed() {
    channels_ = 0;
    framesDecoded_ = 0;
    return mpg123_open_feed(handle_->mh) == MPG123_OK;
}

bool MpegDecoder::Usable() const {
    return !failed_ && handle_ != nullptr && handle_->mh != nullptr;
}

bool MpegDecoder::Feed(std::span<const std::uint8_t> bytes) {
    if (!Usable()) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    failed_ = mpg123_feed(handle_->mh, bytes.data(), bytes.size()) != MPG123_OK;
    return !failed_;
}

MpegDecoder::Result MpegDecoder::Read(std::vector<float>& out) {
    return Read([&out](std::span<const float> samples, int) {
        out.insert(out.end(), samples.begin(), samples.end());
    });
}

MpegDecoder::Result MpegDecoder::Read(const FrameSink& frame) {
    if (!Usable()) {
        return Result::Failed;
    }
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int status = mpg123_decode_frame(handle_->mh, &frameNumber, &audio, &bytes);
        if (status == MPG123_NEED_MORE || status == MPG123_DONE) {
            return Result::NeedMore;
        }
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            if (mpg123_getformat(handle_->mh, &rate, &channels, &encoding) != MPG123_OK ||
                encoding != MPG123_ENC_FLOAT_32) {
                failed_ = true;
                return Result::Failed;
            }
            const bool changed = channels_ != 0 && channels != channels_;
            channels_ = channels;
            if (changed) {
                return Result::ChannelsChanged;
            }
            continue;
        }
        if (status != MPG123_OK) {
            failed_ = true;
            return Result::Failed;
        }
        ++framesDecoded_;
        // With float output the library's buffer (its own allocation, aligned for any type)
        // holds the frame as floats, written as such: they are read where they are.
        const std::size_t count = bytes / sizeof(float);
        if (count != 0) {
            frame(std::span(reinterpret_cast<const float*>(audio), count), channels_);
        }
    }
}

const char* MpegDecoder::DecoderName() const {
    return Usable() ? mpg123_current_decoder(handle_->mh) : "";
}

bool MpegDecoder::Reset() {
    if (handle_ == nullptr || handle_->mh == nullptr) {
        return false;
    }
    mpg123_close(handle_->mh);
    failed_ = !OpenFeed();
    return !failed_;
}

void MpegDecoder::Close() {
    handle_.reset();
    failed_ = true;
}

}  // namespace sx
