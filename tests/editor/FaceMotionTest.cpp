// How the face follows the host: a host that stops, hosts with long blocks,
// the motion lagging the level, and the scraps that the hold (not the level
// or the drive) throws. Values at 60 ticks a second (dt = 1/60), worked by
// hand:
//   the hold keeps r = exp(-dt / 0.04) = 0.6592406 of itself per quiet tick
//     (r^2 = 0.4345982);
//   the drive closes c = 1 - exp(-dt / 0.03) = 0.4262466 of its gap upward;
//   the scrap credit gains 16 p^2 dt = 0.2666667 p^2 per tick, and 3 more
//     when the hold jumps by over 0.35 within a tick.
// Tolerance 1e-5 for these single-precision values near 1.
#include "FaceTick.h"

#include <cmath>
#include <vector>

namespace
{
    class FaceMotion : public facetick::FaceTick
    {
    protected:
        void killScraps()
        {
            for (auto& s : editor->scraps)
                s = {};
        }
    };

    constexpr double tickMs = facetick::tickMs;
    constexpr float r = 0.6592406f, rSquared = 0.4345982f;
}

TEST_F (FaceMotion, AHostThatStopsLeavesTheFaceAtRest)
{
    // Half a second of loud blocks, then the host stops calling the
    // processor: the counter freezes and the last level stays published.
    setLevel (1.0f);

    for (int t = 0; t < 30; ++t)
        tick();

    ASSERT_EQ (editor->peakHold, 1.0f);
    ASSERT_GT (aliveScraps(), 0);

    // Ticks 1 to 6 without a new block still read the level; the 7th counts
    // as silent and the hold starts to fall: r on that tick.
    for (int t = 1; t <= 6; ++t)
    {
        tick (tickMs, false);
        ASSERT_EQ (editor->peakHold, 1.0f) << "still tick " << t;
    }

    tick (tickMs, false);
    EXPECT_NEAR (editor->peakHold, r, 1.0e-5f);

    // From 1, r^n drops under 0.002 at n = 15 (ln 0.002 / ln r = 14.9): the
    // hold is 0 on the 21st still tick.
    for (int t = 8; t <= 20; ++t)
    {
        tick (tickMs, false);
        ASSERT_GT (editor->peakHold, 0.0f) << "still tick " << t;
    }

    tick (tickMs, false);
    EXPECT_EQ (editor->peakHold, 0.0f);
    EXPECT_EQ (editor->drive, 0.0f);

    // No scrap was thrown after that tick (about 11 in all, so no slot was
    // ever short and no credit is owed), and none lives longer than 1.3 s
    // (78 ticks).
    int t = 21;
    while (aliveScraps() > 0 && t < 21 + 78)
    {
        tick (tickMs, false);
        ++t;
    }

    EXPECT_EQ (aliveScraps(), 0) << "still tick " << t;

    // The tick on which it came to rest painted it at rest; from then on
    // nothing is painted.
    for (int rest = 0; rest < 120; ++rest)
        ASSERT_EQ (repaintsOfTick (false), 0u) << "rest tick " << rest;

    EXPECT_EQ (editor->peakHold, 0.0f);
    EXPECT_EQ (editor->coneShiftX, 0.0f);
    EXPECT_EQ (editor->coneScale, 1.0f);
    EXPECT_EQ (editor->pupilScale, 1.0f);
    EXPECT_EQ (editor->tongueAngle, 0.0f);
    EXPECT_EQ (processor.publishedHangover.load(), 1.0f) << "the level left behind is ignored";

    // The host starts again.
    tick();
    EXPECT_EQ (editor->peakHold, 1.0f);
}

TEST_F (FaceMotion, BlocksUpToSevenTicksLongKeepTheFaceUp)
{
    // A block every N ticks leaves N - 1 ticks without a new one; from the
    // 7th of those on the input counts as silent and the hold falls, until
    // the next block lifts it back to the level. A jump of over 0.35 back up
    // throws a burst: 1 - r = 0.341 after one silent tick does not, 1 - r^2 =
    // 0.565 after two does. The burst tick's credit is 3 + 0.2666667 (three
    // scraps leave), else 0.2666667.
    struct Row { int period; std::vector<float> heldPeaks; bool burst; };
    const Row rows[] = {
        { 7, { 1, 1, 1, 1, 1, 1 }, false },
        { 8, { 1, 1, 1, 1, 1, 1, r }, false },
        { 9, { 1, 1, 1, 1, 1, 1, r, rSquared }, true },
    };

    setLevel (1.0f);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.period);
        tick();
        ASSERT_EQ (editor->peakHold, 1.0f);

        for (size_t i = 0; i < row.heldPeaks.size(); ++i)
        {
            tick (tickMs, false);
            EXPECT_NEAR (editor->peakHold, row.heldPeaks[i], 1.0e-5f) << "tick " << i + 1 << " without a block";
        }

        killScraps();
        editor->scrapCredit = 0.0f;
        tick();
        EXPECT_EQ (editor->peakHold, 1.0f);
        EXPECT_EQ (aliveScraps(), row.burst ? 3 : 0);
        EXPECT_NEAR (editor->scrapCredit, 0.2666667f, 1.0e-5f);
    }
}

TEST_F (FaceMotion, TheMotionFollowsTheDriveThatLagsTheHold)
{
    // The level jumps to 1 from rest: the hold is 1 at once, the drive c =
    // 0.4262466 after one tick and c + (1 - c) c = 0.6708070 after two. Every
    // output scales with the drive: the pupil shrinks to 1 - 0.38 x 0.4262466
    // = 0.8380263, then 1 - 0.38 x 0.6708070 = 0.7450933 (with the hold it
    // would be 0.62 at once).
    //
    // A twin editor with the same random stream is already up: hold and
    // drive 1, held there by the same level. Its oscillators turn as the
    // loud one's do (they turn whenever the drive is above 0, by the same
    // random jitter), and its scrap credit of 3 throws the same three scraps
    // as the loud face's burst, so both streams stay alike. Every shake of
    // the face rising from rest is then the twin's times the drive: the
    // ratio of the drives, where the holds (both 1) would give 1.
    struct Row { float drive, pupilScale; };
    const Row rows[] = { { 0.4262466f, 0.8380263f }, { 0.6708070f, 0.7450933f } };

    BrakProcessor twinProcessor;
    BrakEditor twin (twinProcessor);
    twin.animator.stopTimer();
    twin.clock = facetick::testClock;
    twin.random.setSeed (1234);
    twin.peakHold = twin.drive = 1.0f;
    twin.scrapCredit = 3.0f;
    twinProcessor.publishedHangover.store (1.0f);

    setLevel (1.0f);

    for (const auto& row : rows)
    {
        ++twinProcessor.blockCounter;
        tick();
        twin.advanceAnimation();

        ASSERT_EQ (editor->peakHold, 1.0f);
        ASSERT_EQ (twin.drive, 1.0f);
        EXPECT_NEAR (editor->drive, row.drive, 1.0e-5f);
        EXPECT_NEAR (editor->pupilScale, row.pupilScale, 1.0e-5f);

        for (size_t k = 0; k < 6; ++k)
            ASSERT_EQ (editor->wobblePhase[k], twin.wobblePhase[k]) << "oscillator " << k;

        // Every shake moves (none sits at a zero of its oscillators), in the
        // ratio of the drives.
        const std::pair<float, float> shakes[] = { { editor->coneShiftX, twin.coneShiftX },
                                                   { editor->coneShiftY, twin.coneShiftY },
                                                   { editor->coneScale - 1.0f, twin.coneScale - 1.0f },
                                                   { editor->pupilShiftX, twin.pupilShiftX },
                                                   { editor->pupilShiftY, twin.pupilShiftY },
                                                   { editor->tongueAngle, twin.tongueAngle } };

        for (const auto& [rising, up] : shakes)
        {
            EXPECT_GT (std::abs (up), 1.0e-3f);
            EXPECT_NEAR (rising, up * row.drive, 1.0e-4f * std::abs (up) + 1.0e-7f);
        }
    }
}

TEST_F (FaceMotion, ScrapsTrickleWithTheHoldAndBurstWhenItJumps)
{
    // While the level is 0 the hold decays and still throws scraps; u is 0
    // and the drive equals the hold on the way down. From credit 0.9 at a
    // hold of 1:
    //   tick 1: 0.9 + 0.2666667 r^2 = 0.9 + 0.1158929 = 1.0158929: one scrap
    //           leaves, 0.0158929 stays (with u: 0.9, none);
    //   tick 2: + 0.2666667 r^4 = 0.0503668, so 0.0662597.
    editor->peakHold = editor->drive = 1.0f;
    editor->scrapCredit = 0.9f;
    setLevel (0.0f);

    tick();
    EXPECT_EQ (aliveScraps(), 1);
    EXPECT_NEAR (editor->scrapCredit, 0.0158929f, 1.0e-5f);
    tick();
    EXPECT_NEAR (editor->scrapCredit, 0.0662597f, 1.0e-5f);

    // A jump from rest to a hangover of 0.5: u = (20 log10 0.5 + 24) / 24 =
    // 0.7491417, and the hold takes it at once, a jump of over 0.35: credit
    // 3 + 0.2666667 x 0.7491417^2 = 3 + 0.1496569, three scraps leave and
    // 0.1496569 stays. The drive (0.7491417 c = 0.3193191) would neither
    // jump far enough nor give that trickle (0.0271906); nor would the
    // hangover itself (0.2666667 x 0.25 = 0.0666667).
    killScraps();
    editor->peakHold = editor->drive = 0.0f;
    editor->scrapCredit = 0.0f;
    setLevel (0.5f);

    tick();
    EXPECT_NEAR (editor->peakHold, 0.7491417f, 1.0e-5f);
    EXPECT_NEAR (editor->drive, 0.3193191f, 1.0e-5f);
    EXPECT_EQ (aliveScraps(), 3);
    EXPECT_NEAR (editor->scrapCredit, 0.1496569f, 1.0e-5f);

    // Held there, the trickle goes on without a burst: 0.2993137.
    tick();
    EXPECT_EQ (aliveScraps(), 3);
    EXPECT_NEAR (editor->scrapCredit, 0.2993137f, 1.0e-5f);
}
