#include "sound/pack_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/own_files.h"
#include "foundation/settings_files.h"

int vask_pack_open_own_file(const char* base, const char* rel, vask_pack_open* how, const char** why) {
    *how = vask_pack_open::missing;
    if (why) *why = nullptr;
    if (!base || !rel || !*rel) return -1;
    int base_fd = open_own_folder(base);
    if (base_fd < 0) return -1;
    own_walk walk;
    const char* part = nullptr;
    int dir = open_own_parent(base_fd, rel, false, &part, &walk);
    close(base_fd);
    if (dir < 0) {
        if (walk.check.outcome != own_open::missing) *how = vask_pack_open::refused;
        if (why)
            *why = walk.check.why && !walk.check.error ? walk.check.why : "a folder on its way cannot be opened";
        return -1;
    }
    own_check check;
    int fd = open_own_item(dir, part, O_RDONLY, 0, own_kind::file, &check);
    close(dir);
    if (fd < 0) {
        if (check.outcome != own_open::missing) *how = vask_pack_open::refused;
        if (why) *why = check.outcome != own_open::missing ? check.why : nullptr;
        return -1;
    }
    // Reading blocks as usual from here.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *how = vask_pack_open::opened;
    return fd;
}

bool vask_pack_keep_own_folder(const char* path, bool make) {
    std::string why;
    settings_item item = check_settings_folder(path, &why);
    if (item == settings_item::usable) {
        // The player's own folder that others may write to is made private,
        // as the settings folder is: others could plant lists and sounds.
        int fd = open_own_folder(path);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && !own_item_refusal(st, own_kind::folder) &&
            (st.st_mode & (S_IWGRP | S_IWOTH)))
            fchmod(fd, st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH));
        if (fd >= 0) close(fd);
        return true;
    }
    if (item == settings_item::read_failed) {
        // Nothing says the folder is wrong: it stays, to be used once it can
        // be examined.
        tell_settings_folder_unexamined(path, "sound pack folder", why);
        return false;
    }
    if (item != settings_item::missing && !set_aside_and_tell(path, "sound pack folder", item, why)) return false;
    if (!make) return true;
    own_place place;
    if (!place.locate(path) || (mkdirat(place.folder(), place.name(), 0700) != 0 && errno != EEXIST)) return false;
    // Whatever stands there now, made by this run or in the moment since.
    return check_settings_folder(path, nullptr) == settings_item::usable;
}

void vask_pack_keep_own_list(const char* path) {
    FILE* f = nullptr;
    std::string why;
    settings_item item = open_settings_file(path, &f, &why);
    if (f) fclose(f);
    if (item == settings_item::not_yours || item == settings_item::damaged)
        set_aside_and_tell(path, "sound pack list", item, why);
}
