/*
 * Checks the text that resize_debug_function prints to standard output as start and end calls nest
 * and unnest, for windows with set sizes and for the form that takes a width and height directly.
 * Output is caught by pointing the standard output descriptor at a temporary file while a lambda
 * runs.
 */
#include "draw/resize_debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "draw/transparent_window.h"
#include "support/temp_dir.h"

namespace {

// The overrides do nothing, so the window can be built without a parent and only its size matters.
struct group : vask_transparent_window {
    group() : vask_transparent_window(nullptr) {}
    void show_handler(int) override {}
    void resize() override {}
    void change_theme() override {}
};

// Runs body with standard output sent to a file and returns what it printed.
template <class Body>
std::string printed(Body body) {
    temp_dir dir;
    std::string path = dir.file("out.txt");
    // Flushing before the swap keeps earlier buffered output out of the file, and flushing after
    // the body makes sure the captured text reaches the file before the old descriptor comes back.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    body();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return read_file(path);
}

TEST(resize_debug, NestsByThreeAndReportsNegativeDepth) {
    group outer, inner;
    outer.SetSize(0, 0, 640, 480);
    inner.SetSize(0, 0, 17, 9);
    std::string out = printed([&] {
        resize_debug_function("outer", 0, &outer);
        resize_debug_function("inner", 0, &inner);
        resize_debug_function("inner", 1, &inner);
        resize_debug_function("outer", 1, &outer);
        resize_debug_function("stray", 1, 1, 2);
        resize_debug_function("stray", 0, static_cast<const vask_transparent_window*>(nullptr));
    });
    // Each start indents the lines after it by three spaces, and each end removes that indent
    // before printing. The unmatched stray end takes the depth to -3, whose error line falls
    // between the two stray lines. The null window prints as 0, 0.
    EXPECT_EQ(
        "outer - start  640,  480\n"
        "   inner - start   17,    9\n"
        "   inner - end     17,    9\n"
        "outer - end    640,  480\n"
        "stray - end      1,    2\n"
        "Error in resize_debug_function(), negative depth -3?\n"
        "stray - start    0,    0\n",
        out);
}

}  // namespace
