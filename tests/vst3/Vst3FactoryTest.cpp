// The VST3 module seen at its lowest level: the exported entry points and the
// class factory a host reads before it creates anything. Hosts store the class
// ids in their projects, so a change here orphans every saved session.

#include <gtest/gtest.h>

#include <Vst3ClassIds.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;

using ModuleEntryFn = bool (*) (void*);
using ModuleExitFn = bool (*)();
using GetFactoryFn = IPluginFactory* (PLUGIN_API*) ();

using vst3ids::componentId;
using vst3ids::controllerId;

// Loads the built plug-in library and hands the test its raw exported symbols. The test checks the
// entry points, the factory's details and its two classes, then calls ModuleExit. ModuleEntry must
// run before the factory is asked for anything, and both factory interfaces are released before
// ModuleExit. The destructor unloads the library last, when the test body ends.
struct LoadedModule
{
    // RTLD_NOW makes an unresolved symbol fail here, at load, not at its first call; RTLD_LOCAL
    // keeps the module's symbols out of the process-wide namespace.
    LoadedModule() : handle (dlopen (BRAK_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule()
    {
        // A failed dlopen leaves the handle null, which the test reports through dlerror, so there
        // is nothing to close.
        if (handle != nullptr)
            dlclose (handle);
    }

    template <typename Fn>
    Fn symbol (const char* name) const
    {
        // dlsym yields null for a missing export, which the test asserts on.
        return reinterpret_cast<Fn> (dlsym (handle, name));
    }

    void* handle;
};

} // namespace

TEST (Vst3Factory, ExportsLinuxEntryPointsAndDescribesOneEffectWithItsController)
{
    LoadedModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();

    // On Linux a VST3 module is entered through ModuleEntry/ModuleExit;
    // InitDll/ExitDll are the Windows names.
    const auto moduleEntry = module.symbol<ModuleEntryFn> ("ModuleEntry");
    const auto moduleExit = module.symbol<ModuleExitFn> ("ModuleExit");
    const auto getFactory = module.symbol<GetFactoryFn> ("GetPluginFactory");
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);

    // The handle passed is the one dlopen returned.
    ASSERT_TRUE (moduleEntry (module.handle));

    IPluginFactory* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Quenwick");
    EXPECT_STREQ (factoryInfo.url, BRAK_VENDOR_URL);
    EXPECT_STREQ (factoryInfo.email, "");
    EXPECT_EQ (factoryInfo.flags, (int32) PFactoryInfo::kUnicode);

    IPluginFactory2* factory2 = nullptr;
    // A successful queryInterface adds a reference, so factory2 is released on its own at the end.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_NE (factory2, nullptr);

    ASSERT_EQ (factory2->countClasses(), 2);

    std::vector<std::string> categories;

    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        categories.emplace_back (info.category);

        SCOPED_TRACE (info.category);
        EXPECT_STREQ (info.name, "Brak");
        EXPECT_STREQ (info.vendor, "Quenwick");
        EXPECT_STREQ (info.version, "0.1.1");
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_EQ (info.cardinality, (int32) PClassInfo::kManyInstances);
        // rfind from position 0 is a prefix test: it gives 0 only when sdkVersion starts with "VST
        // 3.".
        EXPECT_EQ (std::string (info.sdkVersion).rfind ("VST 3.", 0), 0u) << info.sdkVersion;

        // Any category other than the audio module's is compared with the controller id.
        const auto& expectedId = std::string (info.category) == "Audio Module Class" ? componentId : controllerId;
        EXPECT_EQ (std::memcmp (info.cid, expectedId, sizeof (TUID)), 0);
    }

    // Order matters: index 0 must be the component and index 1 its controller.
    EXPECT_EQ (categories, (std::vector<std::string> { "Audio Module Class", "Component Controller Class" }));

    factory2->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
}
