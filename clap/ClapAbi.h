/*
 * C-linkage declarations of the plug-in ABI shared by the CLAP module and its test host, built
 * from plain structs and tables of function pointers. Each callback takes its own struct as the
 * first argument, so per-instance state travels through plugin_data, host_data or ctx rather than
 * through globals. A host gets the entry table, calls init, asks get_factory for
 * BRAK_CLAP_PLUGIN_FACTORY_ID, then reads descriptors and creates plug-ins from the factory.
 * Further features are found by passing an extension id string to either side's get_extension and
 * casting the result to the matching table. Callers built against these layouts depend on field
 * order and sizes, so no field may be moved, added or resized.
 */
#pragma once

// The part of the CLAP plug-in ABI (interface version 1.2.7) that Brak's CLAP
// module and its test host use, declared in our own words. Struct layouts,
// identifier strings and constants are those of the published interface;
// extensions Brak neither offers nor asks for are left out.
//
// Thread tags used below: [main] = the host's main thread, [audio] = the
// host's audio thread, [any] = any thread.

#include <cstddef>
#include <cstdint>

// Gives the function pointer types and declarations C language linkage, matching a C interface
// that either side may be written against.
extern "C"
{

//==============================================================================
// Versions, ids, string sizes

struct clap_version_t
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

#define BRAK_CLAP_VERSION_MAJOR 1u
#define BRAK_CLAP_VERSION_MINOR 2u
#define BRAK_CLAP_VERSION_REVISION 7u
// Brace list in field order (major, minor, revision), here {1u, 2u, 7u}, for
// aggregate-initializing any clap_version_t field.
#define BRAK_CLAP_VERSION_INIT { BRAK_CLAP_VERSION_MAJOR, BRAK_CLAP_VERSION_MINOR, BRAK_CLAP_VERSION_REVISION }

using clap_id = uint32_t;
// Marks "no id". Because clap_id is uint32_t, valid ids run from 0 to UINT32_MAX - 1; for example,
// an in_place_pair holding this value names no port.
static constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Sizes of the fixed char arrays below, with the terminating zero included, so a name holds at
// most 255 characters and a module path at most 1023.
static constexpr std::size_t CLAP_NAME_SIZE = 256;
static constexpr std::size_t CLAP_PATH_SIZE = 1024;

//==============================================================================
// Plug-in description

struct clap_plugin_descriptor_t
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // The number of features is found by walking the array until the null pointer that ends it, so
    // an empty list is a single null entry.
    const char* const* features; // null-terminated array
};

//==============================================================================
// Host

struct clap_host_t
{
    clap_version_t clap_version;
    // Holds the host's own object, which each host callback recovers from its host argument.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;

    // Takes one of the extension id strings defined below and returns the matching clap_host_*_t
    // table, which the caller casts to its real type.
    const void* (*get_extension) (const clap_host_t* host, const char* extension_id); // [any]
    void (*request_restart) (const clap_host_t* host);                                // [any]
    void (*request_process) (const clap_host_t* host);                                // [any]
    void (*request_callback) (const clap_host_t* host);                               // [any]
};

//==============================================================================
// Events

static constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Every event struct below starts with this header, so a pointer to any event can be read as a
// header and then cast by type to the full struct; size lets a reader step over event types it
// does not know.
struct clap_event_header_t
{
    uint32_t size;     // size of the whole event, header included
    // Ranges from 0 to frames_count - 1 of the block the event arrives in.
    uint32_t time;     // sample offset within the block
    // With CLAP_CORE_EVENT_SPACE_ID, the type values in the enum below apply.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

// Bits for header.flags, combined with OR; both set gives 3.
enum : uint32_t
{
    CLAP_EVENT_IS_LIVE = 1u << 0,
    CLAP_EVENT_DONT_RECORD = 1u << 1,
};

// Core-space type codes. For example, type 5 with size equal to sizeof(clap_event_param_value_t)
// is read as a clap_event_param_value_t.
enum : uint16_t
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

struct clap_event_param_value_t
{
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

struct clap_event_param_gesture_t
{
    clap_event_header_t header;
    clap_id param_id;
};

// The list is reached only through size and get, with ctx holding the owner's storage; valid
// indexes run from 0 to size - 1.
struct clap_input_events_t
{
    void* ctx;
    uint32_t (*size) (const clap_input_events_t* list);
    const clap_event_header_t* (*get) (const clap_input_events_t* list, uint32_t index);
};

struct clap_output_events_t
{
    void* ctx;
    // A false result means the event was not queued, so the pusher must handle the drop.
    bool (*try_push) (const clap_output_events_t* list, const clap_event_header_t* event);
};

// Only named so that clap_process_t has its true shape; Brak never reads it.
struct clap_event_transport_t;

//==============================================================================
// Processing

struct clap_audio_buffer_t
{
    // data32 and data64 each point to channel_count channel pointers. Bit i of constant_mask, when
    // set, means channel i holds one constant value across the block.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};

using clap_process_status = int32_t;

// ERROR is 0, so a zeroed status reads as failure.
enum : clap_process_status
{
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// One audio block of frames_count frames, with audio_inputs_count input buffers and
// audio_outputs_count output buffers; events are read through in_events and written through
// out_events during the same call.
struct clap_process_t
{
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

//==============================================================================
// Plug-in

struct clap_plugin_t
{
    // Holds the plug-in's own object, which each call recovers from its plugin argument, since the
    // table itself has no other per-instance storage.
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;

    // Lifecycle order: init, then activate, then start_processing followed by process calls on the
    // audio thread, then stop_processing, deactivate and finally destroy.
    bool (*init) (const clap_plugin_t* plugin);                                                  // [main]
    void (*destroy) (const clap_plugin_t* plugin);                                               // [main]
    // The two frame counts bound the frames_count of every process call until deactivate.
    bool (*activate) (const clap_plugin_t* plugin, double sample_rate,
                      uint32_t min_frames_count, uint32_t max_frames_count);                     // [main]
    void (*deactivate) (const clap_plugin_t* plugin);                                            // [main]
    bool (*start_processing) (const clap_plugin_t* plugin);                                      // [audio]
    void (*stop_processing) (const clap_plugin_t* plugin);                                       // [audio]
    void (*reset) (const clap_plugin_t* plugin);                                                 // [audio]
    clap_process_status (*process) (const clap_plugin_t* plugin, const clap_process_t* process); // [audio]
    const void* (*get_extension) (const clap_plugin_t* plugin, const char* id);                  // [any]
    void (*on_main_thread) (const clap_plugin_t* plugin);                                        // [main]
};

//==============================================================================
// Factory and entry

#define BRAK_CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

// get_plugin_descriptor takes an index from 0 to get_plugin_count - 1; create_plugin takes a
// descriptor's id string and the host that will serve the new instance.
struct clap_plugin_factory_t
{
    uint32_t (*get_plugin_count) (const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const clap_plugin_factory_t* factory, uint32_t index);
    const clap_plugin_t* (*create_plugin) (const clap_plugin_factory_t* factory, const clap_host_t* host,
                                           const char* plugin_id);
};

// Table exported by the module: init receives the module's path before any get_factory call, and
// deinit comes last.
struct clap_plugin_entry_t
{
    clap_version_t clap_version;
    bool (*init) (const char* plugin_path);
    void (*deinit) (void);
    const void* (*get_factory) (const char* factory_id);
};

//==============================================================================
// Streams

struct clap_istream_t
{
    // One read may return fewer bytes than asked, so a reader loops until it gets 0 or -1.
    void* ctx;
    // Returns the number of bytes read: 0 at the end of the stream, -1 on error.
    int64_t (*read) (const clap_istream_t* stream, void* buffer, uint64_t size);
};

struct clap_ostream_t
{
    void* ctx;
    // Returns the number of bytes written, -1 on error.
    int64_t (*write) (const clap_ostream_t* stream, const void* buffer, uint64_t size);
};

//==============================================================================
// Extension: audio ports

#define BRAK_CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
#define BRAK_CLAP_PORT_MONO "mono"
#define BRAK_CLAP_PORT_STEREO "stereo"

// Flag bits for clap_audio_port_info_t.flags, combined with OR; for example, IS_MAIN |
// SUPPORTS_64BITS gives 3.
enum : uint32_t
{
    CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};

struct clap_audio_port_info_t
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // Id of the port whose buffer this one may share in place, or CLAP_INVALID_ID when there is
    // none.
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports_t
{
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);                                         // [main]
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info); // [main]
};

// Flag bits passed to clap_host_audio_ports_t::rescan, combined with OR to report several kinds of
// change in one call.
enum : uint32_t
{
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5,
};

struct clap_host_audio_ports_t
{
    bool (*is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);
    void (*rescan) (const clap_host_t* host, uint32_t flags);
};

//==============================================================================
// Extension: audio ports configurations

#define BRAK_CLAP_EXT_AUDIO_PORTS_CONFIG "clap.audio-ports-config"

// One selectable port layout; its id is the value later passed to select.
struct clap_audio_ports_config_t
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
};

struct clap_plugin_audio_ports_config_t
{
    uint32_t (*count) (const clap_plugin_t* plugin);                                           // [main]
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config); // [main]
    bool (*select) (const clap_plugin_t* plugin, clap_id config_id);                            // [main], deactivated
};

//==============================================================================
// Extension: note ports

#define BRAK_CLAP_EXT_NOTE_PORTS "clap.note-ports"

struct clap_note_port_info_t
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports_t
{
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);                                        // [main]
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info); // [main]
};

//==============================================================================
// Extension: parameters

#define BRAK_CLAP_EXT_PARAMS "clap.params"

// Flag bits for clap_param_info_t.flags. Bits 6 to 9 and 11 to 14 are unused here; for example,
// AUTOMATABLE | MODULATABLE gives 0x420.
enum : uint32_t
{
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};

// cookie is a value the plug-in may attach to the parameter, and default_value is expected to lie
// between min_value and max_value.
struct clap_param_info_t
{
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params_t
{
    uint32_t (*count) (const clap_plugin_t* plugin);                                               // [main]
    bool (*get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* info); // [main]
    bool (*get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);          // [main]
    bool (*value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value,
                           char* out_buffer, uint32_t out_buffer_capacity);                        // [main]
    bool (*text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* text,
                           double* out_value);                                                     // [main]
    // Applies parameter events outside process, and runs on the audio thread while the plug-in is
    // active.
    void (*flush) (const clap_plugin_t* plugin, const clap_input_events_t* in,
                   const clap_output_events_t* out);                                               // [active ? audio : main]
};

// Flag bits for clap_host_params_t::rescan, combined with OR.
enum : uint32_t
{
    CLAP_PARAM_RESCAN_VALUES = 1u << 0,
    CLAP_PARAM_RESCAN_TEXT = 1u << 1,
    CLAP_PARAM_RESCAN_INFO = 1u << 2,
    CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

// Flag bits for clap_host_params_t::clear, combined with OR.
enum : uint32_t
{
    CLAP_PARAM_CLEAR_ALL = 1u << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2,
};

struct clap_host_params_t
{
    void (*rescan) (const clap_host_t* host, uint32_t flags);                  // [main]
    void (*clear) (const clap_host_t* host, clap_id param_id, uint32_t flags); // [main]
    void (*request_flush) (const clap_host_t* host);                           // [any]
};

//==============================================================================
// Extension: state

#define BRAK_CLAP_EXT_STATE "clap.state"

struct clap_plugin_state_t
{
    bool (*save) (const clap_plugin_t* plugin, const clap_ostream_t* stream); // [main]
    bool (*load) (const clap_plugin_t* plugin, const clap_istream_t* stream); // [main]
};

struct clap_host_state_t
{
    void (*mark_dirty) (const clap_host_t* host); // [main]
};

//==============================================================================
// Extensions: latency and tail

#define BRAK_CLAP_EXT_LATENCY "clap.latency"

struct clap_plugin_latency_t
{
    uint32_t (*get) (const clap_plugin_t* plugin); // [main]
};

struct clap_host_latency_t
{
    void (*changed) (const clap_host_t* host); // [main]
};

#define BRAK_CLAP_EXT_TAIL "clap.tail"

struct clap_plugin_tail_t
{
    uint32_t (*get) (const clap_plugin_t* plugin); // [main, audio]
};

struct clap_host_tail_t
{
    void (*changed) (const clap_host_t* host); // [audio]
};

//==============================================================================
// Extension: GUI

#define BRAK_CLAP_EXT_GUI "clap.gui"
#define BRAK_CLAP_WINDOW_API_X11 "x11"

// The api string selects which union member holds the handle; for BRAK_CLAP_WINDOW_API_X11 the
// handle is the x11 member, an X window id stored as unsigned long.
struct clap_window_t
{
    const char* api;
    union
    {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// aspect_ratio_width and aspect_ratio_height apply only when preserve_aspect_ratio is set.
struct clap_gui_resize_hints_t
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

struct clap_plugin_gui_t
{
    bool (*is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy) (const clap_plugin_t* plugin);
    bool (*set_scale) (const clap_plugin_t* plugin, double scale);
    bool (*get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin_t* plugin);
    bool (*get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (*adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (*set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (*show) (const clap_plugin_t* plugin);
    bool (*hide) (const clap_plugin_t* plugin);
}; // every call [main]

struct clap_host_gui_t
{
    void (*resize_hints_changed) (const clap_host_t* host);                         // [any]
    bool (*request_resize) (const clap_host_t* host, uint32_t width, uint32_t height); // [any]
    bool (*request_show) (const clap_host_t* host);                                 // [any]
    bool (*request_hide) (const clap_host_t* host);                                 // [any]
    void (*closed) (const clap_host_t* host, bool was_destroyed);                   // [any]
};

//==============================================================================
// Extensions: timers, file descriptors, thread identification

#define BRAK_CLAP_EXT_TIMER_SUPPORT "clap.timer-support"

struct clap_plugin_timer_support_t
{
    void (*on_timer) (const clap_plugin_t* plugin, clap_id timer_id); // [main]
};

struct clap_host_timer_support_t
{
    // On success, register_timer writes a new id through timer_id; the plug-in's on_timer is later
    // called with that same id until unregister_timer removes it.
    bool (*register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id); // [main]
    bool (*unregister_timer) (const clap_host_t* host, clap_id timer_id);                   // [main]
};

#define BRAK_CLAP_EXT_POSIX_FD_SUPPORT "clap.posix-fd-support"

using clap_posix_fd_flags_t = uint32_t;

// Flag bits for the fd calls, combined with OR; READ | WRITE gives 3.
enum : clap_posix_fd_flags_t
{
    CLAP_POSIX_FD_READ = 1u << 0,
    CLAP_POSIX_FD_WRITE = 1u << 1,
    CLAP_POSIX_FD_ERROR = 1u << 2,
};

struct clap_plugin_posix_fd_support_t
{
    void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags); // [main]
};

struct clap_host_posix_fd_support_t
{
    // modify_fd replaces the flags of a descriptor already registered, and unregister_fd stops its
    // on_fd calls.
    bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags); // [main]
    bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);   // [main]
    bool (*unregister_fd) (const clap_host_t* host, int fd);                            // [main]
};

#define BRAK_CLAP_EXT_THREAD_CHECK "clap.thread-check"

struct clap_host_thread_check_t
{
    // Either check can be called from any thread to confirm that a call arrived on the thread its
    // tag requires.
    bool (*is_main_thread) (const clap_host_t* host);  // [any]
    bool (*is_audio_thread) (const clap_host_t* host); // [any]
};

} // extern "C"
