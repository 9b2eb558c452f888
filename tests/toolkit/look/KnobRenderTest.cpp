// Whole knobs with the product's compiled-in art and without art, rendered
// as an editor would show them at 1x and 2x (written out as PNG files when
// BRAK_WIDGET_RENDERS names a folder).
#include "LookTestSupport.h"
#include "../ToolkitTestSupport.h"

#include "TestProcessor.h"

#include <Knob.h>
#include <LookAndFeel.h>

#include <juce_audio_processors/juce_audio_processors.h>

using namespace looktest;
using qw::Palette;

namespace
{
    juce::Image snapshot (juce::Component& c, float scale)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }
}

TEST (KnobRender, ProductArtKnobAtOneAndTwoTimes)
{
    OneParameterProcessor host;
    qw::ArtStore store (toolkittest::productSource());
    auto kit = store.makeKit();
    ASSERT_NE (kit.findImage ("tearKnob"), nullptr);

    qw::LookAndFeel lnf;
    lnf.kit = &kit;
    qw::Knob knob (host.state, "tear", "Tear");
    knob.setLookAndFeel (&lnf);
    knob.setArt (&kit, "tearKnob");
    knob.setBounds (0, 0, 102, 102);

    const auto one = snapshot (knob, 1.0f);
    const auto two = snapshot (knob, 2.0f);
    savePng (one, "knob-art-1x");
    savePng (two, "knob-art-2x");

    ASSERT_EQ (two.getWidth(), 204);
    // The picture turns about the centre of the square (6, 6, 90, 90); no
    // label or text box is drawn.
    for (const auto& [image, s] : { std::pair<const juce::Image&, int> { one, 1 }, { two, 2 } })
    {
        EXPECT_EQ (image.getPixelAt (51 * s, 51 * s).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (51 * s, 2 * s).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (51 * s, 99 * s).getAlpha(), 0);
    }

    // Hovered, the value window (no bezel, panel art: text only) shows the
    // value over the lower face.
    knob.mouseEnter (pointerOn (knob));
    ASSERT_TRUE (knob.valueWindow.isVisible());
    savePng (snapshot (knob, 2.0f), "knob-art-hover-2x");

    // Disabled: the whole square dimmed.
    knob.setEnabled (false);
    const auto disabled = snapshot (knob, 1.0f);
    savePng (disabled, "knob-art-disabled-1x");
    EXPECT_LT (disabled.getPixelAt (51, 51).getBrightness(), one.getPixelAt (51, 51).getBrightness());

    knob.setLookAndFeel (nullptr);
}

TEST (KnobRender, VectorKnobWithLabelAndTextBoxAtOneAndTwoTimes)
{
    OneParameterProcessor host;
    qw::LookAndFeel lnf;
    qw::Knob knob (host.state, "tear", "Tear");
    knob.setLookAndFeel (&lnf);
    knob.setBounds (0, 0, 100, 136);

    const auto one = snapshot (knob, 1.0f);
    const auto two = snapshot (knob, 2.0f);
    savePng (one, "knob-vector-component-1x");
    savePng (two, "knob-vector-component-2x");

    // The slider (0, 18, 100, 118) keeps 18 px for its text box, so its
    // rotary area is 100 x 100 at y 18: body centre (50, 68), pointer at
    // 35 % (a little left of the bottom-left start towards the top).
    EXPECT_TRUE (pixelIs (one, 50, 68, Palette::surface));
    EXPECT_TRUE (pixelIs (two, 100, 136, Palette::surface));
    // Label text in the top strip, the value text in the box below.
    EXPECT_FALSE (paintedBounds (one.getClippedImage ({ 0, 0, 100, 18 })).isEmpty());
    EXPECT_FALSE (paintedBounds (one.getClippedImage ({ 0, 118, 100, 18 })).isEmpty());

    knob.setLookAndFeel (nullptr);
}
