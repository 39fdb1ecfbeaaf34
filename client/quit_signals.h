#pragma once

// A desktop's log-out (SIGTERM), a closed terminal (SIGHUP) and Control+C in
// it (SIGINT) ask for the same orderly quit as "//quit", so that the
// session's settings and popup places are saved. The handler records the
// signal; the main tick takes it. Signals that come together are one quit: a
// terminal's close sends two SIGHUPs a millisecond apart, a session's stop
// SIGTERM and at once SIGHUP. Only a signal that finds the first one still
// waiting, untaken, for more than a second means that the GUI thread is held
// (a connect to a server that never answers, a name lookup): the program
// then ends at once, by that signal's default action, as a program without a
// handler would.

// How long a quit signal waits untaken before a second one ends the program.
constexpr long long quit_signal_held_ns = 1000000000LL;

// Installs the handler for the three signals. A signal that the program was
// started with ignored (nohup) stays ignored. False when sigaction failed.
bool install_quit_signal_handlers();

// The quit signal that arrived since the last call, or 0; clears it.
int take_quit_signal();
