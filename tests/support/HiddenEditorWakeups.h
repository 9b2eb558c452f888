#pragma once

namespace testsupport
{

/** The most the framework's timer thread may wake in a stretch of the
    host's automation with a hidden editor, given what the same automation
    cost it in the same run with no editor at all.

    Without an editor it wakes for the parameter tree's timer, which under
    automation runs every 20 to 70 ms: one wake-up a call while its message
    is handled on time, two while the message thread runs it later than its
    period (the thread wakes for the next timer first and finds the message
    still out), as it does on a busy machine. So the same calls may cost up
    to twice what the run without an editor counted. A hidden editor adds its
    slow ticks, at most 10 in 2 s (4 a second, one late at each end), each
    costing at most two likewise, and 16 more for anything the two stretches
    do not share (a phase of the tree's timer, a resent message).

    An editor that keeps painting or ticking at its full rate while hidden
    costs several times the run without one (3.5 times, measured), which
    this bound still fails. */
inline long timerWakeupsAHiddenEditorMayCost (long withoutEditor)
{
    constexpr long slowTicks = 10;
    return 2 * withoutEditor + 2 * slowTicks + 16;
}

} // namespace testsupport
