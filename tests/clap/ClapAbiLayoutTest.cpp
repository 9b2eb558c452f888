// Our declarations of the CLAP interface against the published one, as a
// host compiled from the published headers lays it out on a 64-bit Linux
// machine. The test host is built from our own header, so it would agree with
// any mistake there; the numbers below were worked out from the published
// field lists and constants instead.
#include "ClapAbi.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
    // Pairs a measured number with the expected one and a label for the failure message. The
    // second test reuses it for constants, each converted to size_t.
    struct Layout
    {
        const char* what;
        size_t actual;
        size_t published;
    };

// #type is stringized into the label, so a failure reads, for example, "sizeof clap_version_t".
#define BRAK_SIZE(type, bytes) Layout { "sizeof " #type, sizeof (type), bytes }
// offsetof is only defined for standard-layout types, so every struct named here has to be one.
#define BRAK_AT(type, field, bytes) Layout { #type "." #field, offsetof (type, field), bytes }

    // With 4-byte pointers every offset after the first pointer would shift, so a 32-bit build
    // fails to compile instead of reporting a long list of mismatches.
    static_assert (sizeof (void*) == 8, "the published numbers below are those of a 64-bit machine");
}

TEST (ClapAbi, StructLayoutsAreThoseOfThePublishedInterface)
{
    // Padding shows in the numbers: clap_version_t is 12 bytes, yet the descriptor's id sits at 16
    // because a pointer is aligned to 8. The event header steps 4, 8, 10, 12 to 16, so space_id
    // and type are two bytes each. In clap_param_info_t the gap from name (16) to module (272) is
    // CLAP_NAME_SIZE's 256, the gap from module to min_value (1296) is CLAP_PATH_SIZE's 1024, and
    // three 8-byte values end at 1320. Likewise the note port's name at 12 plus 256 gives 268.
    const Layout layouts[] = {
        BRAK_SIZE (clap_version_t, 12),
        BRAK_SIZE (clap_plugin_descriptor_t, 88),
        BRAK_AT (clap_plugin_descriptor_t, id, 16),
        BRAK_AT (clap_plugin_descriptor_t, version, 64),
        BRAK_AT (clap_plugin_descriptor_t, features, 80),
        BRAK_SIZE (clap_plugin_entry_t, 40),
        BRAK_AT (clap_plugin_entry_t, get_factory, 32),
        BRAK_SIZE (clap_plugin_factory_t, 24),
        BRAK_SIZE (clap_host_t, 88),
        BRAK_AT (clap_host_t, host_data, 16),
        BRAK_AT (clap_host_t, get_extension, 56),
        BRAK_AT (clap_host_t, request_callback, 80),
        BRAK_SIZE (clap_plugin_t, 96),
        BRAK_AT (clap_plugin_t, init, 16),
        BRAK_AT (clap_plugin_t, process, 72),
        BRAK_AT (clap_plugin_t, get_extension, 80),
        BRAK_AT (clap_plugin_t, on_main_thread, 88),

        BRAK_SIZE (clap_event_header_t, 16),
        BRAK_AT (clap_event_header_t, time, 4),
        BRAK_AT (clap_event_header_t, space_id, 8),
        BRAK_AT (clap_event_header_t, type, 10),
        BRAK_AT (clap_event_header_t, flags, 12),
        BRAK_SIZE (clap_event_param_value_t, 56),
        BRAK_AT (clap_event_param_value_t, param_id, 16),
        BRAK_AT (clap_event_param_value_t, cookie, 24),
        BRAK_AT (clap_event_param_value_t, note_id, 32),
        BRAK_AT (clap_event_param_value_t, port_index, 36),
        BRAK_AT (clap_event_param_value_t, channel, 38),
        BRAK_AT (clap_event_param_value_t, key, 40),
        BRAK_AT (clap_event_param_value_t, value, 48),
        BRAK_SIZE (clap_event_param_gesture_t, 20),
        BRAK_SIZE (clap_input_events_t, 24),
        BRAK_SIZE (clap_output_events_t, 16),

        BRAK_SIZE (clap_audio_buffer_t, 32),
        BRAK_AT (clap_audio_buffer_t, channel_count, 16),
        BRAK_AT (clap_audio_buffer_t, latency, 20),
        BRAK_AT (clap_audio_buffer_t, constant_mask, 24),
        BRAK_SIZE (clap_process_t, 64),
        BRAK_AT (clap_process_t, frames_count, 8),
        BRAK_AT (clap_process_t, transport, 16),
        BRAK_AT (clap_process_t, audio_inputs, 24),
        BRAK_AT (clap_process_t, audio_outputs, 32),
        BRAK_AT (clap_process_t, audio_inputs_count, 40),
        BRAK_AT (clap_process_t, audio_outputs_count, 44),
        BRAK_AT (clap_process_t, in_events, 48),
        BRAK_AT (clap_process_t, out_events, 56),

        BRAK_SIZE (clap_istream_t, 16),
        BRAK_SIZE (clap_ostream_t, 16),

        BRAK_SIZE (clap_audio_port_info_t, 288),
        BRAK_AT (clap_audio_port_info_t, flags, 260),
        BRAK_AT (clap_audio_port_info_t, channel_count, 264),
        BRAK_AT (clap_audio_port_info_t, port_type, 272),
        BRAK_AT (clap_audio_port_info_t, in_place_pair, 280),
        BRAK_SIZE (clap_plugin_audio_ports_t, 16),
        BRAK_SIZE (clap_audio_ports_config_t, 304),
        BRAK_AT (clap_audio_ports_config_t, input_port_count, 260),
        BRAK_AT (clap_audio_ports_config_t, has_main_input, 268),
        BRAK_AT (clap_audio_ports_config_t, main_input_channel_count, 272),
        BRAK_AT (clap_audio_ports_config_t, main_input_port_type, 280),
        BRAK_AT (clap_audio_ports_config_t, has_main_output, 288),
        BRAK_AT (clap_audio_ports_config_t, main_output_channel_count, 292),
        BRAK_AT (clap_audio_ports_config_t, main_output_port_type, 296),
        BRAK_SIZE (clap_plugin_audio_ports_config_t, 24),
        BRAK_SIZE (clap_note_port_info_t, 268),
        BRAK_AT (clap_note_port_info_t, name, 12),

        BRAK_SIZE (clap_param_info_t, 1320),
        BRAK_AT (clap_param_info_t, flags, 4),
        BRAK_AT (clap_param_info_t, cookie, 8),
        BRAK_AT (clap_param_info_t, name, 16),
        BRAK_AT (clap_param_info_t, module, 272),
        BRAK_AT (clap_param_info_t, min_value, 1296),
        BRAK_AT (clap_param_info_t, max_value, 1304),
        BRAK_AT (clap_param_info_t, default_value, 1312),
        BRAK_SIZE (clap_plugin_params_t, 48),
        BRAK_SIZE (clap_host_params_t, 24),
        BRAK_SIZE (clap_plugin_state_t, 16),

        BRAK_SIZE (clap_window_t, 16),
        BRAK_AT (clap_window_t, x11, 8),
        BRAK_SIZE (clap_gui_resize_hints_t, 12),
        BRAK_AT (clap_gui_resize_hints_t, aspect_ratio_width, 4),
        BRAK_AT (clap_gui_resize_hints_t, aspect_ratio_height, 8),
        BRAK_SIZE (clap_plugin_gui_t, 120),
        BRAK_AT (clap_plugin_gui_t, set_parent, 80),
        BRAK_AT (clap_plugin_gui_t, show, 104),
        BRAK_SIZE (clap_host_gui_t, 40),
        BRAK_SIZE (clap_host_timer_support_t, 16),
        BRAK_SIZE (clap_host_posix_fd_support_t, 24),
        BRAK_SIZE (clap_host_thread_check_t, 16),
    };

    // EXPECT rather than ASSERT, so one run reports every mismatch, each named by its label.
    for (const auto& l : layouts)
        EXPECT_EQ (l.actual, l.published) << l.what;
}

TEST (ClapAbi, NumbersAreThoseOfThePublishedInterface)
{
    // Each constant is widened to size_t before the comparison. CLAP_INVALID_ID is compared with
    // 0xffffffff, the largest 32-bit value.
    const Layout numbers[] = {
        { "CLAP_CORE_EVENT_SPACE_ID", CLAP_CORE_EVENT_SPACE_ID, 0 },
        { "CLAP_EVENT_PARAM_VALUE", CLAP_EVENT_PARAM_VALUE, 5 },
        { "CLAP_EVENT_PARAM_MOD", CLAP_EVENT_PARAM_MOD, 6 },
        { "CLAP_EVENT_PARAM_GESTURE_BEGIN", CLAP_EVENT_PARAM_GESTURE_BEGIN, 7 },
        { "CLAP_EVENT_PARAM_GESTURE_END", CLAP_EVENT_PARAM_GESTURE_END, 8 },
        { "CLAP_EVENT_TRANSPORT", CLAP_EVENT_TRANSPORT, 9 },
        { "CLAP_EVENT_MIDI", CLAP_EVENT_MIDI, 10 },
        { "CLAP_PROCESS_ERROR", (size_t) CLAP_PROCESS_ERROR, 0 },
        { "CLAP_PROCESS_CONTINUE", (size_t) CLAP_PROCESS_CONTINUE, 1 },
        { "CLAP_PROCESS_SLEEP", (size_t) CLAP_PROCESS_SLEEP, 4 },
        { "CLAP_AUDIO_PORT_IS_MAIN", CLAP_AUDIO_PORT_IS_MAIN, 1 },
        { "CLAP_PARAM_IS_STEPPED", CLAP_PARAM_IS_STEPPED, 1 },
        { "CLAP_PARAM_IS_READONLY", CLAP_PARAM_IS_READONLY, 8 },
        { "CLAP_PARAM_IS_AUTOMATABLE", CLAP_PARAM_IS_AUTOMATABLE, 32 },
        { "CLAP_PARAM_IS_MODULATABLE", CLAP_PARAM_IS_MODULATABLE, 1024 },
        { "CLAP_PARAM_RESCAN_VALUES", CLAP_PARAM_RESCAN_VALUES, 1 },
        { "CLAP_PARAM_RESCAN_ALL", CLAP_PARAM_RESCAN_ALL, 8 },
        { "CLAP_POSIX_FD_READ", CLAP_POSIX_FD_READ, 1 },
        { "CLAP_POSIX_FD_WRITE", CLAP_POSIX_FD_WRITE, 2 },
        { "CLAP_POSIX_FD_ERROR", CLAP_POSIX_FD_ERROR, 4 },
        { "CLAP_NAME_SIZE", CLAP_NAME_SIZE, 256 },
        { "CLAP_PATH_SIZE", CLAP_PATH_SIZE, 1024 },
        { "CLAP_INVALID_ID", CLAP_INVALID_ID, 0xffffffffu },
    };

    // As above, every constant is checked even after an earlier one fails.
    for (const auto& n : numbers)
        EXPECT_EQ (n.actual, n.published) << n.what;
}
