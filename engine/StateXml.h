#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brak
{
    // The XML inside a saved-state blob in the framework's binary XML form,
    // or null when the blob is not that form. Unlike the framework's own
    // reader it also refuses a blob whose text is not well-formed UTF-8 or
    // has names the framework's XML elements assert on (its reader takes
    // them all the same), and one whose elements nest deeper than a state
    // ever does (the framework reads nesting by recursion, so a deep enough
    // blob overflows the stack). No state we write is any of these. Safe on
    // any bytes from a host.
    std::unique_ptr<juce::XmlElement> xmlFromSavedState (const void* data, int sizeInBytes);
}
