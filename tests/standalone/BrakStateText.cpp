// Helper for the standalone smoke test: converts between Tear/Hang and the
// text form the standalone program keeps under "filterState" in its settings
// (the processor's saved state in JUCE's MemoryBlock base64 encoding).
//
//   BrakStateText encode <tear> <hang>   prints the text for those percentages
//   BrakStateText decode <text>          prints "<tear> <hang>" after restoring it
//                                        (0.0 0.0 when the state was ignored);
//                                        exit code 1 when the text is no encoding

#include "BrakProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrakProcessor processor;

    if (argc == 4 && std::strcmp (argv[1], "encode") == 0)
    {
        for (const auto& [id, text] : { std::pair { "tear", argv[2] }, std::pair { "hang", argv[3] } })
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::String (text).getFloatValue()));
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        std::printf ("%s\n", state.toBase64Encoding().toRawUTF8());
        return 0;
    }

    if (argc == 3 && std::strcmp (argv[1], "decode") == 0)
    {
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (argv[2]) || state.isEmpty())
            return 1;

        // Start from values no saved state of the test uses, so an ignored
        // state cannot pass for a restored one.
        processor.parameters.getParameter ("tear")->setValueNotifyingHost (0.0f);
        processor.parameters.getParameter ("hang")->setValueNotifyingHost (0.0f);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        std::printf ("%.1f %.1f\n", processor.tearRaw->load(), processor.hangRaw->load());
        return 0;
    }

    std::fprintf (stderr, "usage: %s encode <tear> <hang> | decode <text>\n", argv[0]);
    return 2;
}
