#pragma once

// The class ids of Brak.vst3 as the framework's VST3 client forms them (when
// it does not stand in for a VST2 plug-in): two fixed words per class, then
// the manufacturer code "Qnwk" and the plug-in code "Brk1". Hosts store them
// in their projects; the factory test pins them, and what loads the module
// at its lowest level asks for the component by them.

#include <pluginterfaces/base/funknown.h>

namespace vst3ids
{
    using Steinberg::uint32;

    constexpr uint32 manufacturerCode = ('Q' << 24) | ('n' << 16) | ('w' << 8) | 'k';
    constexpr uint32 pluginCode = ('B' << 24) | ('r' << 16) | ('k' << 8) | '1';
    inline const Steinberg::TUID componentId = INLINE_UID (0xABCDEF01, 0x9182FAEB, manufacturerCode, pluginCode);
    inline const Steinberg::TUID controllerId = INLINE_UID (0xABCDEF01, 0x1234ABCD, manufacturerCode, pluginCode);
}
