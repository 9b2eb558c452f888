#pragma once

#include <ArtSource.h>
#include <EditorBase.h>
#include <PlainTestProcessor.h>

#include <BinaryData.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace editorbasetest
{

/** The least processor an editor can be made over: no parameters, no state. */
struct PlainProcessor : testsupport::PlainTestProcessor
{
    PlainProcessor()
        : testsupport::PlainTestProcessor ("Plain", BusesProperties()
                                                        .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                                        .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }
};

/** A product editor as the toolkit expects one: it sizes itself last in its
    constructor and notes what the base hands to layoutContent. */
struct TestEditor : qw::EditorBase
{
    TestEditor (juce::AudioProcessor& p, const qw::ArtSource& source, int w, int h, bool size = true)
        : qw::EditorBase (p, source, w, h)
    {
        if (size)
            initialiseSize();
    }

    TestEditor (juce::AudioProcessor& p, int w, int h)
        : qw::EditorBase (p, w, h)
    {
        initialiseSize();
    }

    void layoutContent (juce::Rectangle<int> area) override
    {
        lastContent = area;
        ++layouts;
    }

    juce::Rectangle<int> lastContent;
    int layouts = 0;
};

// Colours of the hand-made art, so that a pixel tells which picture it came from.
inline const juce::Colour panel1xColour { 0xff204080 };
inline const juce::Colour panel2xColour { 0xff208040 };
inline const juce::Colour letteringColour { 0xfff0f0f0 };
inline const juce::Colour backdropColour { 0xff808080 };
inline const juce::Colour logoColour { 0xff30c0e0 };

inline juce::MemoryBlock pngOf (int width, int height, juce::Colour fill,
                                juce::Rectangle<int> spot = {}, juce::Colour spotColour = {})
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (fill);
        g.setColour (spotColour);
        g.fillRect (spot);
    }

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    out.flush();
    return block;
}

/** One lookup for every hand-made table: each table names the entries it
    holds. The bytes live for the whole run, as compiled-in ones would. */
inline const char* fakeResource (const char* name, int& size)
{
    static const std::map<std::string, juce::MemoryBlock> entries = []
    {
        const char layout[] = R"({"layout":{"content":[20,40,480,400],"logo":[0,0,50,50],"probe":[0.4,0.6,1.2,1.2]}})";
        std::map<std::string, juce::MemoryBlock> e;
        e["panel1x_png"] = pngOf (520, 520, panel1xColour);
        e["panel2x_png"] = pngOf (1040, 1040, panel2xColour);
        e["lettering1x_png"] = pngOf (520, 520, juce::Colours::transparentBlack, { 240, 240, 40, 40 }, letteringColour);
        e["backdrop1x_png"] = pngOf (8, 8, backdropColour);
        e["logo1x_png"] = pngOf (24, 24, logoColour);
        e["logo2x_png"] = pngOf (48, 48, logoColour);
        e["art_json"] = juce::MemoryBlock (layout, sizeof (layout) - 1);
        return e;
    }();

    const auto found = name != nullptr ? entries.find (name) : entries.end();
    size = found != entries.end() ? (int) found->second.getSize() : 0;
    return found != entries.end() ? static_cast<const char*> (found->second.getData()) : nullptr;
}

enum class Art
{
    product,           // the compiled-in art: panel, logo, "layout.content" and "layout.logo"
    panelAndBackdrop,  // panel at 1x and 2x, lettering, backdrop and logo; no layout entries
    logoOnly,          // a logo and nothing else
    layoutOnly,        // a logo and layout entries, no panel
    none               // the constructor without art
};

inline qw::ArtSource productSource()
{
    return { BinaryData::namedResourceList, BinaryData::namedResourceListSize, BinaryData::getNamedResource };
}

inline qw::ArtSource sourceFor (Art art)
{
    static const char* const panelNames[] = { "panel1x_png", "panel2x_png", "lettering1x_png", "backdrop1x_png", "logo1x_png", "logo2x_png" };
    static const char* const logoNames[] = { "logo1x_png", "logo2x_png" };
    static const char* const layoutNames[] = { "art_json", "logo1x_png" };

    switch (art)
    {
        case Art::product:          return productSource();
        case Art::panelAndBackdrop: return { panelNames, (int) std::size (panelNames), fakeResource };
        case Art::logoOnly:         return { logoNames, (int) std::size (logoNames), fakeResource };
        case Art::layoutOnly:       return { layoutNames, (int) std::size (layoutNames), fakeResource };
        case Art::none:             break;
    }

    return {};
}

/** A 520 x 520 design editor, sized. */
inline std::unique_ptr<TestEditor> makeEditor (juce::AudioProcessor& processor, Art art)
{
    if (art == Art::none)
        return std::make_unique<TestEditor> (processor, 520, 520);

    return std::make_unique<TestEditor> (processor, sourceFor (art), 520, 520);
}

/** The editor with its children, painted at a display scale; written out as
    a PNG under BRAK_WIDGET_RENDERS when that is set and a name is given. */
inline juce::Image render (juce::Component& editor, float scale, const juce::String& name = {})
{
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);

    if (const char* dir = std::getenv ("BRAK_WIDGET_RENDERS"); dir != nullptr && name.isNotEmpty())
    {
        const auto fileName = name.replaceCharacters (" ,", "--") + "-" + juce::String (editor.getWidth())
                            + "x" + juce::String (editor.getHeight()) + "@" + juce::String ((int) scale) + "x.png";
        juce::File file (juce::File (dir).getChildFile (fileName));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    return image;
}

/** The badge's own drawing alone, on a transparent canvas of its size. */
inline juce::Image paintBadge (qw::EditorBase::LogoBadge& badge, bool over, bool down)
{
    juce::Image image (juce::Image::ARGB, badge.getWidth(), badge.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    badge.paintButton (g, over, down);
    return image;
}

} // namespace editorbasetest
