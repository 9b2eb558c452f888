// The face editor: what it reads from the art, where it puts the knobs, the
// parameter values it draws from, and its animator.
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

using namespace editortest;

TEST (BrakEditor, ReadsTheFaceLayoutAndStartsAtRest)
{
    BrakProcessor processor;
    BrakEditor editor (processor);

    const float mouth[9][3] = { { 50.8f, 264.1f, 20.3f }, { 76.2f, 264.1f, 20.3f }, { 127.0f, 261.5f, 22.9f },
                                { 177.7f, 266.6f, 27.9f }, { 203.1f, 269.1f, 25.4f }, { 228.5f, 274.2f, 19.3f },
                                { 253.9f, 284.4f, 17.8f }, { 274.2f, 294.5f, 12.7f }, { 292.0f, 299.6f, 2.5f } };
    ASSERT_EQ (editor.mouthPoints.size(), 9u);

    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ (editor.mouthPoints[i].x, mouth[i][0]) << i;
        EXPECT_EQ (editor.mouthPoints[i].centreY, mouth[i][1]) << i;
        EXPECT_EQ (editor.mouthPoints[i].halfHeight, mouth[i][2]) << i;
    }

    EXPECT_EQ (editor.ripFall[0], 27.9f);
    EXPECT_EQ (editor.ripFall[1], 71.1f);
    EXPECT_EQ (juce::Rectangle<float> (editor.ripFade[0], editor.ripFade[1], editor.ripFade[2], editor.ripFade[3]),
               juce::Rectangle<float> (63.5f, 81.2f, 253.9f, 293.5f));
    EXPECT_EQ (editor.ripShape[0], 0.55f);
    EXPECT_EQ (editor.ripShape[1], 0.55f);
    EXPECT_EQ (editor.ripArea, juce::Rectangle<float> (20.3f, 193.0f, 294.5f, 193.0f));

    EXPECT_EQ (editor.getWidth(), 520);
    EXPECT_EQ (editor.getHeight(), 520);
    EXPECT_TRUE (editor.isResizable());
    ASSERT_NE (editor.getConstrainer(), nullptr);
    EXPECT_EQ (editor.getConstrainer()->getMinimumWidth(), 520);
    EXPECT_EQ (editor.getConstrainer()->getMaximumHeight(), 6000);
    EXPECT_EQ (editor.getConstrainer()->getFixedAspectRatio(), 0.0);

    EXPECT_TRUE (editor.hasFaceArt());
    EXPECT_TRUE (editor.animator.isTimerRunning());
    EXPECT_EQ (editor.lastBlockCount, processor.blockCounter.load());
    EXPECT_EQ (editor.lastTear, -1.0f);
    EXPECT_EQ (editor.coneScale, 1.0f);
    EXPECT_EQ (editor.pupilScale, 1.0f);
    EXPECT_EQ (editor.coneWarp.amount, -1.0f);

    for (const auto& scrap : editor.scraps)
        EXPECT_TRUE (! scrap.alive && scrap.life == 1.0f && scrap.size == 1.0f && scrap.image == 0);

    EXPECT_EQ (editor.tearKnob.slider.getHelpText(),
               "How badly gone the cone is: how easily it starts to rattle and how much. At zero the plugin "
               "passes audio through untouched. The rip in its mouth is the setting.");
    EXPECT_EQ (editor.hangKnob.slider.getHelpText(),
               "How long the rattle carries on after the note that caused it. The longer it hangs on, the "
               "further the tongue hangs out.");
    EXPECT_EQ (editor.tearKnob.slider.getProperties()["qwKnobArt"].toString(), "tearKnob");
    EXPECT_EQ (editor.hangKnob.slider.getProperties()["qwKnobArt"].toString(), "hangKnob");
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.tearKnob) + 1, editor.getIndexOfChildComponent (&editor.hangKnob));
}

TEST (BrakEditor, KnobsSitOnThePanelOrSplitTheContentWithoutIt)
{
    BrakProcessor processor;
    BrakEditor editor (processor);

    // "layout.tear" rounds to (388, 211, 102, 102) at 520 and to
    // (776, 421, 203, 203) at 1040; the 6 pixels around it do not scale.
    // "layout.hang" (67, 408.8, 55.9, 55.9) rounds to (67, 409, 56, 56) and
    // (134, 818, 112, 112).
    struct Case { int size; juce::Rectangle<int> tear, hang; };
    const Case cases[] = {
        { 520,  { 382, 205, 114, 114 }, { 61, 403, 68, 68 } },
        { 1040, { 770, 415, 215, 215 }, { 128, 812, 124, 124 } },
    };

    for (const auto& c : cases)
    {
        editor.setSize (c.size, c.size);
        EXPECT_EQ (editor.tearKnob.getBounds(), c.tear) << c.size;
        EXPECT_EQ (editor.hangKnob.getBounds(), c.hang) << c.size;
    }

    // Without panel art the content splits 62 : 38: on 300 x 200 the left
    // column is 186 wide and the right 114.
    editor.kit.panel = nullptr;
    editor.layoutContent ({ 0, 0, 300, 200 });
    EXPECT_EQ (editor.tearKnob.getBounds(), juce::Rectangle<int> (0, 7, 186, 186));
    EXPECT_EQ (editor.hangKnob.getBounds(), juce::Rectangle<int> (194, 51, 98, 98));
}

TEST (BrakEditor, ParameterValuesAreClampedAndNonFiniteValuesReadAsZero)
{
    BrakProcessor processor;
    BrakEditor editor (processor);

    struct Case { float percent, expected; };
    const Case cases[] = {
        { 35.0f, 0.35f }, { 150.0f, 1.0f }, { -5.0f, 0.0f }, { 0.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
    };

    for (const auto& c : cases)
    {
        setPercent (processor, "tear", c.percent);
        setPercent (processor, "hang", c.percent);
        EXPECT_EQ (editor.tearValue(), c.expected) << c.percent;
        EXPECT_EQ (editor.hangValue(), c.expected) << c.percent;
    }
}

TEST (BrakEditor, RipAmountAndTongueStretch)
{
    // Tear 0, 35 and 100 % give 0.25, exactly 1 and 1.9; Hang 0, 40 and 100 %
    // give 0.75, exactly 1 and 1.45. The values come from the parameters'
    // own percent, as paint reads them.
    BrakProcessor processor;
    BrakEditor editor (processor);

    struct Case { float percent, rip, stretch; };
    const Case cases[] = { { 0.0f, 0.25f, 0.75f }, { 35.0f, 1.0f, 0.75f + 0.25f * (35.0f / 40.0f) },
                           { 40.0f, 1.0f + 0.05f * 0.9f / 0.65f, 1.0f }, { 100.0f, 1.9f, 1.45f } };

    for (const auto& c : cases)
    {
        setPercent (processor, "tear", c.percent);
        setPercent (processor, "hang", c.percent);
        EXPECT_NEAR (BrakEditor::ripAmount (editor.tearValue()), c.rip, 1e-6f) << c.percent;
        EXPECT_NEAR (BrakEditor::tongueStretch (editor.hangValue()), c.stretch, 1e-6f) << c.percent;
    }

    // The defaults are exact, so the face shows its layers as drawn.
    setPercent (processor, "tear", 35.0f);
    setPercent (processor, "hang", 40.0f);
    EXPECT_EQ (BrakEditor::ripAmount (editor.tearValue()), 1.0f);
    EXPECT_EQ (BrakEditor::tongueStretch (editor.hangValue()), 1.0f);
}

TEST (BrakEditor, OddArtSwitchesFeaturesOff)
{
    BrakProcessor processor;

    // No cone: no face, and the animator never starts.
    BrakEditor noCone (processor, ArtTable().remove ("cone1x_png").remove ("cone2x_png").source());
    EXPECT_FALSE (noCone.hasFaceArt());
    EXPECT_FALSE (noCone.animator.isTimerRunning());
    EXPECT_EQ (noCone.tearKnob.getBounds(), juce::Rectangle<int> (382, 205, 114, 114)) << "panel art places the knobs";

    // A design width of 0 would divide by zero in the warp: no face art.
    BrakEditor noWidth (processor, ArtTable().editArtJson ({ { "\"width\": 520", "\"width\": 0" } }).source());
    EXPECT_FALSE (noWidth.hasFaceArt());
    EXPECT_FALSE (noWidth.animator.isTimerRunning());
    noWidth.warpLayer (noWidth.panelWarp, noWidth.kit.panel->getImage (1), 1.9f);
    EXPECT_TRUE (noWidth.panelWarp.image.isNull());

    // A gap ends the mouth; a fade that starts where it is full, or a fall of
    // zero, switches the rip off.
    BrakEditor gap (processor, ArtTable().editArtJson ({ { "\"mouth3\"", "\"mouthX\"" } }).source());
    EXPECT_EQ (gap.mouthPoints.size(), 3u);

    BrakEditor flatFade (processor, ArtTable().editArtJson ({ { "\"ripFade\": [63.5,", "\"ripFade\": [81.2," } }).source());
    EXPECT_TRUE (flatFade.mouthPoints.empty());

    BrakEditor noFall (processor, ArtTable().editArtJson ({ { "\"ripFall\": [27.9,", "\"ripFall\": [0," } }).source());
    EXPECT_TRUE (noFall.mouthPoints.empty());
    EXPECT_TRUE (noFall.hasFaceArt());
}

TEST (BrakEditor, NoTickReachesADestroyedEditor)
{
    BrakProcessor processor;
    int ticks = 0;

    {
        BrakEditor editor (processor);
        editor.animator.onTimer = [&ticks] { ++ticks; };
        editor.animator.startTimer (1);

        // A loaded machine (the sanitizer run) may take a while to fire one.
        for (int i = 0; i < 200 && ticks == 0; ++i)
            pumpMessages (10);

        ASSERT_GT (ticks, 0);
    }

    const int ticksAtDestruction = ticks;
    pumpMessages (50);
    EXPECT_EQ (ticks, ticksAtDestruction);
}
