#pragma once

#include "ArtDocuments.h"
#include "ArtImage.h"

namespace qw
{

class ArtStore;

/** One editor's art, handed to its widgets by pointer.

    The nine widget images are resolved once when the kit is made (null when
    the table has no such image), so painting them does no map search; every
    other image is found by name through the store. The pointers do not own
    what they point to: a kit is valid as long as its store, which lives as
    long as the cache that holds it.

    A default kit has no store, no documents, nine null images and scale 1.
*/
struct ArtKit
{
    ArtImage* knob = nullptr;
    ArtImage* toggle = nullptr;
    ArtImage* button = nullptr;
    ArtImage* lamp = nullptr;
    ArtImage* bezel = nullptr;
    ArtImage* glyphs = nullptr;
    ArtImage* panel = nullptr;
    ArtImage* lettering = nullptr;
    ArtImage* selector = nullptr;

    ArtDocuments documents;
    ArtStore* store = nullptr;

    /** Component pixels per design pixel; the editor base sets it on every
        resize. */
    float scale = 1.0f;

    /** The store's image of that name, or null (also without a store). */
    ArtImage* findImage (const juce::String& name) const;

    /** Image pixels wanted per design pixel when painting into g: the
        context's physical pixels per component pixel times scale. */
    float getDisplayScale (const juce::Graphics& g) const;
};

} // namespace qw
