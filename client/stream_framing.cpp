#include "client/stream_framing.h"

#include <cstring>
#include <ctime>

#include "foundation/buffer.h"
#include "foundation/byte_scan.h"
#include "foundation/debug_log.h"

namespace {

constexpr unsigned char bell = 7;
constexpr unsigned char carriage_return = 13;
constexpr unsigned char telnet_iac = 255;
constexpr unsigned char telnet_will = 251;
constexpr unsigned char telnet_do = 253;
constexpr unsigned char telnet_dont = 254;
constexpr unsigned char telnet_option_echo = 1;

}  // namespace

vask_stream_framing::clock::time_point vask_stream_framing::tick_clock_now() {
#ifdef CLOCK_MONOTONIC_COARSE
    // The steady clock counts from the same origin as the monotonic one.
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return clock::time_point(std::chrono::duration_cast<clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                                             std::chrono::nanoseconds(now.tv_nsec)));
#endif
    return clock::time_point::min();
}

void vask_stream_framing::stray_semicolon_warning(const char* data, int n) const {
    vask_client_debug_log_function("Warning in vask_mw::process_socket_data(), semicolon found?\n");
    Buffer block;
    debug_log_excerpt(block, data, n);
    vask_client_debug_log_function("Current string data ->%s<-\n", block.text());
}

int vask_stream_framing::process_socket_data(const char* data, int n, clock::time_point stop_after) {
    sink.clear_all_displays_changed_flag();
    int read = n;
    // After each dispatch: a tag is what may cost time. Reading the clock
    // costs about as much as a status tag that changes nothing, so the exact
    // clock is read after the first tag of the block and then after every
    // sixteenth; the tick clock, which is never ahead of it, after each.
    int tags = 0;
    auto out_of_time = [&](int i) {
        if (stop_after == no_stop) return false;
        if (tick_clock_now() < stop_after && (tags++ % exact_clock_every != 0 || clock::now() < stop_after))
            return false;
        read = i + 1;
        return true;
    };
    // One warning with the block's start per block; the rest are counted.
    int stray_semicolons = 0;

    char run[text_run_size];
    int run_length = 0;
    auto flush = [&] {
        if (run_length > 0) {
            sink.display_socket_data(run, run_length);
            run_length = 0;
        }
    };

    for (int i = 0; i < n; i++) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        switch (parser_state) {
        case state_text:
            if (b == ';') {
                flush();
                parser_state = state_after_semicolon;
            } else if (b == bell) {
                sink.ring_bell();
            } else if (b == telnet_iac) {
                flush();
                parser_state = state_after_iac;
            } else {
                // Ordinary bytes go into the run a stretch at a time, up to
                // where it is handed on.
                int room = text_run_size - run_length;
                int end = n - i < room ? n : i + room;
                int j = i + 1 + scan_for_any_of(data + i + 1, end - i - 1, ';', static_cast<char>(bell),
                                                static_cast<char>(telnet_iac));
                // A stretch that is a whole run by itself (it ends where the
                // run is handed on, and a bell would not) goes on as it lies.
                if (run_length == 0 && (j == end || data[j] == ';' || static_cast<unsigned char>(data[j]) == telnet_iac)) {
                    sink.display_socket_data(data + i, j - i);
                } else {
                    memcpy(run + run_length, data + i, static_cast<size_t>(j - i));
                    run_length += j - i;
                    if (run_length >= text_run_size) flush();
                }
                i = j - 1;
            }
            break;

        case state_after_semicolon:
            if (b == ';') {
                run[run_length++] = ';';
                parser_state = state_text;
            } else if (b == 's' || b == 't') {
                if (vask_client_debug_log_level >= 2 && start_tag_name[0])
                    vask_client_debug_log_function(
                        "Warning in vask_mw::process_socket_data(), double start tags?  Previous was '%s'.\n",
                        start_tag_name);
                tag_index = 0;
                start_tag_name[0] = 0;
                end_tag_name[0] = 0;
                parser_state = b == 's' ? state_start_tag_name : state_bare_tag_name;
            } else if (b == 'e') {
                if (vask_client_debug_log_level >= 2) {
                    if (end_tag_name[0])
                        vask_client_debug_log_function(
                            "Warning in vask_mw::process_socket_data(), double end tags?  Previous was '%s'.\n",
                            end_tag_name);
                    if (!start_tag_name[0])
                        vask_client_debug_log_function(
                            "Warning in vask_mw::process_socket_data(), end tag '%s' without start tag.\n",
                            end_tag_name);
                }
                tag_index = 0;
                end_tag_name[0] = 0;
                parser_state = state_end_tag_name;
            } else {
                parser_state = state_text;
                if (vask_client_debug_log_level >= 2 && stray_semicolons++ == 0) stray_semicolon_warning(data, n);
                // The run is empty here: the semicolon flushed it.
                run[run_length++] = ';';
                run[run_length++] = static_cast<char>(b);
            }
            break;

        case state_start_tag_name:
        case state_bare_tag_name:
            if (b == ';') {
                start_tag_name[tag_index] = 0;
                tag_index = 0;
                if (parser_state == state_start_tag_name) {
                    parser_state = state_tag_data;
                } else {
                    sink.process_tagged_data(start_tag_name, "", 0);
                    start_tag_name[0] = 0;
                    parser_state = state_text;
                    if (out_of_time(i)) i = n;
                }
            } else {
                // The name's bytes in one go, up to its semicolon or the byte
                // that makes it too long.
                int j = i;
                while (j < n && data[j] != ';' && tag_index < tag_name_limit) start_tag_name[tag_index++] = data[j++];
                start_tag_name[tag_index] = 0;
                i = j - 1;
                if (tag_index >= tag_name_limit) {
                    if (vask_client_debug_log_level >= 2)
                        vask_client_debug_log_function(
                            parser_state == state_start_tag_name
                                ? "Warning in vask_mw::process_socket_data(), zqs tag '%s' too long?\n"
                                : "Warning in vask_mw::process_socket_data(), zqt tag '%s' too long?\n",
                            start_tag_name);
                    start_tag_name[0] = 0;
                    tag_index = 0;
                    parser_state = state_text;
                }
            }
            break;

        case state_tag_data:
            if (b == carriage_return) break;
            if (b == ';') {
                tag_data[tag_index] = 0;
                sink.process_tagged_data(start_tag_name, tag_data, tag_index);
                // The index and the start name wait for the end marker.
                parser_state = state_after_semicolon;
                if (out_of_time(i)) i = n;
            } else {
                // Data bytes go in a stretch at a time (a map is a thousand
                // of them), up to the next semicolon or carriage return or
                // the byte that fills the data.
                const int room = tag_data_limit - tag_index;
                const int end = n - i < room ? n : i + room;
                const int j = i + 1 + scan_for_any_of(data + i + 1, end - i - 1, ';', static_cast<char>(carriage_return),
                                                      static_cast<char>(carriage_return));
                memcpy(tag_data + tag_index, data + i, static_cast<size_t>(j - i));
                tag_index += j - i;
                i = j - 1;
                if (tag_index >= tag_data_limit) {
                    if (vask_client_debug_log_level >= 2)
                        vask_client_debug_log_function(
                            "Warning in vask_mw::process_socket_data(), tagged data was too long, discarding.\n");
                    // The start name stays, so the later end marker closes it quietly.
                    tag_data[0] = 0;
                    end_tag_name[0] = 0;
                    tag_index = 0;
                    parser_state = state_text;
                }
            }
            break;

        case state_end_tag_name:
            if (b == ';') {
                end_tag_name[tag_index] = 0;
                parser_state = state_text;
                if (vask_client_debug_log_level >= 2 && strcmp(end_tag_name, start_tag_name) != 0)
                    vask_client_debug_log_function(
                        "Warning vask_mw::process_socket_data(), zqe tag '%s' does not match zqs tag '%s'.\n",
                        end_tag_name, start_tag_name);
                tag_index = 0;
                start_tag_name[0] = 0;
                end_tag_name[0] = 0;
            } else {
                int j = i;
                while (j < n && data[j] != ';' && tag_index < tag_name_limit) end_tag_name[tag_index++] = data[j++];
                end_tag_name[tag_index] = 0;
                i = j - 1;
                if (tag_index >= tag_name_limit) {
                    if (vask_client_debug_log_level >= 2)
                        vask_client_debug_log_function(
                            "Warning in vask_mw::process_socket_data(), zqe tag '%s' too long?\n", end_tag_name);
                    end_tag_name[0] = 0;
                    tag_index = 0;
                    parser_state = state_text;
                }
            }
            break;

        case state_after_iac:
            telnet_command = b;
            parser_state = b >= telnet_will && b <= telnet_dont ? state_telnet_option : state_text;
            break;

        case state_telnet_option:
            if (b == telnet_option_echo) {
                flush();
                if (telnet_command == telnet_do) {
                    sink.enable_local_echo();
                } else if (telnet_command == telnet_dont) {
                    sink.display_socket_data("\n", 1);
                    sink.disable_local_echo();
                }
            }
            parser_state = state_text;
            break;
        }
    }

    flush();
    if (stray_semicolons > 1)
        vask_client_debug_log_function("Warning in vask_mw::process_socket_data(), %d more semicolons in this block.\n",
                                       stray_semicolons - 1);
    sink.update_all_displays_changed_flag();
    return read;
}
