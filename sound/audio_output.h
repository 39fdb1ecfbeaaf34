#pragma once

#include <portaudio.h>

// Opens and starts the default output device: stereo, 16-bit, 44100 Hz,
// 1024 frames per buffer. 1 on success.
int start_audio();

// Switches output off, releases the stream and destroys every source.
void stop_audio();

// Stops and closes the stream; nothing without one.
void release_audio();

// The stream callback: mixes one buffer of interleaved frames.
int patestCallback(const void* input, void* output, unsigned long frame_count,
                   const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags status_flags,
                   void* user_data);
