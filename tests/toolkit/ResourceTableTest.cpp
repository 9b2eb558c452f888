// The compiled-in resource table (names, order, bytes, lookup) and the
// resource-name parser that the art store splits every name with.
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // One expected row of the compiled-in table, in table order.
    struct TableEntry
    {
        const char* name;
        const char* file;   // relative to the source tree
        int width, height;  // pixel size of a PNG layer, 0 for JSON
    };

    // The product's folder first, then the shared one, each in file-name order.
    const TableEntry expectedTable[] = {
        { "art_json",       "art/art.json",         0,    0 },
        { "cone1x_png",     "art/cone@1x.png",      520,  520 },
        { "cone2x_png",     "art/cone@2x.png",      1040, 1040 },
        { "front1x_png",    "art/front@1x.png",     520,  520 },
        { "front2x_png",    "art/front@2x.png",     1040, 1040 },
        { "hangKnob1x_png", "art/hangKnob@1x.png",  56,   56 },
        { "hangKnob2x_png", "art/hangKnob@2x.png",  112,  112 },
        { "panel1x_png",    "art/panel@1x.png",     520,  520 },
        { "panel2x_png",    "art/panel@2x.png",     1040, 1040 },
        { "pupil1x_png",    "art/pupil@1x.png",     17,   19 },
        { "pupil2x_png",    "art/pupil@2x.png",     35,   39 },
        { "scrap01x_png",   "art/scrap0@1x.png",    22,   26 },
        { "scrap02x_png",   "art/scrap0@2x.png",    44,   52 },
        { "scrap11x_png",   "art/scrap1@1x.png",    37,   28 },
        { "scrap12x_png",   "art/scrap1@2x.png",    74,   57 },
        { "scrap21x_png",   "art/scrap2@1x.png",    32,   39 },
        { "scrap22x_png",   "art/scrap2@2x.png",    65,   77 },
        { "scrap31x_png",   "art/scrap3@1x.png",    27,   33 },
        { "scrap32x_png",   "art/scrap3@2x.png",    55,   66 },
        { "tearKnob1x_png", "art/tearKnob@1x.png",  102,  102 },
        { "tearKnob2x_png", "art/tearKnob@2x.png",  203,  203 },
        { "tongue1x_png",   "art/tongue@1x.png",    97,   105 },
        { "tongue2x_png",   "art/tongue@2x.png",    194,  209 },
        { "charset_json",   "common/art/charset.json", 0, 0 },
        { "common_json",    "common/art/common.json",  0, 0 },
        { "logo1x_png",     "common/art/logo@1x.png",  44,  44 },
        { "logo2x_png",     "common/art/logo@2x.png",  88,  88 },
        { "logo3x_png",     "common/art/logo@3x.png",  132, 132 },
    };

    // Derived from the array, so the static_assert below catches an edited list.
    constexpr int expectedCount = (int) (sizeof (expectedTable) / sizeof (expectedTable[0]));

    // Reads a file under the source tree; on failure the block stays empty, which the size check
    // turns into a "missing" failure.
    juce::MemoryBlock fileOnDisk (const char* relativePath)
    {
        juce::MemoryBlock block;
        juce::File (juce::String (BRAK_SOURCE_DIR) + "/" + relativePath).loadFileAsData (block);
        return block;
    }

    // PNG stores integers big-endian; bytes 00 00 02 08 give 2 × 256 + 8 = 520.
    uint32_t bigEndian32 (const char* p)
    {
        const auto* b = reinterpret_cast<const unsigned char*> (p);
        return (uint32_t (b[0]) << 24) | (uint32_t (b[1]) << 16) | (uint32_t (b[2]) << 8) | uint32_t (b[3]);
    }
}

TEST (ResourceTable, HoldsEveryArtFileInTableOrderWithItsBytes)
{
    static_assert (expectedCount == 28, "the table has 28 resources");
    EXPECT_EQ (BinaryData::namedResourceListSize, expectedCount);

    // Taking the smaller count keeps indexing in range even when the size check above has already
    // failed.
    const int n = juce::jmin (BinaryData::namedResourceListSize, expectedCount);

    for (int i = 0; i < n; ++i)
    {
        const auto& expected = expectedTable[i];
        SCOPED_TRACE (expected.name);

        EXPECT_STREQ (BinaryData::namedResourceList[i], expected.name);

        // The table's bytes must match the file on disk exactly, both in length and in content.
        const auto onDisk = fileOnDisk (expected.file);
        ASSERT_GT (onDisk.getSize(), (size_t) 0) << expected.file << " is missing";

        int size = -1;
        const char* bytes = BinaryData::getNamedResource (expected.name, size);
        ASSERT_NE (bytes, nullptr);
        EXPECT_EQ ((size_t) size, onDisk.getSize());
        EXPECT_EQ (std::memcmp (bytes, onDisk.getData(), onDisk.getSize()), 0);

        if (expected.width > 0)
        {
            // 8-bit RGBA, not interlaced, at the listed pixel size.
            ASSERT_GT (size, 29);
            // After the 8-byte PNG signature and the 4-byte chunk length comes the first chunk
            // type at offset 12; the size check above keeps offset 28 readable.
            EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
            // The IHDR width sits at offset 16 and the height at offset 20.
            EXPECT_EQ (bigEndian32 (bytes + 16), (uint32_t) expected.width);
            EXPECT_EQ (bigEndian32 (bytes + 20), (uint32_t) expected.height);
            // Per the PNG format, offset 24 is bit depth (8), 25 is colour type (6, RGBA) and 28
            // is interlace method (0, none).
            EXPECT_EQ (bytes[24], 8);
            EXPECT_EQ (bytes[25], 6);
            EXPECT_EQ (bytes[28], 0);
        }
    }
}

TEST (ResourceTable, JsonDocumentsArePlainAsciiWithTheirLineEnds)
{
    for (const char* name : { "art_json", "charset_json", "common_json" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const char* bytes = BinaryData::getNamedResource (name, size);
        ASSERT_NE (bytes, nullptr);

        const juce::String text (bytes, (size_t) size);
        bool ascii = true, hasCr = false, hasBareLf = false;

        for (int i = 0; i < size; ++i)
        {
            const auto c = (unsigned char) bytes[i];
            ascii = ascii && c < 0x80;
            hasCr = hasCr || c == '\r';
            // A bare LF is one not preceded by CR; the i == 0 test avoids reading before the
            // buffer.
            hasBareLf = hasBareLf || (c == '\n' && (i == 0 || bytes[i - 1] != '\r'));
        }

        EXPECT_TRUE (ascii);

        // art.json must use CRLF throughout, while the other documents must contain no CR at all.
        if (std::strcmp (name, "art_json") == 0)
            EXPECT_TRUE (hasCr && ! hasBareLf) << "art.json keeps CRLF line ends";
        else
            EXPECT_FALSE (hasCr) << "LF line ends only";

        const auto parsed = juce::JSON::parse (text);
        ASSERT_NE (parsed.getDynamicObject(), nullptr);
        // Checks that the parsed object keeps the file's key order, with "_comment" as the first
        // key.
        EXPECT_EQ (parsed.getDynamicObject()->getProperties().getName (0).toString(), "_comment");
        EXPECT_TRUE (parsed["_comment"].isArray());
    }
}

TEST (ResourceTable, LookupHashesSignedBytesAndComparesHashesOnly)
{
    int artSize = 0;
    const char* art = BinaryData::getNamedResource ("art_json", artSize);
    ASSERT_NE (art, nullptr);

    // "art_json" hashes to 0xB6373144 under h = 31 h + c over signed bytes.
    uint32_t h = 0;
    for (const char* c = "art_json"; *c != 0; ++c)
        h = 31u * h + (uint32_t) (int32_t) (signed char) *c;
    EXPECT_EQ (h, 0xB6373144u);

    // Names outside the table with the same hash get the same resource: one
    // ASCII neighbour, and one whose 0xF8 byte only collides when it counts
    // as -8 (as a signed byte), not as 248.
    for (const char* twin : { "bSt_json", "av\xF8_json" })
    {
        int size = -1;
        // "bSt_json" matches because 'b' adds 1 × 31^7 at the first position and 'S', 31 below
        // 'r', subtracts 31 × 31^6 = 31^7, leaving the sum unchanged.
        EXPECT_EQ (BinaryData::getNamedResource (twin, size), art) << twin;
        EXPECT_EQ (size, artSize);
    }

    for (const char* missing : { "Art_json", "", "art_json ", "art_png" })
    {
        int size = -1;
        // Each of these names must return null, and size is reset from -1 to 0.
        EXPECT_EQ (BinaryData::getNamedResource (missing, size), nullptr) << missing;
        EXPECT_EQ (size, 0) << missing;
    }

    int size = -1;
    // A null name is accepted and treated like an unknown one.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ResourceName, SplitsBaseScaleAndExtension)
{
    struct Case
    {
        const char* name;
        bool result;
        const char* base;
        int scale;
        const char* extension;
    };

    // The extension is the text after the last underscore; a trailing 1x, 2x or 3x (lower-case x)
    // with an optional underscore before it is taken off the base, and the scale defaults to 1
    // otherwise.
    const Case cases[] = {
        { "cone2x_png",   true,  "cone",    2, "png" },
        { "logo3x_png",   true,  "logo",    3, "png" },
        { "art_json",     true,  "art",     1, "json" },
        { "scrap11x_png", true,  "scrap1",  1, "png" },
        { "scrap01x_png", true,  "scrap0",  1, "png" },
        { "hangKnob2x_png", true, "hangKnob", 2, "png" },
        { "a_2x_png",     true,  "a",       2, "png" },
        { "a2x_png",      true,  "a",       2, "png" },
        { "2x_png",       true,  "2x",      1, "png" },   // a two-character base is never stripped
        { "_2x_png",      false, "",        2, "png" },   // outputs written, base empty
        { "cone4x_png",   true,  "cone4x",  1, "png" },
        { "cone0x_png",   true,  "cone0x",  1, "png" },
        { "cone2X_png",   true,  "cone2X",  1, "png" },   // only a lower-case x marks a scale
        { "Cone_PNG",     true,  "Cone",    1, "png" },   // the base keeps its case
        { "a_b_c",        true,  "a_b",     1, "c" },
        { "ab_",          true,  "ab",      1, "" },
        { "a_1x_2x_png",  true,  "a_1x",    2, "png" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sentinel values make it visible whether the parser wrote each output, including on a
        // false result.
        juce::String base ("unset"), extension ("unset");
        int scale = -7;

        EXPECT_EQ (qw::parseResourceName (c.name, base, scale, extension), c.result);
        EXPECT_EQ (base, c.base);
        EXPECT_EQ (scale, c.scale);
        EXPECT_EQ (extension, c.extension);
    }

    // No underscore, or only a leading one: refused, outputs untouched.
    for (const char* refused : { "cone1x", "_png", "" })
    {
        SCOPED_TRACE (refused);
        juce::String base ("unset"), extension ("unset");
        int scale = -7;

        // For refused names the parser must return false and leave all three outputs exactly as
        // they were.
        EXPECT_FALSE (qw::parseResourceName (refused, base, scale, extension));
        EXPECT_EQ (base, "unset");
        EXPECT_EQ (scale, -7);
        EXPECT_EQ (extension, "unset");
    }
}
