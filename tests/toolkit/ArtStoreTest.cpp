// The art store over a resource table, the kits made from it, and the one
// process-wide cache that lets every editor share a table's store.
#include "ToolkitTestSupport.h"

#include <ArtStore.h>
#include <ArtStoreCache.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace toolkittest;

namespace
{
    // Gathers the kit's nine widget image slots so one loop can check them all; the panel is among
    // them, so callers that expect only a panel skip it by comparing with kit.panel.
    std::vector<qw::ArtImage*> widgetImages (const qw::ArtKit& kit)
    {
        return { kit.knob, kit.toggle, kit.button, kit.lamp, kit.bezel,
                 kit.glyphs, kit.panel, kit.lettering, kit.selector };
    }

    // A hand-made table that puts the product's document before the shared
    // ones, carries two "common" documents and some names the store must skip.
    const char* const fakeNames[] = {
        "art_json", "common_json", "charset_json", "common_2x_json", "readme_txt",
        "panel1x_png", "panel2x_png", "knob_png", "panel_2x_png", "empty_png", "missing_png",
        "_png", "nounderscore", "Lamp1x_png",
    };

    // The product document; lookups later return its "who" and its lamp count of 9, which shows it
    // is consulted after both common documents.
    const char fakeArt[]      = R"({"frames":{"lamp":9},"who":"art"})";
    // "onlyFirst" appears in this document alone, so finding it with value 1 shows that an earlier
    // document still answers keys the later ones lack.
    const char fakeCommon1[]  = R"({"frames":{"lamp":1,"toggle":4},"who":"common one","onlyFirst":1})";
    // Its toggle count of 5 must override the 4 from the first common document.
    const char fakeCommon2[]  = R"({"frames":{"toggle":5},"who":"common two"})";
    // Served both as charset_json and readme_txt, so "charsetOnly" must never be found in the
    // merged documents.
    const char fakeCharset[]  = R"({"charsetOnly":1})";
    const char panelA[] = "panel 1x bytes", panelB[] = "panel 2x bytes", panelC[] = "later panel 2x bytes";
    const char knobBytes[] = "knob bytes", lampBytes[] = "lamp bytes";

    // Linear exact-match search by strcmp; an unknown or null name sets size to 0 and returns
    // null. missing_png is named in the list but has no entry here, and empty_png returns bytes
    // with size 0.
    const char* fakeLookup (const char* name, int& size)
    {
        struct Entry { const char* name; const char* bytes; int size; };
        static const Entry entries[] = {
            { "art_json", fakeArt, (int) sizeof (fakeArt) - 1 },
            { "common_json", fakeCommon1, (int) sizeof (fakeCommon1) - 1 },
            { "common_2x_json", fakeCommon2, (int) sizeof (fakeCommon2) - 1 },
            { "charset_json", fakeCharset, (int) sizeof (fakeCharset) - 1 },
            { "readme_txt", fakeCharset, (int) sizeof (fakeCharset) - 1 },
            { "panel1x_png", panelA, (int) sizeof (panelA) },
            { "panel2x_png", panelB, (int) sizeof (panelB) },
            { "panel_2x_png", panelC, (int) sizeof (panelC) },
            { "knob_png", knobBytes, (int) sizeof (knobBytes) },
            { "empty_png", knobBytes, 0 },
            { "_png", knobBytes, (int) sizeof (knobBytes) },
            { "nounderscore", knobBytes, (int) sizeof (knobBytes) },
            { "Lamp1x_png", lampBytes, (int) sizeof (lampBytes) },
        };

        for (const auto& e : entries)
            if (name != nullptr && std::strcmp (name, e.name) == 0)
            {
                size = e.size;
                return e.bytes;
            }

        size = 0;
        return nullptr;
    }

    qw::ArtSource fakeSource()
    {
        // The count is the array length, so all 14 names are offered to the store.
        return { fakeNames, (int) (sizeof (fakeNames) / sizeof (fakeNames[0])), fakeLookup };
    }
}

TEST (ArtStore, ProductTableGivesOneImagePerBaseNameAndBothDocuments)
{
    qw::ArtStore store (productSource());

    // Base names with both a 1x and a 2x resource in the product table; logo, the one base with a
    // 3x file, is added below.
    const std::set<std::string> twoScales { "cone", "front", "hangKnob", "panel", "pupil", "scrap0",
                                            "scrap1", "scrap2", "scrap3", "tearKnob", "tongue" };
    std::set<std::string> names;

    for (const auto& [name, image] : store.images)
    {
        SCOPED_TRACE (name);
        names.insert (name);
        const int expectedMax = name == "logo" ? 3 : 2;
        EXPECT_EQ (image->maxScale, expectedMax);

        for (int s = 1; s <= 3; ++s)
        {
            // Slots are indexed by scale 1 to 3; every slot above an image's maxScale must stay
            // empty.
            if (s > expectedMax)
            {
                EXPECT_EQ (image->slots[s].data, nullptr);
                continue;
            }

            // The store points at the compiled-in bytes and decodes nothing.
            int size = 0;
            // Rebuilds the resource name from base and scale, e.g. "cone" and 2 give "cone2x_png",
            // and expects the slot to hold that exact pointer and size.
            const auto* bytes = BinaryData::getNamedResource ((name + std::to_string (s) + "x_png").c_str(), size);
            EXPECT_EQ (image->slots[s].data, bytes) << s;
            EXPECT_EQ (image->slots[s].size, size) << s;
            EXPECT_TRUE (image->slots[s].image.isNull()) << s;
        }
    }

    auto expectedNames = twoScales;
    expectedNames.insert ("logo");
    EXPECT_EQ (names, expectedNames);

    // "common" then "art"; charset.json is not an art document.
    EXPECT_EQ (store.documents.getNumDocuments(), 2);
    EXPECT_EQ (store.documents.getFrames ("toggle", 0), 2);
    EXPECT_EQ (store.documents.getDesignSize ({ 0, 0 }), std::make_pair (520, 520));
    EXPECT_EQ (store.documents.getLayoutRect ("logo", {}), juce::Rectangle<float> (470, 470, 44, 44));
    EXPECT_EQ (store.documents.getLayoutRect ("content", {}), juce::Rectangle<float> (0, 0, 520, 520));
    EXPECT_TRUE (store.documents.find ("sheet").isVoid());

    // The product carries a panel and none of the other widget art.
    const auto kit = store.makeKit();
    // A fresh kit points back to its store and starts at scale 1.
    EXPECT_EQ (kit.store, &store);
    EXPECT_EQ (kit.scale, 1.0f);
    ASSERT_NE (kit.panel, nullptr);
    EXPECT_EQ (kit.panel, store.findImage ("panel"));

    // Every widget slot except the panel must be empty for this table.
    for (auto* image : widgetImages (kit))
    {
        if (image != kit.panel)
        {
            EXPECT_EQ (image, nullptr);
        }
    }

    EXPECT_NE (kit.findImage ("logo"), nullptr);
    EXPECT_NE (kit.findImage ("cone"), nullptr);

    // Lookup is by exact base name, case included; resource names and suffixed forms miss, and
    // "knob" has no file in the product table.
    for (const char* wrong : { "Cone", "cone2x", "cone1x_png", "cone_png", "", "knob" })
        EXPECT_EQ (kit.findImage (wrong), nullptr) << wrong;

    EXPECT_EQ (kit.documents.getFrames ("lamp", 0), 3);
}

TEST (ArtStore, SharedDocumentsComeFirstAndLaterResourcesWin)
{
    qw::ArtStore store (fakeSource());

    // Both "common" documents in table order, then "art", wherever it sits.
    EXPECT_EQ (store.documents.getNumDocuments(), 3);
    // All three documents define "who"; getting "art" shows the last document wins a shared key.
    EXPECT_EQ (store.documents.find ("who").toString(), "art");
    // Toggle 5 from the second common document beats the first one's 4, and lamp 9 from "art"
    // beats common's 1.
    EXPECT_EQ (store.documents.getFrames ("toggle", 0), 5);
    EXPECT_EQ (store.documents.getFrames ("lamp", 0), 9);
    EXPECT_EQ ((int) store.documents.find ("onlyFirst"), 1);
    EXPECT_TRUE (store.documents.find ("charsetOnly").isVoid());

    // Every scale of "panel" in one image, the later 2x bytes winning.
    ASSERT_NE (store.findImage ("panel"), nullptr);
    // panel1x_png fills slot 1; panel2x_png and panel_2x_png both parse to base "panel" at scale
    // 2, and panel_2x_png, later in the table, takes slot 2.
    EXPECT_EQ (store.findImage ("panel")->slots[1].data, panelA);
    EXPECT_EQ (store.findImage ("panel")->slots[2].data, panelC);
    EXPECT_EQ (store.findImage ("panel")->maxScale, 2);

    ASSERT_NE (store.findImage ("knob"), nullptr);
    EXPECT_EQ (store.findImage ("knob")->slots[1].data, knobBytes);

    // Empty and missing bytes and refused names make no image; case counts.
    EXPECT_EQ (store.images.count ("empty"), 0u);
    EXPECT_EQ (store.images.count ("missing"), 0u);
    // Only panel, knob and Lamp survive: empty_png has size 0, missing_png has no bytes, and
    // "_png" and "nounderscore" are refused by the name parser.
    EXPECT_EQ (store.images.size(), 3u);
    // Lamp1x_png keeps its capital, so "lamp" misses and the kit's lamp slot stays empty.
    EXPECT_EQ (store.findImage ("lamp"), nullptr);
    EXPECT_NE (store.findImage ("Lamp"), nullptr);

    const auto kit = store.makeKit();
    EXPECT_EQ (kit.knob, store.findImage ("knob"));
    EXPECT_EQ (kit.panel, store.findImage ("panel"));
    EXPECT_EQ (kit.lamp, nullptr);
    EXPECT_EQ (kit.documents.getFrames ("toggle", 0), 5);
}

TEST (ArtStore, EmptySourcesGiveEmptyKits)
{
    const auto table = productSource();
    // Each source fails in a different way: no name list, a zero or negative count, no lookup
    // function, or every field defaulted.
    const qw::ArtSource sources[] = {
        { nullptr, table.numResources, table.getResource },
        { table.resourceNames, 0, table.getResource },
        { table.resourceNames, -1, table.getResource },
        { table.resourceNames, table.numResources, nullptr },
        {},
    };

    for (const auto& source : sources)
    {
        qw::ArtStore store (source);
        EXPECT_TRUE (store.images.empty());
        EXPECT_EQ (store.documents.getNumDocuments(), 0);

        const auto kit = store.makeKit();
        for (auto* image : widgetImages (kit))
            EXPECT_EQ (image, nullptr);
        EXPECT_EQ (kit.documents.getNumDocuments(), 0);
        EXPECT_EQ (kit.scale, 1.0f);
        EXPECT_EQ (kit.findImage ("panel"), nullptr);
        // With no documents, getFrames falls back to its second argument, here 3.
        EXPECT_EQ (kit.documents.getFrames ("lamp", 3), 3);
    }

    // A default-built kit has no store but still reports scale 1.
    const qw::ArtKit defaultKit;
    for (auto* image : widgetImages (defaultKit))
        EXPECT_EQ (image, nullptr);
    EXPECT_EQ (defaultKit.store, nullptr);
    EXPECT_EQ (defaultKit.scale, 1.0f);
    EXPECT_EQ (defaultKit.findImage ("panel"), nullptr);
}

TEST (ArtKit, DisplayScaleIsPhysicalScaleTimesKitScale)
{
    auto canvas = makeCanvas (8, 8);
    juce::Graphics g (canvas);
    qw::ArtKit kit;

    // The display scale is the graphics context's physical scale times kit.scale: 1 with no
    // transform, 2 after a 2x transform, then 2 × 1.5 = 3.
    EXPECT_FLOAT_EQ (kit.getDisplayScale (g), 1.0f);

    g.addTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_FLOAT_EQ (kit.getDisplayScale (g), 2.0f);

    kit.scale = 1.5f;
    EXPECT_FLOAT_EQ (kit.getDisplayScale (g), 3.0f);
}

TEST (ArtKit, CopiesShareThePointersAndTheParsedDocuments)
{
    qw::ArtStore store (productSource());
    auto kit = store.makeKit();
    kit.scale = 2.5f;
    const auto copy = kit;

    EXPECT_EQ (copy.panel, kit.panel);
    EXPECT_EQ (copy.store, kit.store);
    EXPECT_EQ (copy.scale, 2.5f);
    // Equal dynamic-object addresses show the copy shares the store's parsed documents rather than
    // parsing or duplicating them.
    EXPECT_EQ (copy.documents.find ("").getDynamicObject(), store.documents.find ("").getDynamicObject());
}

TEST (ArtStoreCache, EditorsOpenAtOnceShareOneStoreAndItsDecodedImages)
{
    auto first = qw::ArtStoreCache::getShared();
    auto second = qw::ArtStoreCache::getShared();
    ASSERT_NE (first, nullptr);
    // While any holder exists, every call returns the same cache.
    EXPECT_EQ (first, second);

    // The table is identified by its name list alone.
    auto otherFields = productSource();
    // Only the count differs; the name-list pointer is the same, so the lookup below must land on
    // the existing store.
    otherFields.numResources = 3;

    auto* storeA = first->getStore (productSource());
    auto* storeB = second->getStore (otherFields);
    ASSERT_NE (storeA, nullptr);
    EXPECT_EQ (storeA, storeB);
    EXPECT_EQ (first->stores.size(), 1u);

    // The fake table has a different name list, so it gets a second store.
    auto* fakeStore = first->getStore (fakeSource());
    EXPECT_NE (fakeStore, storeA);
    EXPECT_EQ (first->stores.size(), 2u);

    const auto kitA = storeA->makeKit();
    const auto kitB = storeB->makeKit();
    ASSERT_NE (kitA.panel, nullptr);
    EXPECT_EQ (kitA.panel, kitB.panel);
    EXPECT_EQ (kitA.store, kitB.store);
    EXPECT_EQ (kitA.documents.find ("").getDynamicObject(), kitB.documents.find ("").getDynamicObject());

    // What one editor decodes, the other draws without decoding again.
    const auto& decoded = kitA.panel->getImageForScale (1.0f);
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 520);
    // Same pixel data and the same returned reference show kitB reuses kitA's decoded image.
    EXPECT_EQ (kitB.panel->slots[1].image.getPixelData(), decoded.getPixelData());
    EXPECT_EQ (&kitB.panel->getImageForScale (1.0f), &decoded);
}

TEST (ArtStoreCache, GoesWithTheLastHolderAndIsBuiltAgain)
{
    std::weak_ptr<qw::ArtStoreCache> oldCache;
    juce::var oldDocument;   // keeps the old parse alive, so its address cannot be reused

    {
        auto cache = qw::ArtStoreCache::getShared();
        auto another = qw::ArtStoreCache::getShared();
        oldCache = cache;

        auto* store = cache->getStore (productSource());
        oldDocument = store->documents.find ("");
        ASSERT_NE (store->findImage ("panel"), nullptr);
        ASSERT_TRUE (store->findImage ("panel")->getImageForScale (1.0f).isValid());

        // Dropping one shared_ptr leaves "another" holding the cache, so it must not be destroyed
        // yet.
        cache.reset();
        EXPECT_FALSE (oldCache.expired()) << "still held by the other editor";
    }

    // Both holders went out of scope, so the cache is gone.
    EXPECT_TRUE (oldCache.expired());

    auto fresh = qw::ArtStoreCache::getShared();
    // A cache built after the old one died starts with no stores.
    EXPECT_TRUE (fresh->stores.empty());

    auto* store = fresh->getStore (productSource());
    ASSERT_NE (store->findImage ("panel"), nullptr);
    EXPECT_TRUE (store->findImage ("panel")->slots[1].image.isNull()) << "decoded again on demand";
    EXPECT_NE (store->documents.find ("").getDynamicObject(), oldDocument.getDynamicObject()) << "parsed again";
}

TEST (ArtStoreCache, ThreadsAskingAtOnceGetOneCacheAndOneStore)
{
    constexpr size_t numThreads = 8;

    // Repeated rounds give the race many chances to show; each round's shared_ptrs go out of scope
    // at its end.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        // ready and go form a start barrier: every thread has started and is spinning before any
        // of them calls getShared, so the calls overlap.
        std::atomic<size_t> ready { 0 };
        std::atomic<bool> go { false };
        std::vector<std::shared_ptr<qw::ArtStoreCache>> caches (numThreads);
        std::vector<qw::ArtStore*> stores (numThreads, nullptr);
        std::vector<std::thread> threads;

        for (size_t i = 0; i < numThreads; ++i)
            threads.emplace_back ([&, i]
            {
                ++ready;
                while (! go.load())
                    std::this_thread::yield();

                caches[i] = qw::ArtStoreCache::getShared();
                // Even threads ask for the product table and odd threads for the fake one, so
                // exactly two stores are expected.
                stores[i] = caches[i]->getStore (i % 2 == 0 ? productSource() : fakeSource());
            });

        while (ready.load() < numThreads)
            std::this_thread::yield();

        go = true;

        for (auto& t : threads)
            t.join();

        for (size_t i = 0; i < numThreads; ++i)
        {
            EXPECT_EQ (caches[i], caches[0]) << i;
            // Every thread must see the one cache, and the store its table parity picked.
            EXPECT_EQ (stores[i], stores[i % 2]) << i;
        }

        EXPECT_NE (stores[0], stores[1]);
        EXPECT_EQ (caches[0]->stores.size(), 2u);
        // The product store still holds its two documents, so the store built under contention is
        // complete.
        EXPECT_EQ (stores[0]->documents.getNumDocuments(), 2);
    }
}
