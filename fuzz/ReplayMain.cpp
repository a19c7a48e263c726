// Runs a fuzz target without libFuzzer: every file of a seed corpus, then a
// fixed number of deterministic mutations of them (bit flips, truncations,
// duplicated and removed spans, interesting bytes). Used by CTest so that every
// build, and above all the sanitizer build, feeds the parsers hostile input.
//
// usage: fuzz_x_replay CORPUS_DIR [MUTATIONS]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Supplied by the fuzz target linked with this main. Its return value is ignored below, so a
// target has to end the process to report a failed check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Changes d in place by one of six edits. Truncation and removal can leave it empty, so every case
// that needs a byte tests for that first; the default insertion also works on an empty input.
void mutate(std::vector<std::uint8_t>& d, std::mt19937_64& rng) {
    // Gives an index from 0 to n - 1; the test for zero avoids a modulo by zero.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    static const std::uint8_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, '"', '[', ']', '{', '}', ',', '-', '9', 0xfe};
    switch (rng() % 6) {
    case 0:
        if (!d.empty()) d[pick(d.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
    case 1:
        if (!d.empty()) d.resize(pick(d.size()));
        break;
    case 2:
        if (!d.empty()) d[pick(d.size())] = interesting[pick(std::size(interesting))];
        break;
    case 3: {
        if (d.empty()) break;
        // The length is 1 to 64, cut off at the end of the data: with 10 bytes and a = 7, n is at
        // most 3.
        const std::size_t a = pick(d.size()), n = std::min<std::size_t>(pick(64) + 1, d.size() - a);
        // Copied out first, because a vector must not insert a range of its own elements into
        // itself.
        std::vector<std::uint8_t> span(d.begin() + static_cast<long>(a), d.begin() + static_cast<long>(a + n));
        d.insert(d.begin() + static_cast<long>(pick(d.size())), span.begin(), span.end());
        break;
    }
    case 4: {
        if (d.empty()) break;
        const std::size_t a = pick(d.size()), n = std::min<std::size_t>(pick(64) + 1, d.size() - a);
        d.erase(d.begin() + static_cast<long>(a), d.begin() + static_cast<long>(a + n));
        break;
    }
    default:
        // The extra 1 allows appending at the end, and makes position 0 the one choice when d is
        // empty.
        d.insert(d.begin() + static_cast<long>(pick(d.size() + 1)), interesting[pick(std::size(interesting))]);
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS]\n", argv[0]);
        return 2;
    }
    // Text that isn't a number reads as 0, which runs the seeds alone.
    const long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    std::vector<std::vector<std::uint8_t>> corpus;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1], ec))
        if (e.is_regular_file()) files.push_back(e.path());
    // Directory order is unspecified; sorting keeps a given draw pointing at the same seed from
    // run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) corpus.push_back(readFile(f));
    // One empty seed keeps the modulo by corpus.size() below defined.
    if (corpus.empty()) corpus.emplace_back();
    for (const auto& c : corpus) LLVMFuzzerTestOneInput(c.data(), c.size());
    std::mt19937_64 rng(20261223);
    for (long i = 0; i < mutations; ++i) {
        // Works on a copy, so edits pile up over one to four rounds but don't carry over to the
        // next mutation.
        std::vector<std::uint8_t> d = corpus[static_cast<std::size_t>(rng() % corpus.size())];
        const int rounds = 1 + static_cast<int>(rng() % 4);
        for (int r = 0; r < rounds; ++r) mutate(d, rng);
        LLVMFuzzerTestOneInput(d.data(), d.size());
    }
    std::printf("%zu seeds and %ld mutations ran\n", corpus.size(), mutations);
    return 0;
}
