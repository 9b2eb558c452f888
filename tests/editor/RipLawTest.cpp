// The rip's displacement law by value, at points where its curves differ
// clearly from the curves one might write in their place (a straight line for
// a smoothstep, a sine without the teeth start, an abrupt teeth blend). Every
// expected value is worked by hand from the shipped layout:
//   mouth3 = (x 177.7, centre 266.6, half-height 27.9), fall 27.9 above and
//   71.1 below, fade in over 63.5..81.2 and out over 253.9..293.5, teeth
//   start 0.55, upper lip's share 0.55.
// At x = 177.7 the fade is full and the mouth is mouth3's own, so there
//   reach below = (a - 1) x 27.9 x (2 - 0.55) = (a - 1) x 40.455
//   reach above = (a - 1) x 27.9 x 0.55       = (a - 1) x 15.345
// and at 1.9 these are 36.4095 and 13.8105.
//
// Tolerance 1e-3 design px: the law runs in single precision on coordinates
// near 300 (a float step of 3e-5 there) with slopes of at most about 2, while
// every look-alike below lies 0.1 px or more away.
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

using namespace editortest;

namespace
{
    struct LawCase
    {
        const char* what;
        float amount, x, y;
        float expected;
        float lookAlike; // what a plausible slip gives at this point
    };

    void checkLaw (const BrakEditor& editor, const LawCase& c)
    {
        SCOPED_TRACE (c.what);
        ASSERT_GT (std::abs (c.expected - c.lookAlike), 0.1f) << "the point tells the law from its look-alike";
        EXPECT_NEAR (editor.ripShift (c.amount, c.x, c.y), c.expected, 1.0e-3f);
    }

    constexpr float x3 = 177.7f, centre3 = 266.6f, half3 = 27.9f;
}

TEST (RipLaw, TheFallIsASmoothstepOfTheDistanceBeyondTheLip)
{
    // Beyond a lip: u = 1 - (|dy| - hh) / fall, outer = u^2 (3 - 2u).
    //   a quarter of the fall beyond: u = 0.75, outer = 0.5625 x 1.5 = 0.84375 (a line: 0.75)
    //   three quarters beyond:        u = 0.25, outer = 0.0625 x 2.5 = 0.15625 (a line: 0.25)
    BrakProcessor processor;
    BrakEditor editor (processor);

    const LawCase cases[] = {
        // y = 266.6 + 27.9 + 0.25 x 71.1 = 312.275: 36.4095 x 0.84375 = 30.7205
        { "lower fall, a quarter in", 1.9f, x3, 312.275f, 30.720516f, 36.4095f * 0.75f },
        // y = 266.6 + 27.9 + 0.75 x 71.1 = 347.825: 36.4095 x 0.15625 = 5.68898
        { "lower fall, three quarters in", 1.9f, x3, 347.825f, 5.688984f, 36.4095f * 0.25f },
        // Above, the upper fall of 27.9 counts: y = 266.6 - 27.9 - 6.975 = 231.725,
        // -13.8105 x 0.84375 = -11.65261. With the lower fall (71.1) in its
        // place u would be 1 - 6.975 / 71.1 = 0.90190, outer 0.97210: -13.43785.
        { "upper fall, a quarter in", 1.9f, x3, 231.725f, -11.652609f, -13.437846f },
        // Closing (0.25): the reach is -0.75 x 27.9 = -20.925, no share; a
        // quarter into the lower fall: -20.925 x 0.84375 = -17.65547.
        { "lower fall while closing", 0.25f, x3, 312.275f, -17.655469f, -20.925f * 0.75f },
    };

    for (const auto& c : cases)
        checkLaw (editor, c);
}

TEST (RipLaw, TheHorizontalFadeIsASmoothstepAtBothEnds)
{
    // At amount 0.25 and inside the lips the profile is m and the reach
    // -0.75 hh, so the shift is -0.75 x dy x fade whatever the half-height:
    // at dy = 10 it is -7.5 x fade.
    //   fade in,  wa = 0.25 at x = 63.5 + 0.25 x 17.7 = 67.925: fade 0.15625 (a line: 0.25);
    //             the mouth there lies between mouth0 and mouth1, centre 264.1.
    //   fade in,  wa = 0.75 at x = 63.5 + 0.75 x 17.7 = 76.775: fade 0.84375 (a line: 0.75);
    //             t = 0.575 / 50.8 = 0.011319 towards mouth2, centre
    //             264.1 - 2.6 t = 264.07057, half-height 20.329.
    //   fade out, wb = 0.75 at x = 253.9 + 0.75 x 39.6 = 283.6: fade 1 - 0.84375 =
    //             0.15625 (a line: 0.25); t = 9.4 / 17.8 = 0.528090 from mouth7
    //             to mouth8, centre 294.5 + 5.1 t = 297.19326, half-height
    //             12.7 - 10.2 t = 7.3135, so dy = 5 is inside: -3.75 x 0.15625.
    BrakProcessor processor;
    BrakEditor editor (processor);

    const LawCase cases[] = {
        { "fading in, a quarter", 0.25f, 67.925f, 264.1f + 10.0f, -1.171875f, -7.5f * 0.25f },
        { "fading in, three quarters", 0.25f, 76.775f, 264.07057f + 10.0f, -6.328125f, -7.5f * 0.75f },
        { "fading out, three quarters", 0.25f, 283.6f, 297.19326f + 5.0f, -0.5859375f, -3.75f * 0.25f },
    };

    for (const auto& c : cases)
        checkLaw (editor, c);
}

TEST (RipLaw, FromAmount1Point3TheBandFromTheTeethToTheLipMovesWhole)
{
    // At 1.9 the teeth blend is full (t = 1) and the inner profile is
    // sin(min(1, m / teeth) x pi / 2).
    BrakProcessor processor;
    BrakEditor editor (processor);

    const LawCase cases[] = {
        // m = 0.8 lies between the teeth start 0.55 and the lip: profile 1,
        // the whole reach. A sine without the teeth start gives
        // sin(0.8 x pi / 2) = 0.95106: 34.62749.
        { "between teeth and lower lip", 1.9f, x3, centre3 + 0.8f * half3, 36.4095f, 34.627492f },
        { "between teeth and upper lip", 1.9f, x3, centre3 - 0.8f * half3, -13.8105f, -13.8105f * 0.951057f },
        // m = 0.275, half the teeth start: sin(pi / 4) = 0.70711, 25.74540 (a
        // straight m / teeth: 18.20475).
        { "inside the teeth", 1.9f, x3, centre3 + 0.275f * half3, 25.745404f, 18.20475f },
    };

    for (const auto& c : cases)
        checkLaw (editor, c);

    // The teeth start comes from the art: at 0.8, m = 0.6 is inside it:
    // sin(0.75 x pi / 2) = 0.92388, 36.4095 x 0.92388 = 33.63799 (the shipped
    // 0.55 would give the whole 36.4095).
    BrakEditor longTeeth (processor, ArtTable().editArtJson ({ { "\"ripShape\": [0.55,", "\"ripShape\": [0.8," } }).source());
    ASSERT_EQ (longTeeth.ripShape[0], 0.8f);
    checkLaw (longTeeth, { "teeth start 0.8", 1.9f, x3, centre3 + 0.6f * half3, 33.637992f, 36.4095f });
}

TEST (RipLaw, BetweenAmounts1And1Point3TheTeethBlendInAlongASmoothstep)
{
    // g = (a - 1) / 0.3, t = g^2 (3 - 2g); inner = 0.70711 t + (1 - t) m at
    // m = 0.275 (half the teeth start); reach below = (a - 1) x 40.455.
    //   1.075: g = 0.25, t = 0.15625: inner = 0.110485 + 0.232031 = 0.342517,
    //          reach 3.034125, shift 1.039238. A straight blend (t = g = 0.25)
    //          gives 1.162151; no blend at all (t = 1) 2.145450.
    //   1.225: g = 0.75, t = 0.84375: inner = 0.596621 + 0.042969 = 0.639590,
    //          reach 9.102375, shift 5.821789. A straight blend gives 5.453052.
    BrakProcessor processor;
    BrakEditor editor (processor);
    const float y = centre3 + 0.275f * half3;

    const LawCase cases[] = {
        { "a quarter into the blend", 1.075f, x3, y, 1.039238f, 1.162151f },
        { "three quarters into the blend", 1.225f, x3, y, 5.821789f, 5.453052f },
    };

    for (const auto& c : cases)
        checkLaw (editor, c);
}

TEST (RipLaw, AOnePointMouthIsThatPointEverywhere)
{
    // A mouth of one point has the same centre and half-height at every x,
    // also when its x (text in the layout) or the place asked for is not a
    // number. With (264.1, 20.3) and the fade full at x = 150, the lower lip
    // at 1.9 moves by 0.9 x 20.3 x 1.45 = 26.4915.
    BrakProcessor processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { const char* mouth0; };
    const Case cases[] = {
        { "\"mouth0\": [\"nan\", 264.1, 20.3, 0]" },
        { "\"mouth0\": [120, 264.1, 20.3, 0]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouth0);
        // mouth1 renamed ends the list after mouth0.
        BrakEditor editor (processor, ArtTable().editArtJson ({ { "\"mouth0\": [50.8, 264.1, 20.3, 0]", c.mouth0 },
                                                                { "\"mouth1\"", "\"mouthX\"" } }).source());
        ASSERT_EQ (editor.mouthPoints.size(), 1u);

        EXPECT_NEAR (editor.ripShift (1.9f, 150.0f, 264.1f + 20.3f), 26.4915f, 1.0e-3f);
        EXPECT_NEAR (editor.ripShift (1.9f, 150.0f, 264.1f), 0.0f, 1.0e-3f);
        EXPECT_FALSE (std::isinf (editor.ripShift (1.9f, nan, 280.0f)));

        // The first paint warps both layers through every column, at 1x and 2x.
        for (const int size : { 520, 1040 })
        {
            setPercent (processor, "tear", 100.0f);
            editor.setSize (size, size);
            render (editor);
            EXPECT_TRUE (editor.panelWarp.image.isValid()) << size;
            EXPECT_TRUE (editor.coneWarp.image.isValid()) << size;
        }
    }
}
