#pragma once

#include "BrakEditor.h"

#include <TestImages.h>

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
    // The Linux message loop's own step (JUCE 7 runs no modal loops here).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{

/** The editor, counting its paints (message thread); afterPaint, when set,
    runs at the end of each. */
struct CountingEditor final : BrakEditor
{
    using BrakEditor::BrakEditor;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        BrakEditor::paint (g);

        if (afterPaint)
            afterPaint();
    }

    int paints = 0;
    std::function<void()> afterPaint;
};

/** Runs the message loop on this thread for about that long. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** The product's compiled-in table, altered: resources replaced, added or
    left out. A table is never freed, since the shared art cache may hold
    pointers into it for as long as any editor is open, and each table has
    names of its own, so the cache builds a fresh store for it. */
class ArtTable
{
public:
    ArtTable()
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            int size = 0;
            const char* name = BinaryData::namedResourceList[i];
            const char* bytes = BinaryData::getNamedResource (name, size);
            entries[name] = std::string (bytes, (size_t) size);
        }
    }

    ArtTable& replace (const std::string& name, std::string bytes)   { entries[name] = std::move (bytes); return *this; }
    ArtTable& remove (const std::string& name)                       { entries.erase (name); return *this; }

    /** art.json with text replaced (the first occurrence of each). */
    ArtTable& editArtJson (const std::vector<std::pair<std::string, std::string>>& edits)
    {
        auto text = entries.at ("art_json");

        for (const auto& [from, to] : edits)
        {
            const auto at = text.find (from);
            EXPECT_NE (at, std::string::npos) << from;

            if (at != std::string::npos)
                text.replace (at, from.size(), to);
        }

        return replace ("art_json", text);
    }

    /** The source over this table as it stands now. */
    qw::ArtSource source()
    {
        auto& table = tables().emplace_back();

        for (const auto& [name, bytes] : entries)
        {
            table.names.push_back (std::make_unique<std::string> (name));
            table.bytes.push_back (std::make_unique<std::string> (bytes));
            table.pointers.push_back (table.names.back()->c_str());
            lookup()[table.pointers.back()] = table.bytes.back().get();
        }

        return { table.pointers.data(), (int) table.pointers.size(), &getResource };
    }

private:
    struct Stored
    {
        std::vector<std::unique_ptr<std::string>> names, bytes;
        std::vector<const char*> pointers;
    };

    static std::list<Stored>& tables()                               { static std::list<Stored> t; return t; }
    static std::map<const char*, const std::string*>& lookup()       { static std::map<const char*, const std::string*> m; return m; }

    static const char* getResource (const char* name, int& size)
    {
        const auto found = lookup().find (name);

        if (found == lookup().end())
            return nullptr;

        size = (int) found->second->size();
        return found->second->data();
    }

    std::map<std::string, std::string> entries;
};

/** An image in plain memory, so that drawing needs no display. */
inline juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** Paints the editor alone (no children) at its size, scaled by
    physicalScale, with the clip reduced to clip (in component pixels) when it
    is not empty. */
inline juce::Image render (BrakEditor& editor, float physicalScale = 1.0f, const juce::RectangleList<int>& clip = {})
{
    auto canvas = makeCanvas (juce::roundToInt ((float) editor.getWidth() * physicalScale),
                              juce::roundToInt ((float) editor.getHeight() * physicalScale));
    juce::Graphics g (canvas);

    if (physicalScale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (physicalScale));

    if (! clip.isEmpty())
        g.reduceClipRegion (clip);

    editor.paint (g);
    return canvas;
}

/** How many pixels differ, and where the first one is. */
struct Difference
{
    int count = 0;
    juce::Point<int> first { -1, -1 };
};

/** Compares two images of one size, leaving out the pixels inside except. */
inline Difference compare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> except = {})
{
    Difference difference;

    if (a.getBounds() != b.getBounds())
        return { -1, {} };

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! except.contains (x, y) && std::memcmp (pa.getPixelPointer (x, y), pb.getPixelPointer (x, y), (size_t) pa.pixelStride) != 0)
                if (difference.count++ == 0)
                    difference.first = { x, y };

    return difference;
}

/** Compares two images of one size channel by channel: how many pixels
    differ by more than tolerance levels in any channel, where the first one
    is, and the largest difference of all. */
struct LevelDifference
{
    int beyond = 0;
    int largest = 0;
    juce::Point<int> first { -1, -1 };
};

inline LevelDifference compareLevels (const juce::Image& a, const juce::Image& b, int tolerance,
                                      juce::Rectangle<int> except = {})
{
    LevelDifference difference;

    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return { -1, 255, {} };

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (except.contains (x, y))
                continue;

            const auto* p = pa.getPixelPointer (x, y);
            const auto* q = pb.getPixelPointer (x, y);
            int worst = 0;

            for (int c = 0; c < pa.pixelStride; ++c)
                worst = std::max (worst, std::abs ((int) p[c] - (int) q[c]));

            difference.largest = std::max (difference.largest, worst);

            if (worst > tolerance && difference.beyond++ == 0)
                difference.first = { x, y };
        }
    }

    return difference;
}

using testsupport::savePng;

inline void setPercent (BrakProcessor& processor, const char* id, float percent)
{
    processor.parameters.getRawParameterValue (id)->store (percent);
}

} // namespace editortest
