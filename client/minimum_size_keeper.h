#pragma once

class wxTopLevelWindow;

// Without a window manager nothing holds a top-level window to the least
// size that its hints ask for: another program can make it a pixel small,
// and the toolkit then lays its menu bar out in less room than it needs and
// complains on standard error. From keep_minimum_size until
// stop_keeping_minimum_size, a window shrunk below its least size that way
// is grown back to it, as a manager would have held it, before the toolkit
// lays it out. Under a window manager they do nothing: the manager holds
// the size. Only on X displays.
void keep_minimum_size(wxTopLevelWindow* window);
void stop_keeping_minimum_size(wxTopLevelWindow* window);
