#pragma once

// Ends the program once its files are saved and closed, without running
// static destructors or atexit handlers: threads it started and never joins
// (the sound-pack updater inside a request or its wait, the sound decoder, a
// URL opener's reaper) may still be running, and would find the objects they
// use destroyed under them. The debug log is closed with its last words and
// the standard streams flushed first; handlers registered with at_quick_exit
// run.
[[noreturn]] void end_program(int status);
