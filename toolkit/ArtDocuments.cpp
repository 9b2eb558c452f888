#include "ArtDocuments.h"

namespace qw
{

namespace
{
    /** Splits at every '.', keeping empty segments; an empty path has none. */
    juce::StringArray splitPath (const juce::String& path)
    {
        juce::StringArray segments;

        if (path.isEmpty())
            return segments;

        int start = 0;

        for (;;)
        {
            const int dot = path.indexOfChar (start, '.');

            if (dot < 0)
            {
                segments.add (path.substring (start));
                return segments;
            }

            segments.add (path.substring (start, dot));
            start = dot + 1;
        }
    }

    /** The property of that exact name, or null. Compared as text, so that
        an empty segment is a lookup like any other rather than an invalid
        identifier. */
    const juce::var* findProperty (juce::DynamicObject& object, const juce::String& name)
    {
        for (const auto& property : object.getProperties())
            if (property.name.toString() == name)
                return &property.value;

        return nullptr;
    }

    bool isRectangleArray (const juce::var& v)
    {
        const auto* array = v.getArray();
        return array != nullptr && array->size() >= 4;
    }
}

void ArtDocuments::addJson (const char* text, int numBytes)
{
    if (text == nullptr || numBytes <= 0)
        return;

    int length = 0;

    while (length < numBytes && text[length] != 0)
        ++length;

    auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text, length));

    // The framework counts an array as an object too; such a document is
    // kept but answers no path.
    if (parsed.isObject())
        documents.push_back (std::move (parsed));
}

juce::var ArtDocuments::find (const juce::String& path) const
{
    const auto segments = splitPath (path);

    for (auto document = documents.rbegin(); document != documents.rend(); ++document)
    {
        const juce::var* current = &*document;
        bool found = true;

        for (const auto& segment : segments)
        {
            auto* object = current->getDynamicObject();
            const auto* next = object != nullptr ? findProperty (*object, segment) : nullptr;

            if (next == nullptr)
            {
                found = false;
                break;
            }

            current = next;
        }

        if (found && ! current->isVoid())
            return *current;
    }

    return {};
}

juce::Rectangle<float> ArtDocuments::getLayoutRect (const juce::String& name, juce::Rectangle<float> fallback) const
{
    const auto v = find ("layout." + name);

    if (! isRectangleArray (v))
        return fallback;

    return { (float) (double) v[0], (float) (double) v[1], (float) (double) v[2], (float) (double) v[3] };
}

bool ArtDocuments::hasLayoutRect (const juce::String& name) const
{
    return isRectangleArray (find ("layout." + name));
}

int ArtDocuments::getFrames (const juce::String& artName, int fallback) const
{
    const auto v = find ("frames." + artName);

    if (v.isVoid())
        return fallback;

    return juce::jmax (1, (int) v);
}

juce::String ArtDocuments::getGlyphOrder (const juce::String& fallback) const
{
    const auto v = find ("glyphs.order");
    return v.isVoid() ? fallback : v.toString();
}

std::pair<float, float> ArtDocuments::getKnobAngles (std::pair<float, float> fallback) const
{
    const auto s = find ("knob.startDegrees");
    const auto e = find ("knob.endDegrees");

    if (s.isVoid() || e.isVoid())
        return fallback;

    // pi / 180 rounded to single precision, applied in single precision.
    constexpr float radiansPerDegree = 0.017453292f;
    const float start = (float) (double) s * radiansPerDegree;
    const float end = (float) (double) e * radiansPerDegree;

    // Not greater covers a NaN end as well.
    return { start, end > start ? end : start };
}

std::pair<int, int> ArtDocuments::getDesignSize (std::pair<int, int> fallback) const
{
    const auto w = find ("design.width");
    const auto h = find ("design.height");

    if (w.isVoid() || h.isVoid())
        return fallback;

    return { (int) w, (int) h };
}

} // namespace qw
