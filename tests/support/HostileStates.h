#pragma once

// Hostile saved-state blobs for the state readers: random bytes, damaged
// copies of a valid state, and hand-made binary XML with wrong tags, broken
// framing, huge declared sizes, bad text and values that are not finite, out
// of range or no numbers at all. Everything comes from fixed random streams,
// so a failing blob comes back on the next run.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brakfuzz
{
    struct HostileState
    {
        std::string what;          // how it was made, for failure messages
        std::vector<char> bytes;
        bool foreign = false;      // can never pass for a saved state: must change nothing
        bool tearKept = false;     // ours, but Tear's value is not a finite number: Tear keeps its value
    };

    // The framework's binary XML framing around a text: a magic number, the
    // declared text size (by default the text's own size plus its
    // terminating zero) and the text.
    std::vector<char> binaryXml (const std::string& text, int64_t declaredSize = -1, bool terminate = true);

    // The hand-made cases, then `randomCount` blobs drawn from the random
    // stream that starts at `randomStart`, made from `valid` (a saved state).
    std::vector<HostileState> hostileStates (const std::vector<char>& valid, int randomCount, juce::int64 randomStart);
}
