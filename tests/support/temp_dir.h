#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A fresh directory named brindle-<tag>-XXXXXX under TMPDIR (or /tmp);
// empty when none could be made.
inline std::string make_temp_dir(const std::string& tag) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brindle-" + tag + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? made : std::string();
}

// Removes dir with its contents; refuses short paths such as "/" or "/tmp".
// Tests leave directories that their owner may not write or enter: they are
// opened up first, so that this works without root too.
inline void remove_tree(const std::string& dir) {
    if (dir.size() < 8) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir, ec);
}

// A fresh directory, removed with its contents however the test ends.
class temp_dir {
public:
    temp_dir() : path_(make_temp_dir("test")) {}
    explicit temp_dir(const std::string& tag) : path_(make_temp_dir(tag)) {}
    ~temp_dir() { remove_tree(path_); }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
