#pragma once

#include "BrakProcessor.h"
#include "SparseImageDraw.h"
#include "StillLayerCache.h"

#include <EditorBase.h>
#include <Knob.h>
#include <StrandedPress.h>
#include <ViewabilityWatch.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The product's editor: the animated face of a blown speaker cone (panel with
// its ripped mouth, cone with pupil and tongue, fixed front, paper scraps)
// and the Tear and Hang knobs.
//
// Threads: everything here runs on the message thread - construction,
// layout, paint, the animator's ticks and destruction - so paint never sees a
// half-updated animation state and nothing is locked. The only data shared
// with the audio thread are the processor's atomics (raw parameter values,
// block counter, published hangover), loaded without a lock.
//
// Members are public so that the paint, warp and animation files (and the
// tests) reach the state they share; only the editor itself writes them.
class BrakEditor : public qw::EditorBase
{
public:
    /** The editor over the compiled-in art. */
    explicit BrakEditor (BrakProcessor&);

    /** The editor over another resource table (tests hand in altered art). */
    BrakEditor (BrakProcessor&, const qw::ArtSource& art);

    ~BrakEditor() override;

    void paint (juce::Graphics&) override;
    void layoutContent (juce::Rectangle<int> contentArea) override;
    void visibilityChanged() override;

    //==============================================================================
    /** One animation tick; the animator calls it 60 times a second while the
        window can be seen. */
    void advanceAnimation();

    /** What the animator's timer does: advanceAnimation, or while the window
        is known to be hidden only the question whether it can be seen
        again, and the tick once it can. */
    void animatorTick();

    /** The face region (0, 0, 345, 470) in design pixels mapped onto the
        window and rounded outward: the area each tick repaints, and the clip
        of every layer the animation moves. */
    juce::Rectangle<int> getFaceRegionBounds() const;

    /** True when the kit has a "panel" and a "cone" image with a scale present
        and the art's design width is positive: the face is drawn and animated
        only then. */
    bool hasFaceArt() const;

    /** Tear and Hang as 0..1, loaded afresh from the parameters' raw values;
        a value that is not a finite number reads as 0. */
    float tearValue() const;
    float hangValue() const;

    /** Design pixels to component pixels, unrounded. */
    juce::Rectangle<float> designToComponent (juce::Rectangle<float> designArea) const;

    /** Tear (0..1) to the rip amount: 0.25 at 0, 1 at 0.35, 1.9 at 1. */
    static float ripAmount (float tear);

    /** Hang (0..1) to the tongue's vertical stretch: 0.75 at 0, 1 at 0.4,
        1.45 at 1. */
    static float tongueStretch (float hang);

    //==============================================================================
    struct MouthPoint
    {
        float x = 0.0f, centreY = 0.0f, halfHeight = 0.0f;
    };

    /** One warped layer. The source is compared by address only, never
        followed. */
    struct WarpCache
    {
        juce::Image image;
        juce::Rectangle<float> area;
        float amount = -1.0f;
        const juce::Image* source = nullptr;
    };

    /** The rip's vertical displacement in design pixels (positive downward) of
        the content at (x, y) for a rip amount. */
    float ripShift (float amount, float x, float y) const;

    /** Brings the cache up to date for that layer image and amount. coneWarp
        takes the whole-layer form, every other cache the rip-region form. */
    void warpLayer (WarpCache& cache, const juce::Image& source, float amount);

    /** Brings warpedPanel up to date with panelWarp, once panelWarp holds
        the region of that panel image. */
    void composeWarpedPanel (const juce::Image& panelSource);

    //==============================================================================
    struct Scrap
    {
        float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f;
        float angle = 0.0f, spin = 0.0f, age = 0.0f, life = 1.0f, size = 1.0f;
        int image = 0;
        bool alive = false;
    };

    /** The 60 Hz tick. Destroying it destroys the callback first, then the
        timer, which stops it. */
    struct Animator : public juce::Timer
    {
        void timerCallback() override;

        std::function<void()> onTimer;
    };

    static constexpr int animatorHz = 60;

    /** The animator's rate while the window cannot be seen: its ticks only
        ask whether it can be seen again. */
    static constexpr int hiddenAnimatorHz = 4;

    //==============================================================================
    BrakProcessor& processorRef;

    // The face layout, read once by the constructor.
    std::vector<MouthPoint> mouthPoints;
    float ripFall[2] { 0.0f, 0.0f };
    float ripFade[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    float ripShape[2] { 0.55f, 0.55f };
    juce::Rectangle<float> ripArea;

    WarpCache coneWarp;
    WarpCache panelWarp;

    /** The whole panel with panelWarp's region written into it, remade with
        that region: paint draws it over the region, so that the warped
        pixels are resampled together with their neighbours. */
    WarpCache warpedPanel;

    float lastTear = -1.0f;
    float lastHang = -1.0f;

    qw::Knob tearKnob;
    qw::Knob hangKnob;

    // Animation state: written by each tick, read by paint.
    float peakHold = 0.0f;
    float drive = 0.0f;
    float coneShiftX = 0.0f, coneShiftY = 0.0f;
    float pupilShiftX = 0.0f, pupilShiftY = 0.0f;
    float coneScale = 1.0f, pupilScale = 1.0f;
    float tongueAngle = 0.0f;
    float wobblePhase[6] {};
    float wobbleJitter[6] {};
    float scrapCredit = 0.0f;
    int lastBlockCount = 0;
    int quietTicks = 0;
    bool wasAnimating = false;
    double lastTickMs = 0.0;

    /** The clock the tick measures its step with, in milliseconds. Tests put
        their own here; the product never changes it. */
    double (*clock)() = juce::Time::getMillisecondCounterHiRes;

    std::array<Scrap, 24> scraps {};
    juce::Random random;

    // Whether the window can be seen, asked on every tick (that costs a
    // request only after the windows above it changed); a repaint the tick
    // kept back while it could not; whether the window is known to be
    // hidden, the animator on its slow ticks and the knobs not following
    // their parameters (a knob being dragged follows until the drag ends);
    // Tear and Hang when it was found hidden. A press under way when the
    // window was found hidden lost its release with the pointer grab: each
    // tick ends it once the button is up.
    qw::ViewabilityWatch viewability;
    qw::StrandedPress strandedPress;
    bool faceRepaintOwed = false;
    bool animatorSlowed = false;
    float tearWhenHidden = 0.0f, hangWhenHidden = 0.0f;

    //==============================================================================
    // Paint's shortcuts. With skipHiddenWork set (always, outside tests) paint
    // leaves out work whose pixels cannot show - the fully transparent
    // margins and holes of the cone and the front - and draws the layers that
    // stay still between ticks from pictures made once (stillLayers), which
    // differ from drawing them directly by at most one level where the
    // framework's resampling depends on where a clip begins. The tests clear
    // it to get the plain drawing to compare with.
    bool skipHiddenWork = true;

    /** The inverse map of the warp for one amount, display scale and pixel
        region, shared by both layers: for each destination pixel of the
        region, row by row, the upper source row's offset in the region
        (above the low 8 bits) and the weight of the row below it (the low 8
        bits). */
    struct WarpMap
    {
        float amount = -1.0f;
        float pixelsPerDesignPixel = 0.0f;
        juce::Rectangle<int> pixels;
        std::vector<std::uint32_t> entries;
    };

    WarpMap warpMap;

    // Where the cone picture being drawn (plain or warped) and the front have
    // pixels to show.
    ImageCoverage coneCoverage;
    ImageCoverage frontCoverage;

    StillLayerCache stillLayers;

    Animator animator;

private:
    /** Known hidden: the animator goes to its hidden rate, the knobs stop
        following their parameters (a knob being dragged when its drag
        ends) and a press under way is noted as stranded. Shown: the
        animator goes back to its normal rate, the knobs take their
        parameters' values, and the whole editor is repainted if Tear or
        Hang changed meanwhile. A timer
        the owner stopped (tests drive the ticks themselves) stays stopped. */
    void setAnimatorHidden (bool hidden);

    /** Goes back from known hidden to shown when the window can be seen
        again; asks the window watch only while it is known hidden. */
    void showIfViewable();

    struct RipColumn
    {
        float centreY = 0.0f, halfHeight = 0.0f, fade = 0.0f;
    };

    RipColumn ripColumnAt (float x) const;
    float ripShiftInColumn (float amount, const RipColumn&, float y) const;
    void buildWarpMap (float amount, float d, juce::Rectangle<int> pixels);

    /** A layer image's pixels per design pixel, from the art's design
        width; 0 when the art has no positive width. */
    float pixelsPerDesignPixel (const juce::Image& layer) const;

    bool warpIsOn() const;
    void paintUnderFace (juce::Graphics&, float amount);
    void paintConeGroup (juce::Graphics&, float amount);
    void paintFront (juce::Graphics&);
    void paintScraps (juce::Graphics&);
    void drawLayer (juce::Graphics&, const juce::Image&, juce::Rectangle<float> area,
                    ImageCoverage&, float version);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakEditor)
};
