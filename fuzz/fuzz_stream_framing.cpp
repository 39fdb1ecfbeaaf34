// The server stream's framing on arbitrary bytes in arbitrary splits. The
// first byte seeds the split sizes; the rest is the stream, fed once whole
// and once in pieces. Both readings must hand the same text, tags, bells and
// echo changes to the sink, and every tag must respect the size limits.
#include <cstdint>
#include <cstring>
#include <string>

#include "client/stream_framing.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

namespace {

class transcript_sink : public vask_stream_sink {
public:
    std::string events;
    int blocks_open = 0;
    int bells = 0;

    void display_socket_data(const char* data, int len) override {
        if (len <= 0 || len > vask_stream_framing::text_run_size || blocks_open != 1) __builtin_trap();
        events.append(data, static_cast<size_t>(len));
    }
    void process_tagged_data(const char* name, const char* data, int len) override {
        size_t name_length = strlen(name);
        if (name_length >= vask_stream_framing::tag_name_limit) __builtin_trap();
        if (len < 0 || len >= vask_stream_framing::tag_data_limit || data[len] != 0) __builtin_trap();
        events += "\x01T";
        events.append(name, name_length);
        events += '\x02';
        events.append(data, static_cast<size_t>(len));
        events += '\x03';
    }
    // The bell rings as its byte is read, before the text before it in the
    // same block is handed on; only the count is the same in every split.
    void ring_bell() override { bells++; }
    void enable_local_echo() override { events += "\x01" "E"; }
    void disable_local_echo() override { events += "\x01" "D"; }
    void clear_all_displays_changed_flag() override { blocks_open++; }
    void update_all_displays_changed_flag() override { blocks_open--; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t seed = data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    int length = static_cast<int>(size - 1);

    transcript_sink whole;
    vask_stream_framing whole_framing(whole);
    whole_framing.process_socket_data(stream, length);

    transcript_sink split;
    vask_stream_framing split_framing(split);
    for (int at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        int piece = 1 + static_cast<int>((seed >> 16) % 17);
        if (piece > length - at) piece = length - at;
        split_framing.process_socket_data(stream + at, piece);
        at += piece;
    }
    if (whole.blocks_open != 0 || split.blocks_open != 0 || whole.events != split.events ||
        whole.bells != split.bells) __builtin_trap();
    fuzz_log_trim();
    return 0;
}
