/*
 * Converts one input file to a WAV output and reports the outcome as an exit code and a line on
 * `messages`. The input is opened first; the output is created only when it is not the input
 * itself. DecodeStream writes into the output, which is committed only when the result says to
 * keep it. On any failure a regular file at the output name is removed, except when the output is
 * the input. A cut stream that still yielded samples is kept, with a warning giving how many.
 */
#include "sx/Conversion.h"

#include <cstring>
#include <system_error>

#include "sx/ByteSource.h"
#include "sx/Decoder.h"
#include "sx/OutputFile.h"

namespace sx {
namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

int FailWith(std::ostream& messages, const std::string& text) {
    messages << "sx.exe: " << text << "\n";
    return kExitFailed;
}

// After a failed conversion no file may stand at the output name, or a caller would take an
// older file of that name for the result. Only a regular file is removed.
int FailAndClear(const std::filesystem::path& output, std::ostream& messages,
                 const std::string& text) {
    std::error_code error;
    // symlink_status looks at the link itself, so a symlink at the output name is not regular and
    // is left in place; errors land in `error` instead of throwing.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(output, error))) {
        std::filesystem::remove(output, error);
    }
    return FailWith(messages, text);
}

}  // namespace

int ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output,
                std::ostream& messages) {
    FileSource source(input);
    if (!source.IsOpen()) {
        return FailAndClear(
            output, messages,
            "cannot open input " + Quoted(input) + ": " + std::strerror(source.OpenError()));
    }
    // Writing onto the input itself would destroy the stream being read.
    std::error_code ignored;
    // An error here, such as an output that does not exist yet, yields false and counts as
    // different files.
    if (std::filesystem::equivalent(input, output, ignored)) {
        return FailWith(messages, "the output " + Quoted(output) + " is the input file");
    }
    OutputFile target(output);
    if (!target.IsOpen()) {
        return FailAndClear(
            output, messages,
            "cannot create output " + Quoted(output) + ": " + std::strerror(target.Error()));
    }

    const DecodeResult result = DecodeStream(source, target);
    const Status status = result.problem.status;
    if (status == Status::WriteError) {
        target.Discard();
        return FailAndClear(
            output, messages,
            "cannot write output " + Quoted(output) + ": " + std::strerror(target.Error()));
    }
    if (!result.KeepOutput()) {
        target.Discard();
        std::string text = Quoted(input) + ": " + Describe(result.problem);
        // A cut that is not kept decoded nothing, which the message spells out.
        if (IsCut(status)) {
            text += "; nothing decoded, no output written";
        }
        return FailAndClear(output, messages, text);
    }
    if (!target.Commit()) {
        return FailAndClear(
            output, messages,
            "cannot write output " + Quoted(output) + ": " + std::strerror(target.Error()));
    }
    if (IsCut(status)) {
        messages << "sx.exe: warning: " << Quoted(input) << ": " << Describe(result.problem)
                 << "; kept the " << result.frames << " samples decoded before it\n";
    }
    return kExitConverted;
}

}  // namespace sx
