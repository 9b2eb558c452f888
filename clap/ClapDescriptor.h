#pragma once

#include "ClapAbi.h"

namespace brak::clap
{
    // The one plug-in this module offers. Its strings live for the life of
    // the module.
    const clap_plugin_descriptor_t& descriptor();

    // Our plug-in id: the factory compares every requested id with it.
    const char* ownPluginId();
}
