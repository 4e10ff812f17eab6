#include "sx/program/Conversion.h"

#include "sx/codecs/Decoder.h"
#include "sx/program/InputFile.h"
#include "sx/program/OutputFile.h"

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

int ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output,
                std::ostream& messages) {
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

    const DecodeResult result = DecodeStream(source, target);
    const Status status = result.problem.status;
    if (status == Status::WriteError) {
        target.Discard();
        return FailWith(messages,
                        "cannot write output " + Quoted(output) + ": " + target.ErrorText());
    }
    if (!result.KeepOutput()) {
        target.Discard();
        std::string text = Quoted(input) + ": " + Describe(result.problem);
        if (IsCut(status)) {
            text += "; nothing decoded, no output written";
        }
        return FailWith(messages, text);
    }
    if (!target.Commit()) {
        return FailWith(messages,
                        "cannot write output " + Quoted(output) + ": " + target.ErrorText());
    }
    if (IsCut(status)) {
        messages << "sx.exe: warning: " << Quoted(input) << ": " << Describe(result.problem)
                 << "; kept the " << result.frames << " samples decoded before it\n";
    }
    return kExitConverted;
}

}  // namespace sx
