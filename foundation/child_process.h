#pragma once

// Opens an http, https or ftp address with the desktop's URL opener; an
// address without one of these schemes (a bare domain, "www.") gets
// "http://" in front. Returns 1 when the opener was started, 0 after a
// report. Does not wait for the opener.
int vask_http_fork(const char* url);

// Makes path executable for its owner only and starts it with argv as a
// child process in a session of its own. Returns 1 in the parent when the
// child was created, 0 after a report; the child is not waited for.
int vask_fork_exec(const char* path, char** argv);

// Makes path executable for its owner only and runs it in place of this
// program; returns only on failure.
void vask_boot_exec(const char* path, char** argv);

// 1 when path cannot be opened or holds 99 bytes or fewer, else 0.
int vask_is_boot_file_bad(const char* path);
