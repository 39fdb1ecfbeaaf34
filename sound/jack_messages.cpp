#include "sound/jack_messages.h"

#include <dlfcn.h>

#include "foundation/debug_log.h"

namespace {

using jack_message_function = void (*)(const char*);
using jack_set_function = void (*)(jack_message_function);

void jack_message_to_debug_log(const char* message) {
    if (vask_client_debug_log_level >= 3) vask_client_debug_log_function("JACK: %s\n", message ? message : "");
}

// A symbol of the libjack that this process has loaded: in the global scope
// when PortAudio links it, else through a handle that loads nothing new.
void* loaded_jack_symbol(const char* name) {
    if (void* symbol = dlsym(RTLD_DEFAULT, name)) return symbol;
    void* library = dlopen("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return nullptr;
    void* symbol = dlsym(library, name);
    // The library stays loaded: the handle only counted one more user.
    dlclose(library);
    return symbol;
}

}  // namespace

void route_jack_messages_to_debug_log() {
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (auto set = reinterpret_cast<jack_set_function>(loaded_jack_symbol(name))) set(jack_message_to_debug_log);
    }
}
