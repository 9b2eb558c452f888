// The face's animation tick, tick by tick (the fixture is in FaceTick.h).
#include "FaceTick.h"

#include "../clap/AudioThreadProbe.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace facetick;

    TEST_F (FaceTick, LevelInDecibelsSetsThePeakHoldFromRest)
    {
        // The face leaves rest once u = (20 log10 v + 24) / 24 reaches 0.002,
        // at v = 10^((0.002 * 24 - 24) / 20) = 0.063445. The rows at 0.0630,
        // 0.0631 and 0.0635 straddle it: 0.0631 gives u = 2.4e-5, positive but
        // under 0.002, so the hold still reads exactly 0.
        const double restLevel = std::pow (10.0, (0.002 * 24.0 - 24.0) / 20.0);
        ASSERT_GT (restLevel, 0.0631);
        ASSERT_LT (restLevel, 0.0635);

        struct Row { float hangover; float peak; };
        const Row rows[] = {
            { 1.0f, 1.0f },
            { 2.0f, 1.0f },          // above 0 dB clamps
            { 0.5f, 0.7491417f },    // (-6.0206 + 24) / 24
            { 0.0635f, 0.0023114f }, // (-23.94453 + 24) / 24
            { 0.0631f, 0.0f },
            { 0.0630f, 0.0f },
            { 0.0f, 0.0f },
            { -0.5f, 0.0f },
            { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.hangover);
            editor->peakHold = 0.0f;
            editor->drive = 0.0f;
            setLevel (row.hangover);
            tick();
            EXPECT_NEAR (editor->peakHold, row.peak, 2.0e-6f);
            EXPECT_EQ (editor->drive > 0.0f, row.peak > 0.0f);
        }
    }

    TEST_F (FaceTick, AFrozenCounterCountsAsSilentFromTheSeventhTick)
    {
        setLevel (1.0f);

        for (int t = 1; t <= 6; ++t)
        {
            tick (tickMs, false);
            EXPECT_EQ (editor->peakHold, 1.0f) << "tick " << t;
        }

        tick (tickMs, false);
        EXPECT_LT (editor->peakHold, 1.0f) << "tick 7 reads -100 dB and the hold falls";

        // The count stops once past the bound, so it can never wrap.
        for (int t = 0; t < 1000; ++t)
            tick (tickMs, false);
        EXPECT_EQ (editor->quietTicks, 7);
        EXPECT_EQ (editor->peakHold, 0.0f);

        tick();
        EXPECT_EQ (editor->quietTicks, 0);
        EXPECT_EQ (editor->peakHold, 1.0f);
    }

    TEST_F (FaceTick, HoldFallsIn40MsAndDriveFollowsItUpIn30Ms)
    {
        // At dt = 1/60 the hold keeps exp(-dt / 0.04) = 0.6592406 a tick and
        // the drive closes 1 - exp(-dt / 0.03) = 0.4262466 of its gap upward.
        struct Row { const char* name; float peakBefore, driveBefore, hangover, peak, drive; };
        const Row rows[] = {
            { "falls, drive drops at once", 1.0f, 1.0f, 0.0f, 0.6592406f, 0.6592406f },
            { "rises at once, drive lags", 0.0f, 0.0f, 1.0f, 1.0f, 0.4262466f },
            // 0.5 + (0.6592406 - 0.5) * 0.4262466
            { "falls above the drive", 1.0f, 0.5f, 0.0f, 0.6592406f, 0.5678758f },
            { "the level holds it up", 1.0f, 1.0f, 0.5f, 0.7491417f, 0.7491417f },
            // 0.003 * 0.6592406 = 0.00198 is under 0.002
            { "tiny becomes zero", 0.003f, 0.003f, 0.0f, 0.0f, 0.0f },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            editor->peakHold = row.peakBefore;
            editor->drive = row.driveBefore;
            setLevel (row.hangover);
            tick();
            EXPECT_NEAR (editor->peakHold, row.peak, 2.0e-6f);
            EXPECT_NEAR (editor->drive, row.drive, 2.0e-6f);
        }

        // From 1 the hold needs ln 0.002 / ln 0.6592406 = 14.9 ticks to drop
        // under 0.002: zero on the 15th quiet tick.
        editor->peakHold = editor->drive = 1.0f;
        setLevel (0.0f);
        for (int t = 1; t <= 14; ++t)
        {
            tick();
            EXPECT_GT (editor->peakHold, 0.0f) << "tick " << t;
        }
        tick();
        EXPECT_EQ (editor->peakHold, 0.0f);
        EXPECT_EQ (editor->drive, 0.0f);
    }

    TEST_F (FaceTick, TheSixOscillatorsJitterAndDriveTheOutputs)
    {
        // Full drive, no scrap owed: the tick's only draws are the six jitter
        // targets, replayed here from the same stream.
        const float phase0[6] = { 0.5f, 1.0f, 6.2f, 2.0f, 3.0f, 4.0f };
        const float jitter0[6] = { 0.5f, -0.5f, 0.0f, 1.0f, -1.0f, 0.25f };
        std::copy (std::begin (phase0), std::end (phase0), editor->wobblePhase);
        std::copy (std::begin (jitter0), std::end (jitter0), editor->wobbleJitter);
        editor->peakHold = editor->drive = 1.0f;
        setLevel (1.0f);
        tick();
        ASSERT_EQ (editor->drive, 1.0f);
        ASSERT_EQ (aliveScraps(), 0);

        const float twoPi = 6.2831855f, dt = 1.0f / 60.0f;
        const float hz[6] = { 7.3f, 11.1f, 13.3f, 9.1f, 10.7f, 4.6f };
        const float g = -std::expm1 (-4.0f * dt); // 1 - exp(-4 dt): the jitter chases at 4 a second
        juce::Random replay (1234);
        float phi[6];
        for (size_t k = 0; k < 6; ++k)
        {
            SCOPED_TRACE (k);
            const float target = 2.0f * replay.nextFloat() - 1.0f;
            const float j = jitter0[k] + (target - jitter0[k]) * g;
            phi[k] = std::fmod (phase0[k] + (1.0f + 0.2f * j) * twoPi * hz[k] * dt, twoPi);
            EXPECT_FLOAT_EQ (editor->wobbleJitter[k], j);
            EXPECT_NEAR (editor->wobblePhase[k], phi[k], 1.0e-5f);
        }
        EXPECT_LT (editor->wobblePhase[2], 2.0f) << "6.2 + 1.39 wraps past 2 pi";
        EXPECT_EQ (editor->random.nextInt (1 << 30), replay.nextInt (1 << 30)) << "six draws, no more";

        const float a = 0.65f * std::sin (phi[0]) + 0.35f * std::sin (phi[1]);
        const float w = 2.2f * a, v = 0.6f * std::sin (phi[2]);
        struct Output { const char* name; float value, expected; };
        const Output outputs[] = {
            { "coneShiftX", editor->coneShiftX, -0.99f * w + 0.15f * v },
            { "coneShiftY", editor->coneShiftY, -0.15f * w - 0.99f * v },
            { "coneScale", editor->coneScale, 1.0f + 0.012f * a },
            { "pupilShiftX", editor->pupilShiftX, 1.2f * std::sin (phi[3]) },
            { "pupilShiftY", editor->pupilShiftY, 1.2f * std::sin (phi[4]) },
            { "pupilScale", editor->pupilScale, 0.62f },
            { "tongueAngle", editor->tongueAngle, 0.13f * (0.55f * std::sin (phi[0] - 1.3f) + 0.45f * std::sin (phi[5])) },
        };
        for (const auto& out : outputs)
            EXPECT_NEAR (out.value, out.expected, 2.0e-5f) << out.name;
    }

    TEST_F (FaceTick, TimeStepIsMeasuredAndClamped)
    {
        // A scrap's age adds up the time steps, so it shows each one.
        setLevel (1.0f);
        testNowMs = 123456.0; // the first tick ignores what the clock says
        editor->advanceAnimation();
        ASSERT_TRUE (editor->scraps[0].alive);
        EXPECT_EQ (editor->scraps[0].age, 1.0f / 60.0f);

        struct Row { double gapMs; float dt; };
        const Row rows[] = {
            { 250.0, 0.1f },    // a busy message thread
            { 10.0, 0.01f },
            { 0.2, 0.001f },    // very short gaps
            { -40.0, 0.001f },  // a clock that steps back
            { tickMs, 1.0f / 60.0f },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.gapMs);
            const float before = editor->scraps[0].age;
            tick (row.gapMs);
            ASSERT_TRUE (editor->scraps[0].alive);
            EXPECT_NEAR (editor->scraps[0].age - before, row.dt, 1.0e-6f);
        }
    }

    TEST_F (FaceTick, AJumpFromRestThrowsThreeScrapsDrawnInOrder)
    {
        setLevel (1.0f);
        tick();

        // Credit 16 * 1^2 * (1/60) + 3 = 3.2667: three scraps leave, 0.2667 stays.
        EXPECT_EQ (aliveScraps(), 3);
        EXPECT_NEAR (editor->scrapCredit, 16.0f / 60.0f, 1.0e-5f);

        // The same stream replayed: six wobble draws first (the drive is up),
        // then nine draws per scrap in field order, slots in order.
        juce::Random replay (1234);
        for (int k = 0; k < 6; ++k)
            replay.nextFloat();

        const float dt = 1.0f / 60.0f;
        for (size_t slot = 0; slot < 3; ++slot)
        {
            SCOPED_TRACE (slot);
            const auto& s = editor->scraps[slot];
            ASSERT_TRUE (s.alive);
            const float life = 0.7f + 0.6f * replay.nextFloat();
            const float x = 76.2f + 30.5f * replay.nextFloat();
            const float y = 238.7f + 50.8f * replay.nextFloat();
            const float vx = -(55.0f + 110.0f * replay.nextFloat());
            const float vy = -45.0f + 70.0f * replay.nextFloat();
            const float angle = 6.2831855f * replay.nextFloat();
            const float spin = 7.0f * (2.0f * replay.nextFloat() - 1.0f);
            const float size = 0.35f + 0.45f * replay.nextFloat();
            const int image = replay.nextInt (4);

            // Emitted and moved on the same tick: drag, gravity, then position.
            const float q = std::exp (-0.8f * dt);
            EXPECT_EQ (s.life, life);
            EXPECT_EQ (s.spin, spin);
            EXPECT_NEAR (s.angle, angle + spin * dt, 1.0e-5f);
            EXPECT_EQ (s.size, size);
            EXPECT_EQ (s.image, image);
            EXPECT_FLOAT_EQ (s.vx, q * vx);
            EXPECT_FLOAT_EQ (s.vy, q * (vy + 70.0f * dt));
            EXPECT_FLOAT_EQ (s.x, x + q * vx * dt);
            EXPECT_FLOAT_EQ (s.y, y + q * (vy + 70.0f * dt) * dt);
            EXPECT_LT (s.vx, 0.0f);
        }

        EXPECT_FALSE (editor->scraps[3].alive);
        EXPECT_EQ (editor->random.nextInt (1 << 30), replay.nextInt (1 << 30));
    }

    TEST_F (FaceTick, ASteadyLevelTricklesScrapsAndBusySlotsOweAtMostThree)
    {
        setLevel (1.0f);
        tick();
        ASSERT_EQ (aliveScraps(), 3);

        // 16 * 1^2 * (1/60) = 0.2667 a tick: 15 more ticks bring the credit to
        // 16 * 0.2667 = 4.267, four more scraps, none of them old enough to die.
        for (int t = 0; t < 15; ++t)
            tick();
        EXPECT_EQ (aliveScraps(), 7);
        EXPECT_NEAR (editor->scrapCredit, 16.0f / 60.0f, 1.0e-4f);

        // Every slot busy with a scrap that lives on: the credit stops at 3.
        for (auto& s : editor->scraps)
        {
            s = {};
            s.alive = true;
            s.x = 100.0f;
            s.y = 100.0f;
            s.life = 100.0f;
        }
        for (int t = 0; t < 30; ++t)
            tick();
        EXPECT_EQ (editor->scrapCredit, 3.0f);

        // A slot frees: that tick's credit 3 + 0.2667 pays for one scrap before
        // the cap applies, leaving 2.2667.
        editor->scraps[7].alive = false;
        tick();
        EXPECT_TRUE (editor->scraps[7].alive);
        EXPECT_EQ (editor->scraps[7].age, 1.0f / 60.0f);
        EXPECT_NEAR (editor->scrapCredit, 2.0f + 16.0f / 60.0f, 1.0e-4f);
    }

    TEST_F (FaceTick, ScrapsDieOnTheTickTheyLeaveTheFaceOrOutlive)
    {
        struct Row { const char* name; float x, y, vx, vy, life; bool byAge; };
        const Row rows[] = {
            // From the tear mouth at the fastest speed: x = 0 after about
            // 0.577 s (76.2 = 165 (1 - e^(-0.8 t)) / 0.8), inside the shortest life.
            { "left", 76.2f, 260.0f, -165.0f, 0.0f, 0.7f, false },
            { "top", 100.0f, 4.0f, 0.0f, -200.0f, 1.3f, false },
            { "right", 340.0f, 200.0f, 200.0f, 0.0f, 1.3f, false },
            { "bottom", 100.0f, 466.0f, 0.0f, 200.0f, 1.3f, false },
            { "age", 100.0f, 200.0f, 0.0f, 0.0f, 0.1f, true },
        };

        setLevel (0.0f);

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            auto& s = editor->scraps[5];
            s = {};
            s.alive = true;
            s.x = row.x;
            s.y = row.y;
            s.vx = row.vx;
            s.vy = row.vy;
            s.life = row.life;

            int ticks = 0;
            while (s.alive && ticks < 200)
            {
                tick();
                ++ticks;
            }

            ASSERT_FALSE (s.alive);
            const bool inside = s.x >= 0.0f && s.y >= 0.0f && s.x < 345.0f && s.y < 470.0f;
            EXPECT_EQ (inside, row.byAge);
            EXPECT_EQ (s.age >= s.life, row.byAge);
            EXPECT_LT (s.age - 1.0f / 60.0f, row.life) << "it died on the first tick past its end";
            if (row.name == std::string ("left"))
            {
                EXPECT_NEAR (s.age, 0.577f, 1.0f / 60.0f);
            }
        }
    }

    TEST_F (FaceTick, RepaintsWhileMovingOnceMoreAtRestAndOnKnobChanges)
    {
        setLevel (0.0f);
        EXPECT_EQ (repaintsOfTick(), 1u) << "the first tick always paints";
        EXPECT_EQ (repaintsOfTick(), 0u);

        setTear (80.0f);
        EXPECT_EQ (repaintsOfTick(), 1u) << "a knob change at rest";
        EXPECT_EQ (repaintsOfTick(), 0u) << "only on that tick";
        processor.parameters.getRawParameterValue ("hang")->store (90.0f);
        EXPECT_EQ (repaintsOfTick(), 1u) << "Hang alone counts too";
        EXPECT_EQ (repaintsOfTick(), 0u);

        setLevel (1.0f);
        for (int t = 0; t < 10; ++t)
            EXPECT_EQ (repaintsOfTick(), 1u);

        // Quiet again: the hold dies within 15 ticks and the last scrap within
        // 1.3 s. Every tick paints, up to and including the one on which the
        // face comes to rest (it draws the face at rest); nothing after that.
        setLevel (0.0f);
        int t = 0;
        while ((editor->peakHold > 0.0f || aliveScraps() > 0) && t < 200)
        {
            ++t;
            ASSERT_EQ (repaintsOfTick(), 1u) << "quiet tick " << t;
        }
        ASSERT_EQ (editor->peakHold, 0.0f);
        ASSERT_EQ (aliveScraps(), 0);
        EXPECT_EQ (editor->drive, 0.0f);

        for (int rest = 0; rest < 120; ++rest)
            ASSERT_EQ (repaintsOfTick (rest % 2 == 0), 0u) << "rest tick " << rest;

        setTear (80.0f); // unchanged value
        EXPECT_EQ (repaintsOfTick(), 0u);
    }

    TEST_F (FaceTick, AtRestTheOutputsAreNeutralAndTheWobbleStandsStill)
    {
        setLevel (1.0f);
        for (int t = 0; t < 60; ++t)
            tick();

        // At full drive the pupil shrinks and everything shakes within bounds.
        EXPECT_NEAR (editor->drive, 1.0f, 1.0e-4f);
        EXPECT_FLOAT_EQ (editor->pupilScale, 1.0f - 0.38f * editor->drive);
        for (float phase : editor->wobblePhase)
        {
            EXPECT_GE (phase, 0.0f);
            EXPECT_LT (phase, 6.2831855f);
        }
        EXPECT_LE (std::abs (editor->coneShiftX), 2.2f * 0.99f + 0.6f * 0.15f);
        EXPECT_LE (std::abs (editor->tongueAngle), 0.13f);

        setLevel (0.0f);
        for (int t = 0; t < 120; ++t)
            tick();

        const std::vector<float> phases (std::begin (editor->wobblePhase), std::end (editor->wobblePhase));
        const std::vector<float> jitters (std::begin (editor->wobbleJitter), std::end (editor->wobbleJitter));
        juce::Random replay = editor->random;
        tick();

        EXPECT_EQ (editor->coneShiftX, 0.0f);
        EXPECT_EQ (editor->coneShiftY, 0.0f);
        EXPECT_EQ (editor->coneScale, 1.0f);
        EXPECT_EQ (editor->pupilShiftX, 0.0f);
        EXPECT_EQ (editor->pupilShiftY, 0.0f);
        EXPECT_EQ (editor->pupilScale, 1.0f);
        EXPECT_EQ (editor->tongueAngle, 0.0f);
        EXPECT_EQ (std::vector<float> (std::begin (editor->wobblePhase), std::end (editor->wobblePhase)), phases);
        EXPECT_EQ (std::vector<float> (std::begin (editor->wobbleJitter), std::end (editor->wobbleJitter)), jitters);
        EXPECT_EQ (editor->random.nextInt (1 << 30), replay.nextInt (1 << 30)) << "no draws at rest";
    }

    TEST_F (FaceTick, RepaintsTheFaceRegionMappedOntoTheWindow)
    {
        struct Row { int width, height; juce::Rectangle<int> area; };
        const Row rows[] = {
            { 520, 520, { 0, 0, 345, 470 } },
            { 1040, 1040, { 0, 0, 690, 940 } },
            // s = 700 / 520: right 345 s = 464.42 and bottom 470 s = 632.69 round outward.
            { 700, 700, { 0, 0, 465, 633 } },
            // The design centred in a wider window, at s = 1.
            { 800, 520, { 140, 0, 345, 470 } },
            // Fitted 600 x 600 at x = 20, s = 600 / 520: right 20 + 398.08, bottom 542.31.
            { 640, 600, { 20, 0, 399, 543 } },
        };

        float tear = 10.0f;
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.width);
            editor->setSize (row.width, row.height);
            setTear (tear += 10.0f); // a knob change forces a repaint at rest
            EXPECT_EQ (repaintsOfTick(), 1u);
            EXPECT_EQ (probe->lastArea, row.area);
        }
    }

    TEST_F (FaceTick, ATickAllocatesNothing)
    {
        setLevel (1.0f);
        tick();

        claptest::ProbeCounts counts;
        {
            claptest::AudioThreadProbe heap;
            for (int t = 0; t < 120; ++t)
                tick();
            counts = heap.counts();
        }
        EXPECT_GT (aliveScraps(), 0);
        EXPECT_EQ (counts.heapCalls, 0);
        EXPECT_EQ (counts.mutexLocks, 0);
    }
}
