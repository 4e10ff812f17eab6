#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "catalogue/PatternSearch.h"
#include "tests/support/ContainerBuilder.h"

namespace {

using Search = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*,
                                       std::span<const std::uint8_t>);

struct SearchImplementation {
    const char* name;
    Search search;
    bool needsVectorInstructions;
};

// FindPattern takes the vector path on a processor with AVX2 (and the portable one elsewhere);
// the portable search is tested on every processor.
const SearchImplementation kImplementations[] = {
    {"Vector", &catalogue::FindPattern, true},
    {"Portable", &catalogue::FindPatternPortable, false}};

class PatternSearchTest : public ::testing::TestWithParam<SearchImplementation> {
  protected:
    void SetUp() override {
        if (GetParam().needsVectorInstructions && !catalogue::VectorPatternSearchAvailable()) {
            GTEST_SKIP() << "this processor has no AVX2, so the vector search cannot run here; "
                            "the portable search is tested on its own";
        }
    }

    // The offset found in text, or -1.
    std::int64_t Find(const std::string& text, const std::string& pattern) const {
        const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto* last = first + text.size();
        const auto* found = GetParam().search(
            first, last,
            std::span(reinterpret_cast<const std::uint8_t*>(pattern.data()), pattern.size()));
        return found == last ? -1 : found - first;
    }
};

TEST_P(PatternSearchTest, FindsTheFirstWholeMatchAtEveryPlaceAndLength) {
    const std::string end("SCEl\x08", 5);
    // Every place of the match in texts of every length up to a few vector steps, so that each
    // place relative to a step and to the text's end is tried, with a decoy before it that
    // matches all but the last byte.
    for (std::size_t length = 0; length < 200; ++length) {
        for (std::size_t place = 0; place + end.size() <= length; ++place) {
            std::string text(length, '\0');
            text.replace(place, end.size(), end);
            if (place >= 6) {
                text.replace(0, 5, testsupport::Bytes("SCEl\x09"));
            }
            ASSERT_EQ(Find(text, end), static_cast<std::int64_t>(place))
                << "length " << length << ", place " << place;
        }
        // A match cut short by the end of the text is no match.
        std::string cut(length, 'x');
        cut.replace(length >= 4 ? length - 4 : 0, std::min<std::size_t>(4, length),
                    end.substr(0, std::min<std::size_t>(4, length)));
        ASSERT_EQ(Find(cut, end), -1) << "length " << length;
    }
}

TEST_P(PatternSearchTest, AgreesWithTheStandardSearchOnTextsFullOfNearMisses) {
    std::mt19937 random(7);
    const std::string alphabet("SCHlE\x08\0x", 8);
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 700, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        for (const std::string& pattern : {std::string("SCHl"), testsupport::Bytes("SCEl\x08")}) {
            const auto expected = text.find(pattern);
            ASSERT_EQ(Find(text, pattern),
                      expected == std::string::npos ? -1 : static_cast<std::int64_t>(expected))
                << "round " << round;
        }
    }
}

TEST_P(PatternSearchTest, EmptyAndShortTexts) {
    EXPECT_EQ(Find("", "SCHl"), -1);
    EXPECT_EQ(Find("SCH", "SCHl"), -1);
    EXPECT_EQ(Find("SCHl", "SCHl"), 0);
    EXPECT_EQ(Find("xSCHl", "SCHl"), 1);
    EXPECT_EQ(Find("SCHL", "SCHl"), -1) << "case matters";
}

INSTANTIATE_TEST_SUITE_P(Implementations, PatternSearchTest, ::testing::ValuesIn(kImplementations),
                         [](const ::testing::TestParamInfo<SearchImplementation>& row) {
                             return std::string(row.param.name);
                         });

using PairSearch = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*, std::uint8_t,
                                           const std::array<std::uint8_t, 3>&);

struct PairImplementation {
    const char* name;
    PairSearch search;
    bool needsVectorInstructions;
};

const PairImplementation kPairImplementations[] = {
    {"Vector", &catalogue::FindPair, true}, {"Portable", &catalogue::FindPairPortable, false}};

class PairSearchTest : public ::testing::TestWithParam<PairImplementation> {
  protected:
    void SetUp() override {
        if (GetParam().needsVectorInstructions && !catalogue::VectorPatternSearchAvailable()) {
            GTEST_SKIP() << "this processor has no AVX2; the portable search is tested on its own";
        }
    }

    // The offset of the first "S" followed by one of followers in text, or -1.
    std::int64_t Find(const std::string& text, const std::array<std::uint8_t, 3>& followers) const {
        const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto* last = first + text.size();
        const auto* found = GetParam().search(first, last, 'S', followers);
        return found == last ? -1 : found - first;
    }

    static std::int64_t Expected(const std::string& text,
                                 const std::array<std::uint8_t, 3>& followers) {
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == 'S' &&
                std::find(followers.begin(), followers.end(),
                          static_cast<std::uint8_t>(text[i + 1])) != followers.end()) {
                return static_cast<std::int64_t>(i);
            }
        }
        return -1;
    }
};

// The followers of the markers' "S", and a set whose bytes differ in their high bits.
constexpr std::array<std::uint8_t, 3> kRoles = {'C', 'H', 'E'};
constexpr std::array<std::uint8_t, 3> kScattered = {'C', 'h', 0x08};

TEST_P(PairSearchTest, FindsTheFirstPairAtEveryPlaceAndLengthPastNearMisses) {
    for (const auto& followers : {kRoles, kScattered}) {
        for (std::size_t length = 0; length < 200; ++length) {
            for (std::size_t place = 0; place + 2 <= length; ++place) {
                // Near misses before the pair: the lead with bytes that share the followers'
                // high bits, and a follower without its lead.
                std::string text(length, 'D');
                for (std::size_t i = 0; i + 1 < place; i += 2) {
                    text[i] = 'S';
                }
                text[place] = 'S';
                text[place + 1] = static_cast<char>(followers[place % 3]);
                ASSERT_EQ(Find(text, followers), static_cast<std::int64_t>(place))
                    << "length " << length << ", place " << place;
            }
            // A lead as the last byte has no pair.
            std::string cut(length, 'C');
            if (length > 0) {
                cut.back() = 'S';
            }
            ASSERT_EQ(Find(cut, followers), -1) << "length " << length;
        }
    }
}

TEST_P(PairSearchTest, AgreesWithAPlainSearchOnTextsFullOfNearMisses) {
    std::mt19937 random(11);
    const std::string alphabet("SCHEDGIl\x08\0hc", 12);
    for (int round = 0; round < 500; ++round) {
        std::string text(random() % 700, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        for (const auto& followers : {kRoles, kScattered}) {
            ASSERT_EQ(Find(text, followers), Expected(text, followers)) << "round " << round;
        }
    }
}

// One finder asked again and again, each time from just after the place it gave, gives every
// pair in turn: from the 64 places it keeps, and across the steps after them.
TEST_P(PairSearchTest, AFinderGivesEveryPairInTurn) {
    std::mt19937 random(13);
    const std::string alphabet("SCHEDxxxxxxxxxxxxxx", 19);
    const bool vector = GetParam().needsVectorInstructions;
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 1000, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        for (const auto& followers : {kRoles, kScattered}) {
            std::vector<std::int64_t> expected;
            for (std::size_t i = 0; i + 1 < text.size(); ++i) {
                if (text[i] == 'S' &&
                    std::find(followers.begin(), followers.end(),
                              static_cast<std::uint8_t>(text[i + 1])) != followers.end()) {
                    expected.push_back(static_cast<std::int64_t>(i));
                }
            }
            const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
            const auto* last = first + text.size();
            catalogue::PairFinder finder('S', followers, vector);
            std::vector<std::int64_t> found;
            for (const std::uint8_t* place = finder.Next(first, last); place != last;
                 place = finder.Next(place + 1, last)) {
                found.push_back(place - first);
            }
            ASSERT_EQ(found, expected) << "round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Implementations, PairSearchTest, ::testing::ValuesIn(kPairImplementations),
                         [](const ::testing::TestParamInfo<PairImplementation>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
