// The state extension against hostile blobs, handed over in pieces of any
// size: whatever arrives, the plug-in survives, its parameters stay finite
// and inside their ranges, a blob that is no state of ours is refused with
// nothing changed, and a good state still loads afterwards.
#include "ClapTestHost.h"
#include "HostileStates.h"

#include <cmath>

using namespace claptest;

TEST (ClapStateFuzz, HostileStreamsKeepTheParametersFiniteAndInRange)
{
    TestHost host;
    Instance inst (host);
    ASSERT_TRUE (inst.initialised);
    const auto* state = inst.ext<clap_plugin_state_t> ("clap.state");
    const auto* params = inst.ext<clap_plugin_params_t> ("clap.params");
    ASSERT_NE (state, nullptr);
    ASSERT_NE (params, nullptr);
    ASSERT_EQ (params->count (inst.plugin), 2u);

    clap_param_info_t tear {}, hang {};
    ASSERT_TRUE (params->get_info (inst.plugin, 0, &tear));
    ASSERT_TRUE (params->get_info (inst.plugin, 1, &hang));

    const auto setBoth = [&] (double t, double h)
    {
        EventsIn in;
        EventsOut out;
        in.addValue (tear.id, t);
        in.addValue (hang.id, h);
        params->flush (inst.plugin, &in.list, &out.list);
    };

    const auto valueOf = [&] (const clap_param_info_t& info)
    {
        double v = -1.0;
        EXPECT_TRUE (params->get_value (inst.plugin, info.id, &v));
        return v;
    };

    const auto inRange = [] (double v, const clap_param_info_t& info)
    {
        return std::isfinite (v) && v >= info.min_value && v <= info.max_value;
    };

    setBoth (64.0, 8.0);
    OutStream saved;
    ASSERT_TRUE (state->save (inst.plugin, &saved.stream));
    const auto good = saved.bytes;

    // How many bytes each read hands over, from a fixed random stream.
    juce::Random pieces;
    pieces.setSeed (4711);

    for (const auto& hostile : brakfuzz::hostileStates (good, 4000, 20261215))
    {
        setBoth (62.5, 17.5);

        InStream in (hostile.bytes);
        in.maxPerRead = 1 + (size_t) pieces.nextInt (600);
        const bool loaded = state->load (inst.plugin, &in.stream);
        const double t = valueOf (tear), h = valueOf (hang);

        EXPECT_TRUE (inRange (t, tear) && inRange (h, hang)) << hostile.what << ": Tear " << t << ", Hang " << h;

        if (hostile.foreign)
        {
            EXPECT_FALSE (loaded) << hostile.what;
            EXPECT_TRUE (t == 62.5 && h == 17.5) << hostile.what << ": Tear " << t << ", Hang " << h;
        }

        if (hostile.tearKept)
        {
            EXPECT_EQ (t, 62.5) << hostile.what;
        }

        if (::testing::Test::HasFailure())
            FAIL() << "stopped at " << hostile.what;
    }

    InStream in (good);
    EXPECT_TRUE (state->load (inst.plugin, &in.stream));
    EXPECT_EQ (valueOf (tear), 64.0);
    EXPECT_EQ (valueOf (hang), 8.0);
}
