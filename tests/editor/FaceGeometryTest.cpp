// Where each layer of the face lands for an animation state the test sets.
// Stand-in art makes every moving layer a block of one pure colour over an
// opaque black panel, so the pixels show where it landed: a layer's centre
// and area are read from its own colour channel, weighted by coverage, which
// keeps the reading exact to a small fraction of a pixel at antialiased edges
// and indifferent to a colour level more or less anywhere.
//
// Design geometry (art.json): cone rectangle (102.1, 67, 206.2, 348.4), whose
// centre (205.2, 241.2) the cone group scales about; pupil (216.8, 178.2,
// 17.3, 19.3), centre (225.45, 187.85); tongue (156.9, 283.4, 97, 104.6),
// centre (205.4, 335.7), pivot (209.2, 289.5), so the tongue's centre sits
// (-3.8, 46.2) from its pivot. At a window of 520 the design scale s is 1, at
// 1040 it is 2, with the design at (0, 0): a design position p lands at s p.
#include "EditorTestSupport.h"

#include <cmath>

using namespace editortest;

namespace
{
    juce::Image solid (int width, int height, juce::Colour colour)
    {
        auto image = makeCanvas (width, height);
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** A whole-design layer at scale n (520 n square): clear but for one block
        of colour at a design rectangle. */
    juce::Image clearWithBlock (int n, juce::Rectangle<int> block, juce::Colour colour)
    {
        auto image = makeCanvas (520 * n, 520 * n);
        image.clear (block * n, colour);
        return image;
    }

    const auto red = juce::Colour (0xffff0000), green = juce::Colour (0xff00ff00), blue = juce::Colour (0xff0000ff);

    // The cone's block and the front's block, in design pixels, both red but
    // far apart; the pupil and the scraps green, the tongue blue.
    const juce::Rectangle<int> coneBlock (280, 40, 30, 30);  // centre (295, 55), area 900
    const juce::Rectangle<int> frontBlock (20, 20, 40, 40);  // centre (40, 40), area 1600

    qw::ArtSource standInArt()
    {
        ArtTable table;

        for (const int n : { 1, 2 })
        {
            const auto suffix = juce::String (n) + "x_png";
            auto put = [&] (const char* layer, const juce::Image& image)
            {
                table.replace ((layer + suffix).toStdString(), testsupport::pngBytes (image));
            };

            put ("panel", solid (520 * n, 520 * n, juce::Colours::black));
            put ("cone", clearWithBlock (n, coneBlock, red));
            put ("front", clearWithBlock (n, frontBlock, red));
            put ("pupil", solid (17 * n, 19 * n, green));
            put ("tongue", solid (97 * n, 105 * n, blue));

            for (const char* scrap : { "scrap0", "scrap1", "scrap2", "scrap3" })
                put (scrap, solid (30 * n, 30 * n, green));
        }

        return table.source();
    }

    /** One colour channel's blot within an area of the picture: its area in
        pixels and its centre, each pixel weighted by its coverage (the
        channel over 255). Levels under 4 count as none. */
    struct Blot
    {
        double area = 0.0, x = 0.0, y = 0.0;
    };

    Blot measure (const juce::Image& picture, juce::Rectangle<int> within, int channel)
    {
        Blot blot;
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        within = within.getIntersection (picture.getBounds());

        for (int y = within.getY(); y < within.getBottom(); ++y)
            for (int x = within.getX(); x < within.getRight(); ++x)
            {
                const auto colour = pixels.getPixelColour (x, y);
                const int level = channel == 0 ? colour.getRed() : (channel == 1 ? colour.getGreen() : colour.getBlue());

                if (level < 4)
                    continue;

                const double weight = level / 255.0;
                blot.area += weight;
                blot.x += weight * (x + 0.5);
                blot.y += weight * (y + 0.5);
            }

        if (blot.area > 0.0)
        {
            blot.x /= blot.area;
            blot.y /= blot.area;
        }

        return blot;
    }

    struct Place
    {
        float x, y, area; // design pixels
    };

    // Centre within 0.1 window pixel: a coverage-weighted centre of a block
    // drawn with antialiased edges is exact to far less, and every slip the
    // rows guard against moves it by 0.25 pixel or more. Area within 1.5 %.
    void expectPlace (const Blot& blot, const Place& expected, float s, const char* layer)
    {
        SCOPED_TRACE (layer);
        EXPECT_NEAR (blot.x, s * expected.x, 0.1);
        EXPECT_NEAR (blot.y, s * expected.y, 0.1);
        EXPECT_NEAR (blot.area, s * s * expected.area, 0.015 * s * s * expected.area);
    }
}

TEST (FaceGeometry, EachLayerLandsWhereItsTransformPutsIt)
{
    struct State
    {
        const char* name;
        float tear, hang;
        float coneScale, coneShiftX, coneShiftY;
        float pupilScale, pupilShiftX, pupilShiftY;
        float tongueAngle;
        Place cone, pupil, tongue;
    };

    const State states[] = {
        // Every layer as laid out: Tear 35 % is amount 1 (no rip shift), Hang
        // 40 % a stretch of 1. Pupil area 17.3 x 19.3 = 333.89, tongue 97 x
        // 104.6 = 10146.2.
        { "at rest", 35.0f, 40.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
          { 295.0f, 55.0f, 900.0f }, { 225.45f, 187.85f, 333.89f }, { 205.4f, 335.7f, 10146.2f } },

        // The pupil shrunk to 0.62 about its own centre: the centre stays at
        // (225.45, 187.85), area 333.89 x 0.62^2 = 128.347. Shrunk about its
        // corner it would sit at (222.163, 184.183).
        { "pupil shrunk", 35.0f, 40.0f, 1.0f, 0.0f, 0.0f, 0.62f, 0.0f, 0.0f, 0.0f,
          { 295.0f, 55.0f, 900.0f }, { 225.45f, 187.85f, 128.347f }, { 205.4f, 335.7f, 10146.2f } },

        // The cone group shaken: scaled 1.1 about (205.2, 241.2), then moved by
        // (4, -2.5) design pixels, that is s (4, -2.5) window pixels. Hang 70 %
        // stretches the tongue k = 1 + (0.7 - 0.4) / 0.6 x 0.45 = 1.225.
        //   cone block: (205.2 + 1.1 x 89.8 + 4, 241.2 - 1.1 x 186.2 - 2.5) =
        //     (307.98, 33.88), area 900 x 1.21 = 1089. (Moved first and then
        //     scaled, it would be at (308.38, 33.63).)
        //   pupil: shrunk to 0.62 about its centre moved by (1.5, -1):
        //     (226.95, 186.85), then the group: (205.2 + 1.1 x 21.75 + 4,
        //     241.2 - 1.1 x 54.35 - 2.5) = (233.125, 178.915), area 128.347 x
        //     1.21 = 155.300.
        //   tongue: from the pivot (-3.8, 46.2) stretched to (-3.8, 56.595),
        //     then swung by 0.3 rad (cos 0.955336, sin 0.295520, clockwise):
        //     (-3.8 cos - 56.595 sin, -3.8 sin + 56.595 cos) = (-20.35524,
        //     52.94429), so (188.84476, 342.44429); then the group:
        //     (205.2 + 1.1 x -16.35524 + 4, 241.2 + 1.1 x 101.24429 - 2.5) =
        //     (191.20923, 350.06872), area 10146.2 x 1.225 x 1.21 = 15039.2.
        //     (Swung first and stretched after, it would be at (194.588, 349.791).)
        { "cone group shaken", 35.0f, 70.0f, 1.1f, 4.0f, -2.5f, 0.62f, 1.5f, -1.0f, 0.3f,
          { 307.98f, 33.88f, 1089.0f }, { 233.125f, 178.915f, 155.300f }, { 191.20923f, 350.06872f, 15039.2f } },

        // Tear 100 % (amount 1.9) opens the jaw and the tongue rides it. At the
        // pivot's x = 209.2 the mouth lies between mouth4 (203.1, 269.1, 25.4)
        // and mouth5 (228.5, 274.2, 19.3): t = 6.1 / 25.4 = 0.240157, centre
        // 270.32480, half-height 23.93504; the pivot is 19.17520 below the
        // centre line, m = 0.80113, past the teeth start 0.55, so it moves
        // by the whole reach 0.9 x 23.93504 x 1.45 = 31.23523 (fade full).
        // The pivot moves with it to (209.2, 320.73523), and the tongue,
        // stretched 1.225 and swung 0.3 about it as above, centres on
        // (188.84476, 373.67952), area 10146.2 x 1.225 = 12429.1. The cone's
        // block lies above the rip rectangle and stays.
        { "jaw open", 100.0f, 70.0f, 1.0f, 0.0f, 0.0f, 0.62f, 0.0f, 0.0f, 0.3f,
          { 295.0f, 55.0f, 900.0f }, { 225.45f, 187.85f, 128.347f }, { 188.84476f, 373.67952f, 12429.1f } },
    };

    BrakProcessor processor;
    BrakEditor editor (processor, standInArt());
    editor.animator.stopTimer();

    for (const auto& state : states)
    {
        setPercent (processor, "tear", state.tear);
        setPercent (processor, "hang", state.hang);
        editor.coneScale = state.coneScale;
        editor.coneShiftX = state.coneShiftX;
        editor.coneShiftY = state.coneShiftY;
        editor.pupilScale = state.pupilScale;
        editor.pupilShiftX = state.pupilShiftX;
        editor.pupilShiftY = state.pupilShiftY;
        editor.tongueAngle = state.tongueAngle;

        for (const int size : { 520, 1040 })
        {
            SCOPED_TRACE (juce::String (state.name) + " at " + juce::String (size));
            editor.setSize (size, size);
            const float s = (float) size / 520.0f;
            const auto picture = render (editor);
            savePng (picture, "geometry-" + juce::String (state.name).replaceCharacter (' ', '-') + "-" + juce::String (size));

            // The two red blocks are told apart by where they may be: the
            // front's in the top left, the cone's in the top right.
            const auto scaled = [s] (int x, int y, int w, int h) { return (juce::Rectangle<int> (x, y, w, h).toFloat() * s).toNearestInt(); };

            expectPlace (measure (picture, scaled (0, 0, 120, 120), 0), { 40.0f, 40.0f, 1600.0f }, s, "front: never moves");
            expectPlace (measure (picture, scaled (240, 0, 105, 120), 0), state.cone, s, "cone");
            expectPlace (measure (picture, scaled (150, 120, 150, 120), 1), state.pupil, s, "pupil");
            expectPlace (measure (picture, scaled (0, 0, 520, 520), 2), state.tongue, s, "tongue");
        }
    }
}

TEST (FaceGeometry, AScrapFadesOutOverTheSecondHalfOfItsLife)
{
    // Opacity clamp(2 (1 - age / life), 0, 1): a scrap of solid green over the
    // black panel shows it in the green level at its centre. Within 2 levels
    // of 255 x opacity: the framework rounds the opacity to 8 bits and blends
    // with 8-bit arithmetic.
    struct Case { float age, life, opacity; };
    const Case cases[] = {
        { 0.25f, 1.0f, 1.0f },   // 2 x 0.75 = 1.5, clamped (without the 2: 0.75)
        { 0.65f, 1.3f, 1.0f },   // 2 x 0.5 = 1, the end of the opaque half (0.5)
        { 0.75f, 1.0f, 0.5f },   // 2 x 0.25 (0.25)
        { 1.04f, 1.3f, 0.4f },   // 2 x (1 - 0.8) (0.2)
        { 1.17f, 1.3f, 0.2f },   // 2 x (1 - 0.9) (0.1)
        { 1.3f, 1.3f, 0.0f },
    };

    BrakProcessor processor;
    BrakEditor editor (processor, standInArt());
    editor.animator.stopTimer();

    // Image 1 ("layout.scrap1" is 37.1 x 28.4) centred on (100, 420), unturned,
    // clear of every other green layer.
    auto& scrap = editor.scraps[9];
    scrap.alive = true;
    scrap.image = 1;
    scrap.size = 1.0f;
    scrap.x = 100.0f;
    scrap.y = 420.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.age) + " of " + juce::String (c.life));
        scrap.age = c.age;
        scrap.life = c.life;
        const auto picture = render (editor);
        EXPECT_NEAR (picture.getPixelAt (100, 420).getGreen(), 255.0f * c.opacity, 2.0f);

        // Where it shows, it covers 37.1 x 28.4 = 1053.6 pixels at that level.
        if (c.opacity > 0.0f)
        {
            EXPECT_NEAR (measure (picture, { 60, 380, 80, 80 }, 1).area, 1053.64 * c.opacity, 0.02 * 1053.64);
        }
    }
}
