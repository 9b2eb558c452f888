/*
 * Builds one store from a resource table in two passes. The first parses the JSON documents named
 * "common" and then those named "art". The second groups every PNG resource by base name into an
 * ArtImage, with one slot per scale. makeKit resolves the nine widget images once and hands out a
 * kit that points back at this store, so the store must outlive its kits.
 */
#include "ArtStore.h"

namespace qw
{

ArtStore::ArtStore (const ArtSource& source)
{
    // An empty source leaves no images and no documents, so every lookup in a kit made from it
    // gives null.
    if (source.resourceNames == nullptr || source.numResources < 1 || source.getResource == nullptr)
        return;

    // The shared defaults go in before the product's own document, wherever
    // either sits in the table, so that the product's keys win.
    for (const char* pass : { "common", "art" })
    {
        for (int i = 0; i < source.numResources; ++i)
        {
            juce::String baseName, extension;
            int scale = 1;

            // The scale is stripped before the base name is compared, so "common_2x_json" also
            // counts as "common" and is added as a document of its own.
            if (! parseResourceName (juce::String::fromUTF8 (source.resourceNames[i]), baseName, scale, extension)
                || extension != "json" || baseName != pass)
                continue;

            int size = 0;

            if (const char* bytes = source.getResource (source.resourceNames[i], size); bytes != nullptr && size >= 1)
                documents.addJson (bytes, size);
        }
    }

    // Every scale of a base name lands in one image; nothing is decoded yet.
    for (int i = 0; i < source.numResources; ++i)
    {
        juce::String baseName, extension;
        int scale = 1;

        if (! parseResourceName (juce::String::fromUTF8 (source.resourceNames[i]), baseName, scale, extension)
            || extension != "png")
            continue;

        int size = 0;
        const char* bytes = source.getResource (source.resourceNames[i], size);

        if (bytes == nullptr || size < 1)
            continue;

        // operator[] adds an empty entry the first time a name is seen, so "cone_png" and
        // "cone_2x_png" fill the same image.
        auto& image = images[baseName.toStdString()];

        if (image == nullptr)
            image = std::make_unique<ArtImage>();

        image->addScale (scale, bytes, size);
    }
}

ArtImage* ArtStore::findImage (const juce::String& name) const
{
    const auto found = images.find (name.toStdString());

    if (found == images.end() || found->second->maxScale <= 0)
        return nullptr;

    return found->second.get();
}

ArtKit ArtStore::makeKit()
{
    ArtKit kit;
    kit.knob      = findImage ("knob");
    kit.toggle    = findImage ("toggle");
    kit.button    = findImage ("button");
    kit.lamp      = findImage ("lamp");
    kit.bezel     = findImage ("bezel");
    kit.glyphs    = findImage ("glyphs");
    kit.panel     = findImage ("panel");
    kit.lettering = findImage ("lettering");
    kit.selector  = findImage ("selector");
    // The copy shares the parsed JSON objects through reference counting.
    kit.documents = documents;
    // This pointer lets widgets find any other image by name.
    kit.store = this;
    return kit;
}

} // namespace qw
