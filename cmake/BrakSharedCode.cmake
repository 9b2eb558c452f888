# Lets an executable (a test, a benchmark, the CLAP module) compile against
# and link the plug-in's shared code target `Brak`. The shared code links the
# JUCE modules privately, so their include directories and definitions must
# be handed on explicitly.
function(brak_use_shared_code target)
    target_link_libraries(${target} PRIVATE Brak)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Brak,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Brak,COMPILE_DEFINITIONS>)
    target_compile_features(${target} PRIVATE cxx_std_17)
endfunction()
