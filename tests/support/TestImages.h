#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace testsupport
{

/** An image in plain memory, so that drawing needs no display. */
inline juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** A horizontal strip of equal solid frames, one colour each. */
inline juce::Image makeStrip (const std::vector<juce::Colour>& frames, int frameWidth, int frameHeight)
{
    auto image = makeCanvas (frameWidth * (int) frames.size(), frameHeight);
    juce::Graphics g (image);

    for (size_t i = 0; i < frames.size(); ++i)
    {
        g.setColour (frames[i]);
        g.fillRect ((int) i * frameWidth, 0, frameWidth, frameHeight);
    }

    return image;
}

/** The image encoded as PNG, as a resource table holds it. */
inline std::string pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

/** With BRAK_WIDGET_RENDERS set to a folder, saves an image there as PNG,
    to look at; otherwise does nothing. */
inline void savePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("BRAK_WIDGET_RENDERS", {});

    if (folder.isEmpty())
        return;

    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace testsupport
