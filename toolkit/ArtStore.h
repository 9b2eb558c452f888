#pragma once

#include "ArtDocuments.h"
#include "ArtImage.h"
#include "ArtKit.h"
#include "ArtSource.h"

#include <map>
#include <memory>
#include <string>

namespace qw
{

/** The parsed art of one resource table: its JSON documents ("common" ones
    first, then "art" ones) and one ArtImage per PNG base name, holding the
    compiled-in bytes of each scale without copying or decoding them.

    Made once per table by the shared ArtStoreCache and never changed after
    its constructor, apart from each image decoding on first use. Read
    without a lock on the message thread.
*/
class ArtStore
{
public:
    /** Builds the store of a table; an empty source gives an empty store. */
    explicit ArtStore (const ArtSource& source);

    /** The image of that exact base name, or null when there is none or it
        has no scale. */
    ArtImage* findImage (const juce::String& name) const;

    /** A new kit over this store: the nine widget images, a copy of the
        documents and scale 1. */
    ArtKit makeKit();

    /** Keyed by the UTF-8 bytes of the base name, so case counts. */
    std::map<std::string, std::unique_ptr<ArtImage>> images;
    ArtDocuments documents;

private:
    JUCE_DECLARE_NON_COPYABLE (ArtStore)
};

} // namespace qw
