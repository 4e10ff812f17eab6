#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// A benchmark's command line: named options that take one value each ("--rounds 5"), and
// values given by their place alone, all of them optional. For example:
//
//   bench::Options options("kestrin-play-benchmark");
//   int rounds = 15;
//   options.Count("--rounds", rounds);
//   if (!options.Parse(argc, argv)) return options.Usage();
//
// A value that is not what its option takes (a count that is not a whole number of at least
// one, a list with an empty or bad entry, an unknown option, an option without its value,
// more values than places) makes Parse fail; the program then shows its usage.
class Options {
  public:
    explicit Options(std::string program);

    // --name N: a whole number of at least 1.
    void Count(const std::string& name, int& target);
    // --name A,B,...: whole numbers of at least 1, at least one of them, in their order.
    // placeholder is the usage text's word for the value, such as "MIB,MIB...".
    void Counts(const std::string& name, const std::string& placeholder,
                std::vector<std::int64_t>& target);
    // --name DIR: a directory.
    void Directory(const std::string& name, std::string& target);
    // --name TEXT: any text that is not empty, such as a path or a part of a name.
    void Text(const std::string& name, const std::string& placeholder, std::string& target);
    // --name X: a number greater than 0 (with a fraction if it likes).
    void Number(const std::string& name, const std::string& placeholder, double& target);
    // --name alone, without a value: sets the target.
    void Flag(const std::string& name, bool& target);

    // The next value by place: a number greater than 0 (with a fraction if it likes).
    void PositionalNumber(const std::string& placeholder, double& target);
    // The next value by place, taken as it is.
    void PositionalText(const std::string& placeholder, std::string& target);

    // Reads the arguments after argv[0]; false where any of them is not as described above.
    bool Parse(int argc, const char* const* argv);

    // "usage: PROGRAM [--name VALUE]... [PLACE]...", from the options in their order.
    std::string UsageText() const;
    // Prints the usage text to standard error and gives the exit status for a wrong call, 2.
    int Usage() const;

  private:
    // Turns the text of a value into the target; false when the text is not such a value.
    using Setter = std::function<bool(const std::string&)>;
    struct Entry {
        std::string name;         // empty for a value given by its place
        std::string placeholder;  // empty for a flag, which takes no value
        Setter set;
    };

    std::string program_;
    std::vector<Entry> named_;
    std::vector<Entry> positional_;
};

}  // namespace bench
