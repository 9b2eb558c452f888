#include "ArtStoreCache.h"

namespace qw
{

std::shared_ptr<ArtStoreCache> ArtStoreCache::getShared()
{
    // Both live until static destruction, when only the weak reference is
    // released: a cache still held by an open editor is left alone.
    static juce::SpinLock sharedLock;
    static std::weak_ptr<ArtStoreCache> sharedCache;

    const juce::SpinLock::ScopedLockType sl (sharedLock);

    if (auto cache = sharedCache.lock())
        return cache;

    std::shared_ptr<ArtStoreCache> cache (new ArtStoreCache());
    sharedCache = cache;
    return cache;
}

ArtStore* ArtStoreCache::getStore (const ArtSource& source)
{
    // A second caller for the same table waits here while the first builds.
    const juce::ScopedLock sl (lock);

    auto& store = stores[source.resourceNames];

    if (store == nullptr)
        store = std::make_unique<ArtStore> (source);

    return store.get();
}

} // namespace qw
