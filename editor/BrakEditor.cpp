#include "BrakEditor.h"

#include <algorithm>
#include <cmath>

#if __has_include(<BinaryData.h>)
 #include <BinaryData.h>
 #define BRAK_EDITOR_HAS_ART 1
#else
 #define BRAK_EDITOR_HAS_ART 0
#endif

namespace
{
    // The compiled-in resource table: the product's art and the toolkit's
    // shared files.
    qw::ArtSource productArt()
    {
       #if BRAK_EDITOR_HAS_ART
        return { BinaryData::namedResourceList, BinaryData::namedResourceListSize, BinaryData::getNamedResource };
       #else
        return {};
       #endif
    }

    const char* const tearHelp = "How badly gone the cone is: how easily it starts to rattle and how much. "
                                 "At zero the plugin passes audio through untouched. The rip in its mouth is the setting.";
    const char* const hangHelp = "How long the rattle carries on after the note that caused it. "
                                 "The longer it hangs on, the further the tongue hangs out.";

    /** A raw parameter value in percent as 0..1. A host can send a value that
        is not a finite number; it reads as 0 rather than reaching the face's
        transforms. */
    float unitFromPercent (const std::atomic<float>& raw)
    {
        const float v = raw.load (std::memory_order_relaxed) * 0.01f;

        if (! std::isfinite (v))
            return 0.0f;

        return juce::jlimit (0.0f, 1.0f, v);
    }

    bool isPresent (const qw::ArtImage* image)
    {
        return image != nullptr && image->maxScale > 0;
    }
}

// The processor's editor lives here, with the editor, so that the engine
// compiles without any editor or toolkit header.
juce::AudioProcessorEditor* BrakProcessor::createEditor()
{
    return new BrakEditor (*this);
}

BrakEditor::BrakEditor (BrakProcessor& p)
    : BrakEditor (p, productArt())
{
}

BrakEditor::BrakEditor (BrakProcessor& p, const qw::ArtSource& art)
    : qw::EditorBase (p, art, 520, 520),
      processorRef (p),
      tearKnob (p.parameters, "tear", "Tear"),
      hangKnob (p.parameters, "hang", "Hang")
{
    tearKnob.slider.setHelpText (tearHelp);
    hangKnob.slider.setHelpText (hangHelp);

    tearKnob.setArt (&kit, "tearKnob");
    hangKnob.setArt (&kit, "hangKnob");
    tearKnob.setShowValue (false);
    hangKnob.setShowValue (false);

    // The mouth, left to right; the first index without an entry ends it.
    const auto& documents = kit.documents;

    for (int i = 0;; ++i)
    {
        const auto name = "mouth" + juce::String (i);

        if (! documents.hasLayoutRect (name))
            break;

        const auto r = documents.getLayoutRect (name, {});
        mouthPoints.push_back ({ r.getX(), r.getY(), r.getWidth() });
    }

    const auto fall = documents.getLayoutRect ("ripFall", {});
    ripFall[0] = fall.getX();
    ripFall[1] = fall.getY();

    const auto fade = documents.getLayoutRect ("ripFade", {});
    ripFade[0] = fade.getX();
    ripFade[1] = fade.getY();
    ripFade[2] = fade.getWidth();
    ripFade[3] = fade.getHeight();

    const auto shape = documents.getLayoutRect ("ripShape", { 0.55f, 0.55f, 0.0f, 0.0f });
    ripShape[0] = shape.getX();
    ripShape[1] = shape.getY();

    ripArea = documents.getLayoutRect ("rip", {});

    // A fall or fade the law cannot use switches the rip off for good.
    if (ripFall[0] <= 0.0f || ripFall[1] <= 0.0f || ripFade[0] >= ripFade[1] || ripFade[2] >= ripFade[3])
        mouthPoints.clear();

    addAndMakeVisible (tearKnob);
    addAndMakeVisible (hangKnob);

    if (hasFaceArt())
    {
        lastBlockCount = processorRef.blockCounter.load();
        animator.onTimer = [this] { animatorTick(); };
        animator.startTimerHz (animatorHz);
    }

    initialiseSize();
}

// The animator is the last member, so it goes first: its callback, then its
// timer, which stops it. No tick reaches the rest of a half-destroyed editor.
BrakEditor::~BrakEditor() = default;

void BrakEditor::layoutContent (juce::Rectangle<int> contentArea)
{
    if (isPresent (kit.panel))
    {
        // The knobs' own art reaches a little beyond their layout squares; the
        // margin is in window pixels and does not scale.
        tearKnob.setBounds (getLayoutBounds ("tear", { 388.0f, 210.7f, 101.6f, 101.6f }).expanded (6));
        hangKnob.setBounds (getLayoutBounds ("hang", { 67.0f, 408.8f, 55.9f, 55.9f }).expanded (6));
        return;
    }

    // Without panel art: two columns, the tear knob large on the left.
    const int x = contentArea.getX(), y = contentArea.getY();
    const int w = contentArea.getWidth(), h = contentArea.getHeight();
    const int left = std::min (w, juce::roundToInt ((float) w * 0.62f));
    const int right = w - left;

    const int a = std::min (left, h);
    tearKnob.setBounds (x + (left - a) / 2, y + (h - a) / 2, a, a);

    const int b = std::min (right, h);
    const int side = std::max (0, b - 16);
    hangKnob.setBounds (x + left + (right - b) / 2 + 8, y + (h - b) / 2 + 8, side, side);
}

bool BrakEditor::hasFaceArt() const
{
    return isPresent (kit.panel)
        && isPresent (kit.findImage ("cone"))
        && kit.documents.getDesignSize ({ 520, 520 }).first > 0;
}

float BrakEditor::tearValue() const
{
    return unitFromPercent (*processorRef.tearRaw);
}

float BrakEditor::hangValue() const
{
    return unitFromPercent (*processorRef.hangRaw);
}

juce::Rectangle<float> BrakEditor::designToComponent (juce::Rectangle<float> r) const
{
    const float s = getDesignScale();
    const auto origin = getDesignBounds().getPosition().toFloat();
    return { s * r.getX() + origin.x, s * r.getY() + origin.y, s * r.getWidth(), s * r.getHeight() };
}

void BrakEditor::Animator::timerCallback()
{
    if (onTimer)
        onTimer();
}

// While the window cannot be seen the face stands still where it was, the
// animator ticks a few times a second, only to ask, and the knobs let the
// host move their parameters without a repaint. The first tick that finds
// the window viewable goes back to the full rate and moves the face on (its
// time step clamped as after any long pause); a paint or a change of
// visibility, which come with the window being shown, go back at once if
// the window can be seen by then. A paint of the hidden window (one asked
// for before it was found hidden) leaves everything as it is. A press that
// was under way when the window was found hidden may have lost its release
// with the pointer grab: every tick, hidden or shown, ends it once the
// button is up (that asks the server only while such a press is noted).
void BrakEditor::animatorTick()
{
    strandedPress.check (*this);

    if (animatorSlowed && ! viewability.isViewable (*this))
        return;

    setAnimatorHidden (false);
    advanceAnimation();
}

void BrakEditor::setAnimatorHidden (bool hidden)
{
    if (animatorSlowed == hidden)
        return;

    animatorSlowed = hidden;

    if (animator.isTimerRunning())
        animator.startTimerHz (hidden ? hiddenAnimatorHz : animatorHz);

    tearKnob.setFollowsParameter (! hidden);
    hangKnob.setFollowsParameter (! hidden);

    if (hidden)
    {
        strandedPress.windowHidden (*this);
        tearWhenHidden = tearValue();
        hangWhenHidden = hangValue();
    }
    else if (tearValue() != tearWhenHidden || hangValue() != hangWhenHidden)
    {
        // Stale: what the window shows was drawn at the values it had when
        // it was hidden. The knobs have moved to the new ones above; one
        // repaint of the whole brings everything up to date together.
        repaint();
    }
}

void BrakEditor::showIfViewable()
{
    if (animatorSlowed && viewability.isViewable (*this))
        setAnimatorHidden (false);
}

void BrakEditor::visibilityChanged()
{
    showIfViewable();
}
