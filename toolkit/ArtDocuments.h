#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace qw
{

/** The parsed JSON art documents of one resource table, in load order, read
    by dotted paths such as "frames.lamp" or "layout.logo".

    A later document wins path by path: a path that it lacks, or holds only as
    null, still comes from an earlier one, and a value always comes whole from
    one document. Every getter takes the caller's fallback for when no document
    holds the value, so missing or malformed art never fails.

    Filled once while the art store is built, read-only afterwards. Copies
    share the parsed objects through the framework's reference counting.
*/
class ArtDocuments
{
public:
    /** Parses one UTF-8 JSON text (up to numBytes or a NUL byte) and appends
        it when its top level is an object; a top-level array is kept too but
        answers no path. Anything else is dropped. */
    void addJson (const char* text, int numBytes);

    /** The value at a dotted path from the last document that holds it
        non-void, else a void var. An empty path gives the last document. */
    juce::var find (const juce::String& path) const;

    /** "layout." + name as [x, y, width, height] when it is an array of at
        least four elements, else the fallback. */
    juce::Rectangle<float> getLayoutRect (const juce::String& name, juce::Rectangle<float> fallback) const;

    /** Whether "layout." + name is an array of at least four elements. */
    bool hasLayoutRect (const juce::String& name) const;

    /** "frames." + artName as an int raised to at least 1, else the fallback
        as it is. */
    int getFrames (const juce::String& artName, int fallback) const;

    /** "glyphs.order" as text, else the fallback. */
    juce::String getGlyphOrder (const juce::String& fallback) const;

    /** "knob.startDegrees" and "knob.endDegrees" in radians (start, end), the
        end raised to the start; the fallback unchanged unless both exist. */
    std::pair<float, float> getKnobAngles (std::pair<float, float> fallback) const;

    /** "design.width" and "design.height" (width, height); the fallback
        unchanged unless both exist. */
    std::pair<int, int> getDesignSize (std::pair<int, int> fallback) const;

    /** How many documents were kept. */
    int getNumDocuments() const noexcept   { return (int) documents.size(); }

private:
    std::vector<juce::var> documents;
};

} // namespace qw
