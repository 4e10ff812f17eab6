#pragma once

// The converter's output file, written through a temporary file and put in place only when whole:
//
//   sx::OutputFile output(path);
//   if (!output.IsOpen()) return Fail("cannot create output: " + output.ErrorText());
//   const sx::DecodeResult result = sx::DecodeStream(source, output, options);
//   if (!result.KeepOutput()) { output.Discard(); return Fail(sx::Describe(result.problem)); }
//   if (!output.Commit()) return Fail("cannot write output: " + output.ErrorText());

// The converter's output. What stands at the output name decides how it is written:
// - nothing, a regular file, or a symbolic link to a file or to nothing: everything goes to a
//   temporary file beside it, which is renamed onto the output name only when it is complete.
//   The output name thus never shows a partly written file, an older file stays untouched until
//   the new one replaces it (with the older file's permission bits), and a symbolic link is
//   replaced, its target left alone;
// - a named pipe (which a program must be reading) or a character device, or a symbolic link to
//   one (/dev/stdout): written into, never replaced. Where the device can seek (/dev/null) the
//   bytes go straight in; a pipe or a terminal gets the complete file at the end, from an unnamed
//   temporary file, because the sizes in the WAV header are known only then;
// - a symbolic link that must stay, to a file: one that lives in /dev or /proc, one that points
//   into them (to /proc/self/fd/1 or /dev/stdout, when standard output is a file), and one in a
//   directory that we may not change. The file it leads to gets the complete WAV at the end, from
//   its start, and is cut to its length; the link stays. Such a link that leads nowhere is
//   refused;
// - a directory, a socket or a block device, or a symbolic link to one: refused.
// Output that is not committed is dropped and the output name left as it was.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sx/WavWriter.h"
#include "sx/program/TemporaryFile.h"

namespace sx {

class OutputFile : public ByteSink {
  public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the output cannot be written; ErrorText() then says why.
    bool IsOpen() const { return fd_ >= 0; }
    // Why opening, writing or committing failed, as the end of a message line.
    const std::string& ErrorText() const { return errorText_; }

    bool Write(std::span<const std::uint8_t> bytes) override;
    bool RewriteStart(std::span<const std::uint8_t> bytes) override;

    // Puts the complete output in place. On failure nothing is left of it and ErrorText() says
    // why.
    bool Commit();
    // Drops what was written.
    void Discard();

  private:
    enum class Way {
        Replace,  // a temporary file renamed onto the output name
        InPlace,  // a device that can seek, written straight into
        Staged,   // a pipe or a device that cannot seek, given the whole file at the end
    };

    void OpenForReplacing(mode_t mode, bool keepMode);
    void OpenThroughLink();
    // True when the link at the name must not be replaced: see the list above.
    bool LinkMustStay() const;
    // Opens the pipe or character device at the name (behind a link to it with `throughLink`)
    // to write into it.
    void OpenSpecial(mode_t kind, bool throughLink);
    bool Flush();
    bool CopyStagedToDevice();
    bool Fail(int error);
    void Refuse(std::string reason);

    std::filesystem::path target_;
    std::string targetName_;  // the last part of target_, in directoryFd_
    int directoryFd_ = -1;
    Way way_ = Way::Replace;
    std::unique_ptr<TemporaryFile> temporary_;
    int deviceFd_ = -1;
    std::FILE* staging_ = nullptr;
    bool truncateDevice_ = false;  // the staged bytes go into a file, cut to their length after
    int fd_ = -1;  // where the bytes go: the temporary file, the device or the staging file
    std::vector<std::uint8_t> buffer_;
    std::string errorText_;
};

}  // namespace sx
