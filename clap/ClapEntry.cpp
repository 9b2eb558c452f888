// The module's only exported symbol, clap_entry, and the plug-in factory
// behind it.

#include "ClapAbi.h"
#include "ClapDescriptor.h"
#include "ClapPlugin.h"

#include <cstring>
#include <iostream>

namespace
{
    // Exactly one plug-in, matching pluginDescriptor, which answers only index 0.
    uint32_t pluginCount (const clap_plugin_factory_t*) { return 1; }

    const clap_plugin_descriptor_t* pluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
    {
        return index == 0 ? &brak::clap::descriptor() : nullptr;
    }

    bool hostIsCompatible (const clap_host_t* host)
    {
        // The host must declare CLAP major version 1 or later.
        return host != nullptr && host->clap_version.major >= 1;
    }

    const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
    {
        const char* ownId = brak::clap::ownPluginId();

        // A null or foreign id prints a warning and creates nothing.
        if (pluginId == nullptr || std::strcmp (pluginId, ownId) != 0)
        {
            std::cout << "Warning: CLAP asked for plugin_id '" << (pluginId != nullptr ? pluginId : "")
                      << "' and JuceCLAPWrapper ID is '" << ownId << "'" << std::endl;
            return nullptr;
        }

        if (! hostIsCompatible (host))
            return nullptr;

        return brak::clap::createPlugin (host);
    }

    const clap_plugin_factory_t pluginFactory { pluginCount, pluginDescriptor, createPlugin };

    // Init ignores the module path and always succeeds, so deinit has nothing to undo.
    bool entryInit (const char*) { return true; }
    void entryDeinit() {}

    const void* entryGetFactory (const char* factoryId)
    {
        // Only the plug-in factory is served; a null or any other factory id gets null.
        if (factoryId != nullptr && std::strcmp (factoryId, BRAK_CLAP_PLUGIN_FACTORY_ID) == 0)
            return &pluginFactory;

        return nullptr;
    }
}

extern "C"
{
    // Everything else in the module is hidden (see exports.map).
    __attribute__ ((visibility ("default"))) extern const clap_plugin_entry_t clap_entry;

    // Fields in order: version, init, deinit, get_factory.
    const clap_plugin_entry_t clap_entry { BRAK_CLAP_VERSION_INIT, entryInit, entryDeinit, entryGetFactory };
}
