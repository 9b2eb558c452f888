/*
 * Turns resource names into a base name, a scale and an extension for the art store.
 */
#include "ArtSource.h"

namespace qw
{

namespace
{
    bool isScaleDigit (juce::juce_wchar c) noexcept   { return c >= '1' && c <= '3'; }
}

bool parseResourceName (const juce::String& resourceName,
                        juce::String& baseName,
                        int& scale,
                        juce::String& extension)
{
    const int underscore = resourceName.lastIndexOfChar ('_');

    // An index of -1 means no underscore and 0 a leading one; both return before any output is
    // written.
    if (underscore <= 0)
        return false;

    // Lower-casing lets "PNG" and "png" match alike.
    extension = resourceName.substring (underscore + 1).toLowerCase();

    auto base = resourceName.substring (0, underscore);
    int foundScale = 1;
    const int length = base.length();

    // "name_2x" first, then "name2x"; a base of only two characters ("2x")
    // is a name in its own right and keeps them.
    if (length >= 3
        && base[length - 3] == '_'
        && isScaleDigit (base[length - 2])
        && base[length - 1] == 'x')
    {
        // "cone_2x" gives the digit '2' minus '0', so scale 2 and base "cone".
        foundScale = (int) (base[length - 2] - '0');
        base = base.dropLastCharacters (3);
    }
    else if (length > 2
             && isScaleDigit (base[length - 2])
             && base[length - 1] == 'x')
    {
        // "cone2x" likewise gives "cone" and 2, while "2x" is too short to strip.
        foundScale = (int) (base[length - 2] - '0');
        base = base.dropLastCharacters (2);
    }

    baseName = base;
    scale = foundScale;
    return base.isNotEmpty();
}

} // namespace qw
