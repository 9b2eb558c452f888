// One tick of the face's motion. The animator calls advanceAnimation 60 times
// a second on the message thread, the thread paint runs on, so paint always
// sees a whole tick's state and nothing here is locked. The processor's block
// counter and level are atomics written by the audio thread and read here
// once each per tick; they may come from different blocks.
#include "BrakEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
    // The face region in design pixels: the one area a tick repaints, and the
    // area a scrap's centre must stay inside.
    constexpr float faceWidth = 345.0f;
    constexpr float faceHeight = 470.0f;

    // Scraps are thrown off the left end of the rip; these match the art's
    // tear mouth but are fixed, so the emitter reads no layout.
    constexpr float mouthX = 76.2f, mouthY = 238.7f, mouthW = 30.5f, mouthH = 50.8f;

    constexpr float twoPi = 6.2831855f;
    constexpr float wobbleHz[6] = { 7.3f, 11.1f, 13.3f, 9.1f, 10.7f, 4.6f };

    // The counter may stand still for this many ticks before the input counts
    // as silent; from then on the level a stopped host left behind is
    // ignored. A block lasting up to about 7 ticks (0.117 s; 4096 samples at
    // 44.1 kHz take 5.6) leaves at most 6 ticks without a new one, so the face
    // stays up. Longer blocks make it drop: from the 7th tick without a new
    // block the hold falls as it does for silence, and the next block lifts it
    // back. With blocks of 8192 samples (10 to 11 ticks at 48 or 44.1 kHz) it
    // falls to under a third between blocks, and each jump back of more than
    // 0.35 throws a burst of scraps.
    constexpr int quietTickLimit = 6;

    // Floors or ceils a component coordinate to an int, saturating at the
    // int range rather than overflowing.
    int saturatedInt (double v)
    {
        if (v >= (double) INT_MAX) return INT_MAX;
        if (v <= (double) INT_MIN) return INT_MIN;
        return (int) v;
    }
}

juce::Rectangle<int> BrakEditor::getFaceRegionBounds() const
{
    const float s = getDesignScale();
    const auto origin = getDesignBounds().getPosition().toFloat();
    const float left = origin.x + 0.0f * s;
    const float top = origin.y + 0.0f * s;
    const float right = left + faceWidth * s;
    const float bottom = top + faceHeight * s;
    return juce::Rectangle<int>::leftTopRightBottom (saturatedInt (std::floor (left)),
                                                     saturatedInt (std::floor (top)),
                                                     saturatedInt (std::ceil (right)),
                                                     saturatedInt (std::ceil (bottom)));
}

void BrakEditor::advanceAnimation()
{
    // Time step: the first tick assumes the nominal rate; later ones measure,
    // with a busy message thread counted as at most 0.1 s.
    const double now = clock();
    float dt = 1.0f / 60.0f;
    if (lastTickMs > 0.0)
        dt = (float) juce::jlimit (0.001, 0.1, (now - lastTickMs) * 0.001);
    lastTickMs = now;

    // Silence: a host that stops calling processBlock leaves the last level
    // behind, so a counter that has stood still for long enough overrides it.
    // The count stops just past the limit so that it never wraps.
    const int count = processorRef.blockCounter.load();
    if (count == lastBlockCount)
        quietTicks = std::min (quietTicks + 1, quietTickLimit + 1);
    else
        quietTicks = 0;
    lastBlockCount = count;
    const bool silent = quietTicks > quietTickLimit;

    float dB = -100.0f;
    if (! silent)
    {
        const float v = processorRef.publishedHangover.load();
        if (v > 0.0f)
            dB = std::max (20.0f * std::log10 (v), -100.0f);
    }

    const float u = juce::jlimit (0.0f, 1.0f, (dB + 24.0f) / 24.0f);

    // Peak hold: instant rise, 40 ms fall, and an exact zero once tiny so the
    // face can come to rest.
    const float p0 = peakHold;
    float p = std::max (p0 * std::exp (-dt / 0.04f), u);
    if (p < 0.002f)
        p = 0.0f;
    peakHold = p;

    // Drive follows the peak up with a 30 ms lag and down at once.
    float e = drive;
    if (p > e)
        e = e - (p - e) * std::expm1 (-dt / 0.03f);
    else
        e = p;
    drive = e;

    // Six wobble oscillators whose rates wander by up to 20 %. They stand
    // still (and draw no random numbers) while the drive is zero.
    if (e > 0.0f)
    {
        const float g = -std::expm1 (-4.0f * dt);
        for (size_t k = 0; k < 6; ++k)
        {
            const float j = wobbleJitter[k] + (2.0f * random.nextFloat() - 1.0f - wobbleJitter[k]) * g;
            wobbleJitter[k] = j;
            wobblePhase[k] = std::fmod (wobblePhase[k] + (1.0f + 0.2f * j) * twoPi * wobbleHz[k] * dt, twoPi);
        }
    }

    const float a = 0.65f * std::sin (wobblePhase[0]) + 0.35f * std::sin (wobblePhase[1]);
    const float w = 2.2f * e * a;
    const float v = 0.6f * e * std::sin (wobblePhase[2]);
    coneShiftX = -0.99f * w + 0.15f * v;
    coneShiftY = -0.15f * w - 0.99f * v;
    coneScale = 1.0f + 0.012f * e * a;
    pupilShiftX = 1.2f * e * std::sin (wobblePhase[3]);
    pupilShiftY = 1.2f * e * std::sin (wobblePhase[4]);
    pupilScale = 1.0f - 0.38f * e;
    tongueAngle = 0.13f * e * (0.55f * std::sin (wobblePhase[0] - 1.3f) + 0.45f * std::sin (wobblePhase[5]));

    // Scraps: a steady trickle with the level, and a burst when it jumps.
    scrapCredit += 16.0f * p * p * dt;
    if (p - p0 > 0.35f)
        scrapCredit += 3.0f;

    const float drag = std::exp (-0.8f * dt);
    bool anyScrap = false;

    for (auto& s : scraps)
    {
        if (! s.alive && scrapCredit >= 1.0f)
        {
            scrapCredit -= 1.0f;
            s.alive = true;
            s.age = 0.0f;
            s.life = 0.7f + 0.6f * random.nextFloat();
            s.x = mouthX + mouthW * random.nextFloat();
            s.y = mouthY + mouthH * random.nextFloat();
            s.vx = -(55.0f + 110.0f * random.nextFloat());
            s.vy = -45.0f + 70.0f * random.nextFloat();
            s.angle = twoPi * random.nextFloat();
            s.spin = 7.0f * (2.0f * random.nextFloat() - 1.0f);
            s.size = 0.35f + 0.45f * random.nextFloat();
            s.image = random.nextInt (4);
        }

        if (s.alive)
        {
            s.age += dt;
            s.vx = drag * s.vx;
            s.vy = drag * (s.vy + 70.0f * dt);
            s.x += s.vx * dt;
            s.y += s.vy * dt;
            s.angle += s.spin * dt;

            if (s.age >= s.life || s.x < 0.0f || s.y < 0.0f || s.x >= faceWidth || s.y >= faceHeight)
                s.alive = false;
            else
                anyScrap = true;
        }
    }

    // Credit owed while every slot is busy carries over, but only so far.
    scrapCredit = std::min (scrapCredit, 3.0f);

    const bool animating = p > 0.0f || anyScrap;

    // NaN compares unequal, so it counts as a change.
    const float tear = tearValue();
    const float hang = hangValue();
    const bool changed = tear != lastTear || hang != lastHang;

    // Repaint while moving, once more to draw the face at rest, and when a
    // knob moved; a face at rest with still knobs costs no painting at all.
    // While the window cannot be seen (a host hid it rather than closing the
    // editor) the repaint is owed instead, the animator slows down to ask
    // whether it can be seen again, and the first tick that finds it
    // viewable again brings the face up to date.
    //
    // The window watch's connection hears every move and restack of the
    // windows above the editor, and the X server keeps what it leaves unread
    // without limit: every tick asks, which reads it and sends a request
    // only after the windows above changed, so that nothing piles up and an
    // answer needs only the latest events.
    const bool viewable = viewability.isViewable (*this);

    if (animating || wasAnimating || changed || faceRepaintOwed)
    {
        faceRepaintOwed = ! viewable;

        if (viewable)
            repaint (getFaceRegionBounds());
    }

    setAnimatorHidden (! viewable);

    lastTear = tear;
    lastHang = hang;
    wasAnimating = animating;
}
