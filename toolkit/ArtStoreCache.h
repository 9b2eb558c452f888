#pragma once

#include "ArtSource.h"
#include "ArtStore.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace qw
{

/** The process-wide set of art stores, one per resource table, so that every
    editor of the process (several plug-in instances in one host, say) shares
    one parse of the JSON and one set of decoded images.

    Only editor bases hold the cache, each through a shared reference; static
    storage keeps nothing but a weak reference. The cache, and every store in
    it, therefore goes with the last editor, and the next one builds anew.

    getShared and getStore may be called from any thread. The spin lock
    guards only the check-and-make of the cache and the critical section only
    the map; the two are never held together.
*/
class ArtStoreCache
{
public:
    /** The process's cache, made when there is none. */
    static std::shared_ptr<ArtStoreCache> getShared();

    /** The store of the source's table, built on the first request for its
        name list; never null. */
    ArtStore* getStore (const ArtSource& source);

    juce::CriticalSection lock;

    /** Keyed by the address of the table's name list. */
    std::map<const char* const*, std::unique_ptr<ArtStore>> stores;

private:
    ArtStoreCache() = default;

    JUCE_DECLARE_NON_COPYABLE (ArtStoreCache)
};

} // namespace qw
