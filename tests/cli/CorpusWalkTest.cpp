// Runs velumio-cli over every file of the conformance corpus, one process a
// file with a time and memory limit, and holds each result to the
// manifest's expectation and reference rendering.
#include "../core/CodecTestSupport.h"
#include "CliRunner.h"

#include "BmpCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace codectest;
using namespace clitest;
namespace fs = std::filesystem;

namespace {

// One row of MANIFEST.tsv; path and reference are relative to the corpus directory, and a width
// and height of 0 come from a "-" field.
struct TManifestRow {
    std::string path, kind, expectation, note;
    int width = 0, height = 0;  // 0 when the file must not open
    std::string reference;      // a 24-bit BMP to match, or empty
};

// Skips the header line, then splits each line on tabs into path, kind, expectation, width and
// height, and keeps the rest of the line as the note. A missing manifest yields no rows, which the
// test's emptiness check then catches.
std::vector<TManifestRow> ReadManifest(const std::string& corpus) {
    std::vector<TManifestRow> rows;
    std::ifstream in(corpus + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        TManifestRow r;
        std::string w, h;
        std::getline(fields, r.path, '\t');
        std::getline(fields, r.kind, '\t');
        std::getline(fields, r.expectation, '\t');
        std::getline(fields, w, '\t');
        std::getline(fields, h, '\t');
        std::getline(fields, r.note);
        // std::stoi throws on a field that is neither "-" nor a number, so a malformed row fails
        // the whole test.
        if (w != "-") r.width = std::stoi(w);
        if (h != "-") r.height = std::stoi(h);
        // The reference is the text after "ref-bmp: " up to the first ';', space or tab. For
        // example, the note "ref-bmp: x/y.bmp; z" gives "x/y.bmp". Failing that, a note that
        // begins "[reference]" or mentions "its own reference" makes the file its own reference.
        if (std::size_t at = r.note.find("ref-bmp: "); at != std::string::npos) {
            r.reference = r.note.substr(at + 9);
            r.reference.resize(r.reference.find_first_of("; \t") == std::string::npos ? r.reference.size()
                                                                                      : r.reference.find_first_of("; \t"));
        } else if (r.note.rfind("[reference]", 0) == 0 || r.note.find("its own reference") != std::string::npos) {
            r.reference = r.path;
        }
        rows.push_back(r);
    }
    return rows;
}

// Bits per pixel from a BMP's header (0 when unknown): bit-field channels
// may be widened by replication or by scaling, one level apart.
int BmpBitsPerPixel(const std::vector<std::uint8_t>& f) {
    // A file that starts with "BA" has its first bitmap header 14 bytes further in.
    std::size_t base = f.size() > 2 && f[0] == 'B' && f[1] == 'A' ? 14 : 0;
    // Thirty bytes past base cover both places the bit count can sit.
    if (f.size() < base + 30) return 0;
    // A 12-byte info header stores the little-endian bit count at offset 24, and larger headers
    // store it at 28.
    std::size_t at = f[base + 14] == 12 ? base + 24 : base + 28;
    return f[at] | f[at + 1] << 8;
}

}  // namespace

TEST(CorpusWalk, EveryFileBehavesAsTheManifestSays) {
    const std::string corpus = VELUMIO_CORPUS_DIR;
    ASSERT_TRUE(fs::exists(corpus + "/MANIFEST.tsv")) << "conformance corpus missing at " << corpus;
    const std::vector<TManifestRow> rows = ReadManifest(corpus);
    ASSERT_FALSE(rows.empty());

    TTempDir dir;
    const std::string out = dir / "out.bmp";
    TCliLimits limits;
    // Each input gets its own process, so the limits apply per file.
    limits.seconds = 30;
#ifndef __SANITIZE_ADDRESS__  // the address sanitiser reserves terabytes of address space itself
    limits.addressSpaceMb = 1024;  // every picture here is tiny; no file may make it reach for gigabytes
#endif
    int optionalOpened = 0, optionalRefused = 0;

    for (const TManifestRow& row : rows) {
        SCOPED_TRACE(row.path + " (" + row.expectation + ")");
        const std::string input = corpus + "/" + row.path;
        // Clearing the previous file's output keeps the leftover check for a refused file
        // meaningful.
        fs::remove(out);
        TCliRun run = RunCli({input, "-o", out}, limits);

        ASSERT_FALSE(run.timedOut) << "hung";
        ASSERT_EQ(run.signal, 0) << "crashed";
        // Exit 0 means the file opened and 1 means it was refused; any other exit fails at once.
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "exit " << run.exitCode << "\n" << run.err;
        EXPECT_EQ(run.err.find("内存不足"), std::string::npos) << run.err;

        const bool opened = run.exitCode == 0;
        if (row.expectation == "open-ok") {
            EXPECT_TRUE(opened) << run.err;
        } else if (row.expectation == "must-error") {
            EXPECT_FALSE(opened) << "opened";
        } else {
            // Rows whose expectation is neither open-ok nor must-error may go either way and are
            // only counted.
            ++(opened ? optionalOpened : optionalRefused);
        }

        if (!opened) {
            const std::string prefix = "velumio-cli: " + input + ": ";
            // rfind at position 0 checks that the message starts with the tool name and input
            // path.
            EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
            // At least three characters must follow the prefix.
            EXPECT_GT(run.err.size(), prefix.size() + 2) << "no message";
            EXPECT_FALSE(fs::exists(out)) << "a refused file left an output";
            continue;
        }
        EXPECT_EQ(run.err, "");
        TBitmap result = DecodeBmp(ReadBytes(out));
        EXPECT_EQ(result.Width(), row.width);
        EXPECT_EQ(result.Height(), row.height);
        if (row.reference.empty()) continue;
        TBitmap reference = DecodeBmp(ReadBytes(corpus + "/" + row.reference));
        // Only BMP inputs of 16 or 32 bits per pixel get a tolerance of 1. For example, a 24-bit
        // input must match exactly.
        int bpp = row.kind == "bmp" ? BmpBitsPerPixel(ReadBytes(input)) : 0;
        int tolerance = bpp == 16 || bpp == 32 ? 1 : 0;
        // A negative difference fails as well as one above the tolerance.
        int difference = MaxDifference(result, reference);
        EXPECT_TRUE(difference >= 0 && difference <= tolerance)
            << "differs from " << row.reference << " by " << difference << " (tolerance " << tolerance << ")";
    }
    // Only the shared output name may remain in the temporary directory.
    std::vector<std::string> left = dir.Entries();
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"out.bmp"}) << "temporary files left behind";
    std::printf("corpus: %zu files; optional files opened %d, refused %d\n", rows.size(), optionalOpened, optionalRefused);
}
