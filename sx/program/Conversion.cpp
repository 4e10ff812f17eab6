/*
 * Runs one conversion. It opens the input, refuses an output name that is the input itself, opens
 * the output, and hands both to DecodeStream with options taken from the command line. The result
 * then decides the outcome: a write error, a failed loop store or a result not worth keeping
 * discards the output and reports it. Otherwise the output is committed, and a cut stream or
 * ignored loop points are reported afterwards. Every message line begins with "sx.exe: ", and the
 * return value is one of the exit codes.
 */
#include "sx/program/Conversion.h"

#include "sx/codecs/Decoder.h"
#include "sx/program/InputFile.h"
#include "sx/program/OutputFile.h"
#include "sx/program/SpillFile.h"

namespace sx {
namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

// A failure never touches the output name: an older file there stays as it was. The output
// file itself drops whatever it had written.
int FailWith(std::ostream& messages, const std::string& text) {
    messages << "sx.exe: " << text << "\n";
    return kExitFailed;
}

}  // namespace

int ConvertFile(const CommandLine& line, std::ostream& messages) {
    const std::filesystem::path input = line.input;
    const std::filesystem::path output = line.output;
    FileSource source(input);
    if (!source.IsOpen()) {
        return FailWith(messages, "cannot open input " + Quoted(input) + ": " + source.OpenError());
    }
    // Writing onto the input itself would destroy the stream being read.
    if (source.IsSameFileAs(output)) {
        return FailWith(messages, "the output " + Quoted(output) + " is the input file");
    }
    OutputFile target(output);
    if (!target.IsOpen()) {
        return FailWith(messages,
                        "cannot create output " + Quoted(output) + ": " + target.ErrorText());
    }

    OutputOptions options;
    options.format = line.flac ? OutputFormat::Flac : OutputFormat::Wav;
    options.flacLevel = line.flacLevel;
    options.loop = line.loop;
    // A loop body too long for memory goes to a file beside the output.
    std::string spillError;
    // The lambda captures spillError by reference, so the text a failed SpillFile leaves there can
    // still be read at the LoopStoreFailed report below. A SpillFile that did not open comes back
    // as nullptr.
    options.spill = [&]() -> std::unique_ptr<FrameStore> {
        auto spill = std::make_unique<SpillFile>(output.parent_path(), spillError);
        return spill->IsOpen() ? std::move(spill) : nullptr;
    };

    const DecodeResult result = DecodeStream(source, target, options);
    const Status status = result.problem.status;
    // Write and loop-store failures are tested before KeepOutput, so each gets its own message
    // rather than the stream's problem.
    if (status == Status::WriteError) {
        target.Discard();
        return FailWith(messages,
                        "cannot write output " + Quoted(output) + ": " + target.ErrorText());
    }
    if (status == Status::LoopStoreFailed) {
        target.Discard();
        return FailWith(messages, "cannot keep the loop body in a temporary file: " + spillError);
    }
    if (!result.KeepOutput()) {
        target.Discard();
        std::string text = Quoted(input) + ": " + Describe(result.problem);
        // A cut that also leaves nothing to keep means the stream stopped before any samples were
        // decoded.
        if (IsCut(status)) {
            text += "; nothing decoded, no output written";
        }
        return FailWith(messages, text);
    }
    // Commit can still fail, for instance when the rename onto the output name fails; warnings are
    // printed only after it succeeds.
    if (!target.Commit()) {
        return FailWith(messages,
                        "cannot write output " + Quoted(output) + ": " + target.ErrorText());
    }
    if (IsCut(status)) {
        messages << "sx.exe: warning: " << Quoted(input) << ": " << Describe(result.problem)
                 << "; kept the " << result.decodedFrames << " samples decoded before it\n";
    }
    if (!result.loopIgnored.empty()) {
        messages << "sx.exe: loop points ignored: " << result.loopIgnored << "\n";
    }
    return kExitConverted;
}

}  // namespace sx
