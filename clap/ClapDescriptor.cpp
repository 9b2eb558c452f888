#include "ClapDescriptor.h"

// The identity values come from the build (cmake/BrakIdentity.cmake), so the
// CLAP descriptor can never drift from the other deliverables.
#ifndef BRAK_CLAP_ID
 #error "BRAK_CLAP_ID must be defined by the build"
#endif

namespace brak::clap
{
    namespace
    {
        const char* const features[] = { "audio-effect", nullptr };

        const clap_plugin_descriptor_t brakDescriptor {
            BRAK_CLAP_VERSION_INIT,
            BRAK_CLAP_ID,
            BRAK_PRODUCT_NAME,
            BRAK_COMPANY_NAME,
            BRAK_VENDOR_URL,
            "", // manual
            "", // support
            BRAK_VERSION_STRING,
            BRAK_DESCRIPTION,
            features
        };
    }

    const clap_plugin_descriptor_t& descriptor() { return brakDescriptor; }

    const char* ownPluginId() { return brakDescriptor.id; }
}
