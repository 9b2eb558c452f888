#pragma once

#include <ArtStore.h>
#include <LookAndFeel.h>
#include <Palette.h>
#include <PlainTestProcessor.h>
#include <RepaintCounter.h>
#include <TestImages.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace widgettest
{

//==============================================================================
/** A processor made for these tests: a three-way choice, a bool and a plain
    float parameter, in a value tree with an undo manager. */
class TestProcessor : public testsupport::PlainTestProcessor
{
public:
    TestProcessor()
        : testsupport::PlainTestProcessor ("WidgetTestProcessor"),
          parameters (*this, &undoManager, "TEST", makeLayout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                  juce::StringArray { "Soft", "Hard", "Torn" }, 0));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "latch", 1 }, "Latch", false));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f), 40.0f));
        return layout;
    }

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
};

/** What a host hears from the processor: gesture begins and ends and value
    changes, in order, as "begin 0", "value 0 0.5", "end 0". */
struct HostLog : juce::AudioProcessorListener
{
    explicit HostLog (juce::AudioProcessor& p) : processor (p)   { processor.addListener (this); }
    ~HostLog() override                                          { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index) + " " + juce::String (value));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    juce::StringArray events;
};

//==============================================================================
using testsupport::makeCanvas;
using testsupport::makeStrip;

/** Frame colours: the 1x art is bright, the 2x art a darker shade of the
    same hue, so a rendered pixel tells both the frame and the scale. */
inline juce::Colour frameColour (int frame, int scale)
{
    static const juce::uint32 bright[] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xffff00ff };
    const auto c = juce::Colour (bright[frame % 5]);
    return scale == 1 ? c : juce::Colour (c.getRed() / 2, c.getGreen() / 2, c.getBlue() / 2);
}

inline std::vector<juce::Colour> frameColours (int numFrames, int scale)
{
    std::vector<juce::Colour> colours;

    for (int i = 0; i < numFrames; ++i)
        colours.push_back (frameColour (i, scale));

    return colours;
}

/** An art store filled by hand, PNG-encoded images and JSON documents, and
    kits made from it as the shared cache would make them. */
class TestArt
{
public:
    TestArt() : store (qw::ArtSource {}) {}

    void addImage (const juce::String& name, int scale, const juce::Image& image)
    {
        auto block = std::make_unique<juce::MemoryBlock>();
        {
            juce::MemoryOutputStream out (*block, false);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        auto& slot = store.images[name.toStdString()];

        if (slot == nullptr)
            slot = std::make_unique<qw::ArtImage>();

        slot->addScale (scale, block->getData(), (int) block->getSize());
        pngs.push_back (std::move (block));
    }

    /** A strip of numFrames frames at 1x (w x h per frame) and at 2x. */
    void addStrip (const juce::String& name, int numFrames, int frameWidth, int frameHeight)
    {
        addImage (name, 1, makeStrip (frameColours (numFrames, 1), frameWidth, frameHeight));
        addImage (name, 2, makeStrip (frameColours (numFrames, 2), frameWidth * 2, frameHeight * 2));
    }

    void addJson (const char* json)   { store.documents.addJson (json, (int) std::strlen (json)); }

    qw::ArtKit makeKit()              { return store.makeKit(); }

    qw::ArtStore store;

private:
    std::vector<std::unique_ptr<juce::MemoryBlock>> pngs;
};

using testsupport::RepaintCounter;

//==============================================================================
/** Paints a component and its children at display scale s (1 or 2) into a
    transparent image s times its size, as a window of that scale would.
    With BRAK_WIDGET_RENDERS set to a folder, the picture is also written
    there as name.png, to look at. */
inline juce::Image render (juce::Component& component, int s, const juce::String& name = {})
{
    auto image = makeCanvas (juce::jmax (1, component.getWidth() * s), juce::jmax (1, component.getHeight() * s));
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) s));
        component.paintEntireComponent (g, true);
    }

    if (name.isNotEmpty())
        if (const auto* folder = std::getenv ("BRAK_WIDGET_RENDERS"))
        {
            juce::File file (juce::File (folder).getChildFile (name + "@" + juce::String (s) + "x.png"));
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

    return image;
}

/** Whether c takes clicks itself, and whether its children may. */
inline std::pair<bool, bool> clicksTaken (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return { self, children };
}

/** The pixel covering the middle of design pixel (x, y) at scale s. */
inline juce::Colour pixelAt (const juce::Image& image, int x, int y, int s)
{
    return image.getPixelAt (x * s + s / 2, y * s + s / 2);
}

/** Channels within tolerance; colour channels are compared only where the
    pixel is not nearly transparent, as unpremultiplying loses them there. */
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto d = [] (int a, int b) { return std::abs (a - b); };
    const bool alphaOk = d (actual.getAlpha(), expected.getAlpha()) <= tolerance;
    const int colourTolerance = expected.getAlpha() < 0x80 ? tolerance * 3 : tolerance;
    const bool coloursOk = expected.getAlpha() < 8
                        || (d (actual.getRed(), expected.getRed()) <= colourTolerance
                            && d (actual.getGreen(), expected.getGreen()) <= colourTolerance
                            && d (actual.getBlue(), expected.getBlue()) <= colourTolerance);

    if (alphaOk && coloursOk)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got 0x" << actual.toDisplayString (true)
                                         << ", expected 0x" << expected.toDisplayString (true);
}

} // namespace widgettest
