#pragma once

#include "ArtKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qw
{

/** A text button drawn from the kit's "button" strip (frame 0 off, 1 on or
    pressed, 2 hover when the strip has a third frame), captioned with one
    frame of the "words" strip or, without a word, with its text in glyph
    lettering. Without a kit or "button" art the look-and-feel paints the
    framework's own text button.

    The title given to the constructor is its name, text, accessibility title
    and description. Message thread only.
*/
class ArtButton : public juce::TextButton
{
public:
    explicit ArtButton (const juce::String& title);
    ~ArtButton() override;

    /** Captions the button with frame index of a "words" strip of count
        frames. Not checked here: an index below 0 or a count below 1 gives
        the glyph caption, and an index past the end shows the last frame. */
    void setWord (int index, int count);

    /** The editor's kit, not owned; the owner keeps it alive while the
        button may paint. */
    void setKit (const ArtKit* newKit);

    const ArtKit* getKit() const noexcept      { return kit; }
    int getWordIndex() const noexcept          { return wordIndex; }
    int getWordCount() const noexcept          { return wordCount; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const ArtKit* kit = nullptr;
    int wordIndex = -1;
    int wordCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtButton)
};

} // namespace qw
