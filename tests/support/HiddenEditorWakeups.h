#pragma once

namespace testsupport
{

/** The most the framework's timer thread may wake in a stretch of the
    host's automation with a hidden editor, given what the same automation
    cost it in the same run with no editor at all, and the animator's ticks
    counted in the hidden stretch.

    Without an editor it wakes for the parameter tree's timer alone, which
    keeps its slow pace (500 ms, a little faster in the instance's first six
    seconds) however fast the host moves the values. A hidden editor adds
    its slow ticks, 4 a second: each costs at most two wake-ups, one when
    it is due and one more when its message runs late (the thread wakes for
    the next timer first and finds the message still out), as on a busy
    machine. 8 more cover the tree's own calls costing two each in one of
    the two stretches and not in the other.

    A hidden editor that still follows the host's values through a timer of
    its own, or a parameter tree flushed at 50 Hz again, costs some 40 to
    100 more in two seconds of automation at 20 values a second. */
inline long timerWakeupsAHiddenEditorMayCost (long withoutEditor, long ticks)
{
    return withoutEditor + 2 * ticks + 8;
}

} // namespace testsupport
