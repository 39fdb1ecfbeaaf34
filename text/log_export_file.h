#pragma once

#include <cstdio>
#include <string>

// Writes a log export to the file the player named, so that neither a
// failure nor a kill part-way through leaves a partial log or a stray file:
// the text goes to an unnamed file in the target's folder, which is named
// and renamed over the target only once it is whole. Where the folder allows
// no unnamed file, a named temporary beside the target is used; where the
// player may write the file but not its folder, the file is written in
// place. A link is followed only when it is the player's own.
class log_export_file {
public:
    log_export_file() = default;
    log_export_file(const log_export_file&) = delete;
    log_export_file& operator=(const log_export_file&) = delete;
    ~log_export_file();

    // The stream to write the export to, or null with reason() set.
    FILE* open(const char* path);
    // Checks the writes, flushes to disk and puts the file in place; 1 on
    // success. On failure the old file stays whole (unless it was being
    // written in place).
    int commit();

    const std::string& reason() const { return reason_; }

    // Links followed one after another before a name counts as a loop.
    static constexpr int max_links = 40;

private:
    // How the file is being written, and once done, placed.
    enum class kind { none, unnamed, named, in_place, placed };
    void fail(const std::string& why);
    void fail_errno(int error);
    void drop();

    FILE* file_ = nullptr;
    int folder_ = -1;
    kind kind_ = kind::none;
    std::string name_;
    std::string temp_name_;
    bool exists_ = false;
    std::string reason_;
};
