#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Changes into a directory for the life of the object.
class working_directory {
public:
    explicit working_directory(const std::string& path) {
        old_ = getcwd(nullptr, 0);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~working_directory() {
        EXPECT_EQ(chdir(old_), 0);
        free(old_);
    }
    working_directory(const working_directory&) = delete;
    working_directory& operator=(const working_directory&) = delete;

private:
    char* old_;
};

// Sets HOME (unsets it for null) for the life of the object.
class environment_home {
public:
    explicit environment_home(const char* home) {
        const char* old = getenv("HOME");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (home)
            setenv("HOME", home, 1);
        else
            unsetenv("HOME");
    }
    ~environment_home() {
        if (had_)
            setenv("HOME", old_.c_str(), 1);
        else
            unsetenv("HOME");
    }
    environment_home(const environment_home&) = delete;
    environment_home& operator=(const environment_home&) = delete;

private:
    bool had_;
    std::string old_;
};
