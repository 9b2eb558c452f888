#pragma once

// The framework's own X connection in the test process, for a round trip on
// it (XErrorCount::roundTrip). Kept apart so that test files that include
// JUCE never include Xlib.
namespace x11test
{
    // The framework's Display, as void*; nullptr while it has not connected.
    // Never makes it connect.
    void* frameworkDisplay();
}
