/*
 * Builds fixed test movies: a 32-byte header video block, then one round per audio block, each
 * holding a video block followed by the next block of every audio stream, and finally two closing
 * video blocks. Each audio stream is first cut into blocks by its size fields, then gets its end
 * block kept or dropped as the recipe says and its ids renamed for the language. Video bytes come
 * from a generator seeded by the recipe, so one recipe gives the same bytes every time. BuildMovie
 * also reports each stream's byte span and how many of its blocks precede a corrupted video block.
 */
#include "tests/support/MovieBuilder.h"

#include <algorithm>

namespace testsupport {
namespace {

using Block = std::vector<std::uint8_t>;

// A 4-byte id followed by a 4-byte size that counts these 8 bytes too.
constexpr std::size_t kBlockHeaderBytes = 8;
// Rounds 0, 8, 16 and so on carry a key frame.
constexpr std::size_t kRoundsPerKeyFrame = 8;
// An end block is only its header.
constexpr std::uint32_t kEndBlockBytes = 8;

std::uint32_t LoadLe(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t LoadBe(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

bool SizesBigEndian(const Block& stream) {
    // Decided from the first size field. The bytes 00 00 00 20 read little-endian give 0x20000000
    // but big-endian give 32, so the larger little-endian reading means big-endian sizes; equal
    // readings count as little-endian.
    return stream.size() >= kBlockHeaderBytes && LoadLe(&stream[4]) > LoadBe(&stream[4]);
}

void Put32(Block& out, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        // In big-endian order the first byte takes bits 24 to 31; in little-endian order it takes
        // bits 0 to 7.
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void PutId(Block& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

bool HasId(const Block& block, const char* id) {
    return block.size() >= 4 && std::equal(block.begin(), block.begin() + 4, id);
}

// The default ids of a stream's own blocks become the language's: "SCHl" "SH", "SCCl" "SC",
// "SCDl" "SD", "SCEl" "SE", each followed by the code. Loop blocks and others stay as they are.
void Rename(Block& block, const std::string& code) {
    // An empty code leaves every id alone; otherwise "SCHl" with code "EN" becomes "SHEN".
    if (code.empty() || block.size() < 4 || block[0] != 'S' || block[1] != 'C' || block[3] != 'l') {
        return;
    }
    const std::uint8_t role = block[2];
    if (role == 'H' || role == 'C' || role == 'D' || role == 'E') {
        block[1] = role;
        block[2] = static_cast<std::uint8_t>(code[0]);
        block[3] = static_cast<std::uint8_t>(code[1]);
    }
}

// A small generator, so that the movies are the same on every system.
class Lcg {
  public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next() {
        // Arithmetic is modulo 2 to the 32 through unsigned wrap-around; the shift drops the low
        // bits, whose cycles are short in such a generator.
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }

  private:
    std::uint32_t state_;
};

// A video block of the given size; its bytes hold no "S", so no marker of any kind.
Block VideoBlock(const char* id, std::uint32_t size, bool bigEndian, Lcg& random) {
    Block block;
    PutId(block, id);
    Put32(block, size, bigEndian);
    // A size below 8 leaves only the header.
    while (block.size() < size) {
        // Bytes range from 0x60 to 0xEF, all above 'S' (0x53).
        block.push_back(static_cast<std::uint8_t>(0x60 + random.Next() % 0x90));
    }
    return block;
}

struct AudioBlocks {
    std::vector<Block> blocks;
    std::size_t next = 0;
    // -1 means the stream's first block or end block has not been placed yet.
    std::int64_t start = -1;
    std::int64_t endBlock = -1;
    bool bigEndian = false;
};

AudioBlocks Prepare(const MovieAudio& audio) {
    AudioBlocks prepared;
    prepared.bigEndian = SizesBigEndian(audio.stream);
    prepared.blocks = SplitBlocks(audio.stream);
    // A whole end block in the movie, or none.
    if (!prepared.blocks.empty() && HasId(prepared.blocks.back(), "SCEl")) {
        prepared.blocks.pop_back();
    }
    if (audio.terminated) {
        Block end;
        PutId(end, "SCEl");
        // Written in the stream's own byte order.
        Put32(end, kEndBlockBytes, prepared.bigEndian);
        prepared.blocks.push_back(end);
    }
    for (Block& block : prepared.blocks) {
        Rename(block, audio.language);
    }
    return prepared;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> SplitBlocks(const std::vector<std::uint8_t>& stream) {
    const bool bigEndian = SizesBigEndian(stream);
    std::vector<Block> blocks;
    std::size_t at = 0;
    while (at < stream.size()) {
        // A size field below 8 or one reaching past the stream's end is not trusted, and the block
        // then runs to the end. In a 20-byte stream whose first field reads 12, the first block is
        // 12 bytes and the last 8 are read as a second block.
        std::size_t size = stream.size() - at;
        if (size >= kBlockHeaderBytes) {
            const std::uint32_t field =
                bigEndian ? LoadBe(&stream[at + 4]) : LoadLe(&stream[at + 4]);
            if (field >= kBlockHeaderBytes && field <= size) {
                size = field;
            }
        }
        blocks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return blocks;
}

std::vector<std::uint8_t> FirstBlocks(const std::vector<std::uint8_t>& stream, std::size_t count) {
    Block out;
    const std::vector<Block> blocks = SplitBlocks(stream);
    // A stream with fewer than count blocks gives all of them.
    for (std::size_t i = 0; i < count && i < blocks.size(); ++i) {
        out.insert(out.end(), blocks[i].begin(), blocks[i].end());
    }
    return out;
}

Movie BuildMovie(const MovieRecipe& recipe) {
    Lcg random(recipe.seed);
    std::vector<AudioBlocks> audio;
    for (const MovieAudio& stream : recipe.audio) {
        audio.push_back(Prepare(stream));
    }
    Movie movie;
    movie.blocksBeforeCorruptVideo.resize(audio.size());
    for (std::size_t i = 0; i < audio.size(); ++i) {
        // Defaults to all blocks, which stays when the corrupt round is never reached.
        movie.blocksBeforeCorruptVideo[i] = audio[i].blocks.size();
    }
    Block& out = movie.bytes;
    const Block header = VideoBlock("MVhd", 32, recipe.bigEndianSizes, random);
    out.insert(out.end(), header.begin(), header.end());

    const auto anyLeft = [&] {
        return std::any_of(audio.begin(), audio.end(), [](const AudioBlocks& stream) {
            return stream.next < stream.blocks.size();
        });
    };
    // Rounds go on while any stream has blocks left, so the longest stream sets the number of
    // rounds.
    for (std::size_t round = 0; anyLeft(); ++round) {
        const char* id = round % kRoundsPerKeyFrame == 0 ? "MV0K" : "MV0F";
        // A video block of 8 to 707 bytes.
        Block video = VideoBlock(id, 8 + random.Next() % 700, recipe.bigEndianSizes, random);
        if (recipe.corruptVideoRound == round) {
            Block field;
            Put32(field, recipe.corruptVideoSize, recipe.bigEndianSizes);
            // Only the size field is replaced, so the block keeps its real length while its field
            // states another one.
            std::copy(field.begin(), field.end(), video.begin() + 4);
            for (std::size_t i = 0; i < audio.size(); ++i) {
                // The number of blocks of each stream already placed before this video block.
                movie.blocksBeforeCorruptVideo[i] = audio[i].next;
            }
        }
        out.insert(out.end(), video.begin(), video.end());
        for (AudioBlocks& stream : audio) {
            if (stream.next >= stream.blocks.size()) {
                continue;
            }
            const Block& block = stream.blocks[stream.next];
            // The offset of the stream's first block, where its span begins.
            if (stream.next == 0) {
                stream.start = static_cast<std::int64_t>(out.size());
            }
            // The end block is either the added "SCEl" or one renamed to start with "SE"; a later
            // match overwrites an earlier one.
            if (HasId(block, "SCEl") || (block.size() >= 2 && block[0] == 'S' && block[1] == 'E')) {
                stream.endBlock = static_cast<std::int64_t>(out.size());
            }
            out.insert(out.end(), block.begin(), block.end());
            ++stream.next;
        }
    }
    // Two more video blocks follow the last audio block.
    for (int i = 0; i < 2; ++i) {
        const Block video =
            VideoBlock("MV0F", 8 + random.Next() % 700, recipe.bigEndianSizes, random);
        out.insert(out.end(), video.begin(), video.end());
    }

    const auto size = static_cast<std::int64_t>(out.size());
    for (const AudioBlocks& stream : audio) {
        // The scan's end pattern is the end block's id and the first byte of a little-endian
        // size of 8.
        const bool seen = stream.endBlock >= 0 && !stream.bigEndian;
        // With an end block at offset 1000, the span ends at 1005, just past its id and first size
        // byte; otherwise it runs to the movie's end.
        movie.spans.push_back({stream.start, seen ? stream.endBlock + 5 : size});
    }
    return movie;
}

}  // namespace testsupport
