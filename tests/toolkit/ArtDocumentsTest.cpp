// Art documents: which document a path comes from, what counts as absent,
// and the getters' conversions of whatever JSON type they find.
#include "ToolkitTestSupport.h"

#include <ArtDocuments.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // The length counts the text up to its NUL and is handed to addJson as the byte count.
    void add (qw::ArtDocuments& docs, const char* json)
    {
        docs.addJson (json, (int) std::strlen (json));
    }

    /** The shipped common.json, then whatever later documents a case needs. */
    qw::ArtDocuments commonThen (std::initializer_list<const char*> later)
    {
        qw::ArtDocuments docs;
        // The shipped defaults go first, so each later document in the list takes precedence over
        // them and over those before it.
        docs.addJson (BinaryData::common_json, BinaryData::common_jsonSize);
        for (auto* json : later)
            add (docs, json);
        return docs;
    }

    qw::ArtDocuments only (const char* json)
    {
        // Without common.json, a getter finds only what this one document holds; otherwise it
        // gives the caller's fallback.
        qw::ArtDocuments docs;
        add (docs, json);
        return docs;
    }
}

TEST (ArtDocuments, ShippedCommonDocumentGivesTheToolkitDefaults)
{
    const auto docs = commonThen ({});
    ASSERT_EQ (docs.getNumDocuments(), 1);

    EXPECT_EQ (docs.getFrames ("toggle", 7), 2);
    EXPECT_EQ (docs.getFrames ("button", 7), 2);
    EXPECT_EQ (docs.getFrames ("lamp", 7), 3);
    EXPECT_EQ (docs.getFrames ("selector", 7), 3);
    EXPECT_EQ (docs.getGlyphOrder ("x"), "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Ten digits, the five characters ".-+% " and 26 letters make 41.
    EXPECT_EQ (docs.getGlyphOrder ("x").length(), 41);

    const auto angles = docs.getKnobAngles ({ 0.0f, 1.0f });
    // Exact equality needs the getter to turn degrees into radians with this same float factor;
    // 150 degrees is about 2.618 radians.
    EXPECT_EQ (angles.first, -150.0f * 0.017453292f);
    EXPECT_EQ (angles.second, 150.0f * 0.017453292f);
    EXPECT_NEAR (angles.second, 2.6179938f, 1.0e-6f);
    // The shipped document has no design section, so the fallback comes back.
    EXPECT_EQ (docs.getDesignSize ({ 520, 520 }), std::make_pair (520, 520));

    const auto top = docs.find ("");
    ASSERT_NE (top.getDynamicObject(), nullptr);
    const auto& keys = top.getDynamicObject()->getProperties();
    // The top-level keys come back in the order the file holds them.
    ASSERT_EQ (keys.size(), 4);
    EXPECT_EQ (keys.getName (0).toString(), "_comment");
    EXPECT_EQ (keys.getName (1).toString(), "frames");
    EXPECT_EQ (keys.getName (2).toString(), "glyphs");
    EXPECT_EQ (keys.getName (3).toString(), "knob");
    EXPECT_EQ (top["_comment"].size(), 5);
    // The start angle is kept as a JSON integer, not a double.
    EXPECT_TRUE (top["knob"]["startDegrees"].isInt());
}

TEST (ArtDocuments, LaterDocumentWinsPathByPath)
{
    // A later document without the section leaves the earlier values.
    EXPECT_EQ (commonThen ({ R"({"design":{"width":1}})" }).getFrames ("toggle", 7), 2);
    // No document holds frames.knob, so the fallback 1 comes back.
    EXPECT_EQ (commonThen ({ R"({"design":{"width":1}})" }).getFrames ("knob", 1), 1);

    // Only the exact paths it holds.
    const auto lamp5 = commonThen ({ R"({"frames":{"lamp":5}})" });
    EXPECT_EQ (lamp5.getFrames ("lamp", 7), 5);
    EXPECT_EQ (lamp5.getFrames ("toggle", 7), 2);

    // Null, or a non-object on the way, hides nothing.
    for (const char* later : { R"({"frames":null})", R"({"frames":{"lamp":null}})", R"({"frames":5})",
                               R"({"frames":[9,9,9]})", R"({"frames":"lamp"})" })
        EXPECT_EQ (commonThen ({ later }).getFrames ("lamp", 7), 3) << later;

    // The last of several wins; a value comes whole from one document, so a
    // later three-element rectangle is not completed from an earlier one.
    const auto three = commonThen ({ R"({"layout":{"logo":[1,2,3,4,5]}})", R"({"layout":{"logo":[9,9,9]}})" });
    // The later [9,9,9] wins over the earlier five-element array and, lacking a fourth element,
    // reads as absent.
    EXPECT_FALSE (three.hasLayoutRect ("logo"));
    EXPECT_EQ (three.getLayoutRect ("logo", { 7, 7, 7, 7 }), juce::Rectangle<float> (7, 7, 7, 7));

    const auto last = commonThen ({ R"({"layout":{"logo":[1,2,3,4]}})", R"({"layout":{"logo":[5,6,7,8]}})",
                                    R"({"layout":{"other":[0,0,1,1]}})" });
    // The third document has no logo, so the second one's wins.
    EXPECT_EQ (last.getLayoutRect ("logo", {}), juce::Rectangle<float> (5, 6, 7, 8));
}

TEST (ArtDocuments, FindWalksObjectsOnlyAndKeepsEmptySegments)
{
    const auto docs = commonThen ({ R"({"layout":{"logo":[1,2,3,4]},"a":{"b":{"c":"deep"}},"marker":true})" });

    // find("") gives the root object of the last document.
    EXPECT_TRUE ((bool) docs.find ("").getProperty ("marker", false));   // the last document itself
    EXPECT_EQ (docs.find ("a.b.c").toString(), "deep");
    EXPECT_TRUE (docs.find ("layout.logo").isArray());

    // Empty segments are not skipped and array elements are not indexed. Names are case-sensitive,
    // and a path that goes on past a string or array finds nothing.
    for (const char* absent : { "layout.", "layout..logo", ".layout", "layout.logo.0", "layout.logo.x",
                                "a.b.c.d", "A.b.c", "frames.Lamp", "nothing", "." })
        EXPECT_TRUE (docs.find (absent).isVoid()) << absent;

    EXPECT_EQ ((int) docs.find ("frames.lamp"), 3);   // falls through to the earlier document

    // With no documents, every path answers void and every getter gives its fallback.
    qw::ArtDocuments none;
    EXPECT_TRUE (none.find ("").isVoid());
    EXPECT_TRUE (none.find ("frames.lamp").isVoid());
    EXPECT_EQ (none.getFrames ("lamp", 3), 3);
    EXPECT_EQ (none.getGlyphOrder ("0123"), "0123");
    EXPECT_EQ (none.getLayoutRect ("logo", { 1, 2, 3, 4 }), juce::Rectangle<float> (1, 2, 3, 4));
    EXPECT_FALSE (none.hasLayoutRect ("logo"));
}

TEST (ArtDocuments, AddJsonKeepsObjectsAndArraysOnly)
{
    qw::ArtDocuments docs;
    add (docs, R"({"frames":{"lamp":4}})");
    ASSERT_EQ (docs.getNumDocuments(), 1);

    // A malformed object, plain text, scalars, null, an empty string and a blank string are each
    // dropped without adding a document.
    for (const char* dropped : { R"({"frames":{"lamp":5})", "not json", "\"text\"", "12", "true", "null", "", "   " })
        add (docs, dropped);

    // Null text, and a length of zero or less, are ignored as well.
    docs.addJson (nullptr, 10);
    docs.addJson (R"({"frames":{"lamp":6}})", 0);
    docs.addJson (R"({"frames":{"lamp":6}})", -1);
    EXPECT_EQ (docs.getNumDocuments(), 1);

    // An array is kept but answers nothing, not even the empty path.
    add (docs, R"([{"frames":{"lamp":7}}])");
    EXPECT_EQ (docs.getNumDocuments(), 2);
    // The array answers nothing, so lamp still comes from the first document.
    EXPECT_EQ (docs.getFrames ("lamp", 0), 4);

    // Read up to the byte count or a NUL, whichever comes first.
    const char withNul[] = "{\"frames\":{\"lamp\":8}}\0trailing garbage";
    // sizeof counts the trailing text too; parsing stops at the NUL and gives 8.
    docs.addJson (withNul, (int) sizeof (withNul));
    EXPECT_EQ (docs.getFrames ("lamp", 0), 8);

    const char cut[] = "{\"frames\":{\"lamp\":9}}, and more";
    docs.addJson (cut, (int) std::strlen ("{\"frames\":{\"lamp\":9}}"));
    EXPECT_EQ (docs.getFrames ("lamp", 0), 9);
    // Kept so far: the first object, the array, the NUL-cut document and the length-cut one.
    EXPECT_EQ (docs.getNumDocuments(), 4);
}

TEST (ArtDocuments, FramesConvertAnyTypeAndRaiseToOne)
{
    struct Case { const char* value; int expected; };
    // A number is cut to a whole one and then raised to at least 1: 2.9 gives 2, 0 and -2 give 1,
    // and 1e1 gives 10. A string gives its leading number, so "7 px" gives 7 and "abc" gives 1.
    // Booleans, objects and arrays give 1.
    const Case cases[] = {
        { "4", 4 },        { "0", 1 },      { "-2", 1 },    { "false", 1 },  { "true", 1 },
        { "2.9", 2 },      { "-0.5", 1 },   { "\"4\"", 4 }, { "\"7 px\"", 7 }, { "\"abc\"", 1 },
        { "{}", 1 },       { "[5]", 1 },    { "1e1", 10 },
    };

    for (const auto& c : cases)
    {
        // Each value is spliced in as frames.lamp of one document laid over common.json.
        const auto json = juce::String (R"({"frames":{"lamp":)") + c.value + "}}";
        const auto docs = commonThen ({ json.toRawUTF8() });
        EXPECT_EQ (docs.getFrames ("lamp", 99), c.expected) << c.value;
    }

    // An absent value gives the fallback as it is, not raised to 1.
    const auto docs = commonThen ({});
    EXPECT_EQ (docs.getFrames ("missing", 0), 0);
    EXPECT_EQ (docs.getFrames ("missing", -3), -3);
}

TEST (ArtDocuments, LayoutRectsNeedFourElementsOfAnyType)
{
    struct Case { const char* value; bool present; juce::Rectangle<float> expected; };
    const juce::Rectangle<float> fallback (-1, -1, -1, -1);
    // At least four elements are needed, and only the first four are read. Each is converted on
    // its own: "10" gives 10, true gives 1, and objects, arrays, null and false give 0. An object
    // with x/y/w/h keys, or a string, is no rectangle. 0.1 is compared as the double 0.1 turned to
    // float.
    const Case cases[] = {
        { "[1,2,3]",                    false, fallback },
        { "[1,2,3,4,5]",                true,  { 1, 2, 3, 4 } },
        { "[\"10\",true,3,4]",          true,  { 10, 1, 3, 4 } },
        { "[{},[7],null,false]",        true,  { 0, 0, 0, 0 } },
        { "[0.5,1.25,-20,0]",           true,  { 0.5f, 1.25f, -20, 0 } },
        { "[0.1,0,0,0]",                true,  { (float) 0.1, 0, 0, 0 } },
        { "{\"x\":1,\"y\":2,\"w\":3,\"h\":4}", false, fallback },
        { "\"1,2,3,4\"",                false, fallback },
        { "null",                       false, fallback },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto docs = only ((juce::String (R"({"layout":{"logo":)") + c.value + "}}").toRawUTF8());
        EXPECT_EQ (docs.hasLayoutRect ("logo"), c.present);
        EXPECT_EQ (docs.getLayoutRect ("logo", fallback), c.expected);
    }
}

TEST (ArtDocuments, KnobAnglesAndDesignSizeNeedBothValues)
{
    const float deg120 = 120.0f * 0.017453292f;
    const std::pair<float, float> fallback { 3.0f, -1.0f };   // unordered: must come back as it is

    struct Case { const char* json; std::pair<float, float> expected; };
    // An end below the start is raised to the start, so 120/100 gives 120 for both. "x" reads as 0
    // and is raised the same way. A missing or null value on either side returns the whole
    // fallback.
    const Case cases[] = {
        { R"({"knob":{"startDegrees":120,"endDegrees":100}})",    { deg120, deg120 } },
        { R"({"knob":{"startDegrees":120,"endDegrees":120}})",    { deg120, deg120 } },
        { R"({"knob":{"startDegrees":"120","endDegrees":"x"}})",  { deg120, deg120 } },
        { R"({"knob":{"startDegrees":0,"endDegrees":90.5}})",     { 0.0f, 90.5f * 0.017453292f } },
        { R"({"knob":{"startDegrees":120}})",                     fallback },
        { R"({"knob":{"startDegrees":120,"endDegrees":null}})",   fallback },
        { R"({"knob":{"endDegrees":100}})",                       fallback },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto angles = only (c.json).getKnobAngles (fallback);
        EXPECT_EQ (angles.first, c.expected.first);
        EXPECT_EQ (angles.second, c.expected.second);
    }

    EXPECT_NEAR (deg120, 2.0943952f, 1.0e-6f);

    EXPECT_EQ (only (R"({"design":{"width":640,"height":480}})").getDesignSize ({ 1, 2 }), std::make_pair (640, 480));
    // 640.9 is cut to 640 and "-5" reads as -5, with no raise to any minimum.
    EXPECT_EQ (only (R"({"design":{"width":640.9,"height":"-5"}})").getDesignSize ({ 1, 2 }), std::make_pair (640, -5));
    // One missing or null dimension returns the fallback pair whole.
    EXPECT_EQ (only (R"({"design":{"width":640}})").getDesignSize ({ 1, 2 }), std::make_pair (1, 2));
    EXPECT_EQ (only (R"({"design":{"height":null,"width":3}})").getDesignSize ({ 1, 2 }), std::make_pair (1, 2));
}

TEST (ArtDocuments, GlyphOrderIsTextOfWhateverIsThere)
{
    // A number comes back as its text. A null order, or glyphs that is not an object, gives the
    // fallback.
    EXPECT_EQ (only (R"({"glyphs":{"order":12}})").getGlyphOrder ("fallback"), "12");
    EXPECT_EQ (only (R"({"glyphs":{"order":"AB"}})").getGlyphOrder ("fallback"), "AB");
    EXPECT_EQ (only (R"({"glyphs":{"order":null}})").getGlyphOrder ("fallback"), "fallback");
    EXPECT_EQ (only (R"({"glyphs":"AB"})").getGlyphOrder ("fallback"), "fallback");
}
