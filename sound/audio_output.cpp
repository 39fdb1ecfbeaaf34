/*
 * Opens a PortAudio stream on the default output device and feeds it from the mixer. start_audio
 * refuses to run while either atomic flag is set, then empties the queues and sets enabled before
 * opening the stream. global_audio_starting then stays set until the callback has filled a buffer.
 * stop_audio clears both flags first, then closes the stream, destroys every source and drops
 * plays still waiting to start. A failed start undoes the library initialisation and both flags.
 */
#include "sound/audio_output.h"

#include "foundation/debug_log.h"
#include "sound/alsa_messages.h"
#include "sound/audio_mixer.h"
#include "sound/jack_messages.h"
#include "sound/sound_cache.h"

namespace {

constexpr double sample_rate = 44100.0;
constexpr unsigned long frames_per_buffer = 1024;

PaStream* audio_stream = nullptr;

void log_pa_error(const char* where, const char* what, PaError e) {
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in %s(), '%s' - err code %d '%s'.\n", where, what, e,
                                       Pa_GetErrorText(e));
}

// Returns 1 with audio_stream open and running. On 0 the caller terminates the library, which is
// why the early returns here do not.
int start_audio_internal() {
    // These are installed before initialisation, because the device probing inside Pa_Initialize
    // produces the messages.
    route_alsa_messages_to_debug_log();
    route_jack_messages_to_debug_log();
    PaError e = Pa_Initialize();
    if (e != paNoError) {
        log_pa_error("start_audio_internal", "unable to initialize", e);
        return 0;
    }
    PaStreamParameters output;
    output.device = Pa_GetDefaultOutputDevice();
    if (output.device == paNoDevice) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in %s() - %s.\n", "start_audio_internal", "no device available");
        return 0;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(output.device);
    if (!info) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in %s() - %s.\n", "start_audio_internal", "bad device index");
        return 0;
    }
    output.channelCount = 2;
    output.sampleFormat = paInt16;
    output.suggestedLatency = info->defaultLowOutputLatency;
    output.hostApiSpecificStreamInfo = nullptr;
    if (vask_client_debug_log_level >= 2) {
        vask_client_debug_log_function("Requested output latency = %.4f seconds.\n", output.suggestedLatency);
        vask_client_debug_log_function("%d frames per buffer.\n.", static_cast<int>(frames_per_buffer));
    }
    // paClipOff and paDitherOff leave the samples as mixed, since the mixer already limits them.
    // No user data is passed because the callback reads only the mixer's statics.
    e = Pa_OpenStream(&audio_stream, nullptr, &output, sample_rate, frames_per_buffer, paClipOff | paDitherOff,
                      patestCallback, nullptr);
    if (e != paNoError) {
        log_pa_error("start_audio_internal", "unable to open stream", e);
        return 0;
    }
    e = Pa_StartStream(audio_stream);
    if (e != paNoError) {
        log_pa_error("start_audio_internal", "unable to start stream", e);
        // After an earlier start and stop the library counts two
        // initialisations, and terminating once would not close the stream.
        Pa_CloseStream(audio_stream);
        return 0;
    }
    return 1;
}

}  // namespace

int start_audio() {
    if (vask_audio_object::global_audio_starting) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in start_audio(), startup already in progress.\n");
        return 0;
    }
    if (vask_audio_object::global_audio_enabled) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in start_audio(), audio already enabled.\n");
        return 0;
    }
    // Output is still off here, so this destroys any sources left over from before.
    vask_audio_object::clear_queues();
    // This is set before the stream starts, so the first callback returns paContinue instead of
    // completing at once.
    vask_audio_object::global_audio_enabled = 1;
    if (start_audio_internal()) {
        // Set only once the stream runs; the callback clears it after each buffer it fills.
        vask_audio_object::global_audio_starting = 1;
        return 1;
    }
    Pa_Terminate();
    audio_stream = nullptr;
    vask_audio_object::global_audio_starting = 0;
    vask_audio_object::global_audio_enabled = 0;
    return 0;
}

void stop_audio() {
    if (!vask_audio_object::global_audio_enabled) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in stop_audio(), audio not enabled.\n");
        return;
    }
    // Cleared first, so a callback running meanwhile asks to complete.
    vask_audio_object::global_audio_enabled = 0;
    vask_audio_object::global_audio_starting = 0;
    release_audio();
    // Output is now off, so this empties both the play list and the delete list.
    vask_audio_object::clear_queues();
    // A sound still being decoded must not start once output is back on.
    vask_soundpack::drop_waiting_plays();
}

void release_audio() {
    if (!audio_stream) return;
    // A failed stop still closes the stream, so the handle never outlives it.
    bool failed = false;
    // Stopping lets pending buffers finish, so the callback is no longer running once this
    // returns.
    PaError e = Pa_StopStream(audio_stream);
    if (e != paNoError) {
        log_pa_error("release_audio", "unable to stop stream", e);
        failed = true;
    }
    e = Pa_CloseStream(audio_stream);
    if (e != paNoError) {
        log_pa_error("release_audio", "unable to close stream", e);
        failed = true;
    }
    audio_stream = nullptr;
    if (failed) Pa_Terminate();
}

// Fills frame_count interleaved frames, left at even indices and right at odd, with one mixer call
// per frame. Example: 1024 frames take 1024 calls and write 2048 shorts. Returning paComplete once
// global_audio_enabled is cleared lets the stream finish on its own.
int patestCallback(const void*, void* output, unsigned long frame_count, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void*) {
    short* out = static_cast<short*>(output);
    for (unsigned long i = 0; i < frame_count; i++) {
        vask_audio_object::fetch_channel_data(&out[2 * i], &out[2 * i + 1]);
    }
    vask_audio_object::global_audio_starting = 0;
    return vask_audio_object::global_audio_enabled ? paContinue : paComplete;
}
