// The art files that are compiled into the plug-in: every PNG layer of art/ and the logo of
// common/art has its exact name and pixel size, is 8-bit RGBA (colour type 6) and is not
// interlaced; the JSON documents are plain ASCII, art.json with CRLF line ends and the shared
// documents with LF, each opening with its "_comment". Reads the files only; needs no JUCE.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#ifndef BRAK_SOURCE_DIR
#error "BRAK_SOURCE_DIR must name the source tree"
#endif

namespace
{
namespace fs = std::filesystem;

// One expected row of the resource table; width and height are compared with the IHDR fields read
// from the file at that path.
struct PngSpec
{
    const char* path;  // relative to the source tree
    std::uint32_t width;
    std::uint32_t height;
};

// The PNG rows of the resource table, with their pixel sizes.
const PngSpec kPngs[] = {
    { "art/cone@1x.png", 520, 520 },       { "art/cone@2x.png", 1040, 1040 },
    { "art/front@1x.png", 520, 520 },      { "art/front@2x.png", 1040, 1040 },
    { "art/hangKnob@1x.png", 56, 56 },     { "art/hangKnob@2x.png", 112, 112 },
    { "art/panel@1x.png", 520, 520 },      { "art/panel@2x.png", 1040, 1040 },
    { "art/pupil@1x.png", 17, 19 },        { "art/pupil@2x.png", 35, 39 },
    { "art/scrap0@1x.png", 22, 26 },       { "art/scrap0@2x.png", 44, 52 },
    { "art/scrap1@1x.png", 37, 28 },       { "art/scrap1@2x.png", 74, 57 },
    { "art/scrap2@1x.png", 32, 39 },       { "art/scrap2@2x.png", 65, 77 },
    { "art/scrap3@1x.png", 27, 33 },       { "art/scrap3@2x.png", 55, 66 },
    { "art/tearKnob@1x.png", 102, 102 },   { "art/tearKnob@2x.png", 203, 203 },
    { "art/tongue@1x.png", 97, 105 },      { "art/tongue@2x.png", 194, 209 },
    { "common/art/logo@1x.png", 44, 44 },  { "common/art/logo@2x.png", 88, 88 },
    { "common/art/logo@3x.png", 132, 132 },
};

// Names the file in test output instead of a byte dump.
void PrintTo(const PngSpec& spec, std::ostream* os)
{
    *os << spec.path;
}

// Resolves against the tree named by BRAK_SOURCE_DIR, so the tests read the same files whatever
// directory they run from.
fs::path sourcePath(const std::string& relative)
{
    return fs::path(BRAK_SOURCE_DIR) / fs::path(relative);
}

// With limit 0 the whole file is read; otherwise at most limit bytes, and the vector is shrunk to
// what was actually read, so a short file yields fewer bytes. A file that cannot be opened yields
// an empty vector, which readIhdr reports as too short and readText as an empty string.
std::vector<unsigned char> readBytes(const fs::path& path, std::size_t limit = 0)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    if (!in)
        return bytes;
    if (limit == 0)
    {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    else
    {
        bytes.resize(limit);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

// PNG integers are stored most significant byte first: bytes 00 00 02 08 give 2 * 256 + 8 = 520.
// Reads b[at] to b[at + 3] unchecked, so callers must have checked the size first.
std::uint32_t bigEndian32(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8)
           | std::uint32_t(b[at + 3]);
}

// Each field defaults to a value a valid header never has (ok false, -1 for the one-byte fields),
// so a failed read can never pass the checks that follow.
struct Ihdr
{
    bool ok = false;
    std::string problem;
    std::uint32_t width = 0, height = 0;
    int bitDepth = -1, colourType = -1, compression = -1, filter = -1, interlace = -1;
};

// The signature and the IHDR chunk, which a PNG must carry first.
Ihdr readIhdr(const fs::path& path)
{
    Ihdr h;
    // 33 bytes are the 8-byte signature plus the IHDR chunk: 4 length, 4 type, 13 data and 4 CRC.
    // The CRC is read but never checked.
    const auto b = readBytes(path, 33);
    static const unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (b.size() < 33)
    {
        h.problem = "shorter than a PNG signature and IHDR chunk";
        return h;
    }
    if (!std::equal(signature, signature + 8, b.begin()))
    {
        h.problem = "no PNG signature";
        return h;
    }
    // The chunk length sits at offset 8 and its type at 12, so the data starts at 16: width at 16,
    // height at 20, then the five one-byte fields at 24 to 28.
    if (bigEndian32(b, 8) != 13 || std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
    {
        h.problem = "the first chunk is not a 13-byte IHDR";
        return h;
    }
    h.width = bigEndian32(b, 16);
    h.height = bigEndian32(b, 20);
    h.bitDepth = b[24];
    h.colourType = b[25];
    h.compression = b[26];
    h.filter = b[27];
    h.interlace = b[28];
    h.ok = true;
    return h;
}

// A missing file gives an empty string, which expectPlainAscii then reports as missing or empty.
std::string readText(const std::string& relative)
{
    const auto b = readBytes(sourcePath(relative));
    return std::string(b.begin(), b.end());
}

class PngFile : public ::testing::TestWithParam<PngSpec>
{
};

TEST_P(PngFile, ExistsWithItsSizeAsEightBitRgbaNotInterlaced)
{
    const PngSpec& spec = GetParam();
    const fs::path path = sourcePath(spec.path);
    // ASSERT ends this case here, so the header is never read from a path that is not a regular
    // file.
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    const Ihdr h = readIhdr(path);
    ASSERT_TRUE(h.ok) << spec.path << ": " << h.problem;
    EXPECT_EQ(h.width, spec.width) << spec.path;
    EXPECT_EQ(h.height, spec.height) << spec.path;
    EXPECT_EQ(h.bitDepth, 8) << spec.path;
    EXPECT_EQ(h.colourType, 6) << spec.path << ": not RGBA";
    EXPECT_EQ(h.compression, 0) << spec.path;
    EXPECT_EQ(h.filter, 0) << spec.path;
    EXPECT_EQ(h.interlace, 0) << spec.path << ": interlaced";
}

std::string pngTestName(const ::testing::TestParamInfo<PngSpec>& info)
{
    std::string name = fs::path(info.param.path).filename().string();
    std::string out;
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return out;
}

INSTANTIATE_TEST_SUITE_P(ResourceTable, PngFile, ::testing::ValuesIn(kPngs), pngTestName);

// Exactly these PNGs: a stray or misnamed file would change the compiled-in resource table.
TEST(ArtFolders, HoldExactlyTheTablesPngs)
{
    std::set<std::string> expected, found;
    for (const auto& spec : kPngs)
        expected.insert(spec.path);
    // Lists only the top level of each folder and counts only regular files whose extension is
    // exactly ".png". The comparison is case-sensitive, so a ".PNG" file is not counted.
    for (const char* folder : { "art", "common/art" })
    {
        const fs::path dir = sourcePath(folder);
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto& entry : fs::directory_iterator(dir))
        {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && entry.path().extension() == ".png")
                found.insert(std::string(folder) + "/" + name);
        }
    }
    EXPECT_EQ(found, expected);
    // Duplicate rows in kPngs collapse in the set, so this count also checks that the table itself
    // holds 25 distinct paths (22 under art/ and 3 logos).
    EXPECT_EQ(found.size(), 25u);
}

// The JSON documents: plain ASCII, the stated line ends, opening with "_comment".
void expectPlainAscii(const std::string& text, const std::string& name)
{
    // An ASSERT inside a void helper returns only from the helper; the calling test goes on with
    // its remaining checks.
    ASSERT_FALSE(text.empty()) << name << " is missing or empty";
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Allows printable 0x20 to 0x7e plus LF, CR and tab, so a byte-order mark, any UTF-8
        // multi-byte sequence or DEL fails at its first byte.
        const bool ok = (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r' || c == '\t';
        ASSERT_TRUE(ok) << name << ": byte " << int(c) << " at offset " << i << " is not plain ASCII";
    }
}

void expectOpensWithComment(const std::string& text, const std::string& name)
{
    // Whitespace may come before the opening brace and between it and the key. The 10 compared
    // characters are "_comment" with its two quotes.
    const auto brace = text.find_first_not_of(" \t\r\n");
    ASSERT_NE(brace, std::string::npos) << name;
    EXPECT_EQ(text[brace], '{') << name;
    const auto key = text.find_first_not_of(" \t\r\n", brace + 1);
    ASSERT_NE(key, std::string::npos) << name;
    EXPECT_EQ(text.compare(key, 10, "\"_comment\""), 0) << name << " does not open with its \"_comment\"";
}

TEST(ArtJson, IsPlainAsciiWithCrlfLineEnds)
{
    const std::string text = readText("art/art.json");
    expectPlainAscii(text, "art/art.json");
    expectOpensWithComment(text, "art/art.json");
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            // Together with the CR branch below, every LF must follow a CR and every CR must
            // precede an LF, so both bare LF and bare CR fail.
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "art.json: a line feed without a carriage return at " << i;
            ++lines;
        }
        else if (text[i] == '\r')
        {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "art.json: a lone carriage return at " << i;
        }
    }
    // More than 10 lines rules out a file collapsed onto one line. The check below that it ends in
    // CRLF relies on the text holding at least two bytes.
    EXPECT_GT(lines, 10u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "art.json ends without a line end";
}

TEST(ArtJson, NamesEveryFaceAndToolkitEntry)
{
    const std::string text = readText("art/art.json");
    for (const char* key : { "\"design\"", "\"width\"", "\"height\"", "\"layout\"", "\"content\"", "\"logo\"",
                             "\"tear\"", "\"hang\"", "\"cone\"", "\"eye\"", "\"pupil\"", "\"tongue\"",
                             "\"tonguePivot\"", "\"tearMouth\"", "\"rip\"", "\"ripFall\"", "\"ripFade\"",
                             "\"ripShape\"", "\"mouth0\"", "\"mouth1\"", "\"mouth2\"", "\"mouth3\"", "\"mouth4\"",
                             "\"mouth5\"", "\"mouth6\"", "\"mouth7\"", "\"mouth8\"", "\"scrap0\"", "\"scrap1\"",
                             "\"scrap2\"", "\"scrap3\"" })
        EXPECT_NE(text.find(key), std::string::npos) << "art.json lacks " << key;
    // Keys are found as quoted text anywhere in the file, not by parsing the JSON, so a key that
    // appears only as a string value also passes. mouth0 to mouth8 make nine points, and the
    // absence of mouth9 caps them there.
    EXPECT_EQ(text.find("\"mouth9\""), std::string::npos) << "art.json has a tenth mouth point";
}

TEST(CommonArtJson, IsPlainAsciiWithLfLineEnds)
{
    for (const char* name : { "common/art/common.json", "common/art/charset.json" })
    {
        const std::string text = readText(name);
        expectPlainAscii(text, name);
        expectOpensWithComment(text, name);
        // The shared documents must hold no CR at all and at least one LF.
        EXPECT_EQ(text.find('\r'), std::string::npos) << name << " has a carriage return";
        EXPECT_NE(text.find('\n'), std::string::npos) << name;
    }
}

}  // namespace
