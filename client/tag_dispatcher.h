#pragma once

class vask_mw_core;

// Hands every tag of the server's stream to its consumer and routes plain
// server text to the main view, a popup window or the channel window.
class vask_tag_dispatcher {
public:
    explicit vask_tag_dispatcher(vask_mw_core& mw) : mw(mw) {}
    vask_tag_dispatcher(const vask_tag_dispatcher&) = delete;
    vask_tag_dispatcher& operator=(const vask_tag_dispatcher&) = delete;

    // data may be null (the test commands without an argument): read as empty.
    void process_tagged_data(const char* name, const char* data, int length);
    void display_socket_data(const char* text, int n);

    void display_hp(const char* data);
    void display_enemy_hp(const char* data);
    void display_xp_percentages(const char* data);
    void display_group(const char* data);
    void zq_divert(const char* name);
    void zq_undivert();
    void zq_append(const char* name);
    void zq_unappend();
    void channel_divert(const char* name);
    void channel_undivert();

private:
    void login(const char* data);
    void dirs(const char* data);
    void event(const char* data);
    void popup_route(const char* name, int divert);
    void nothing_handles(const char* name);

    vask_mw_core& mw;
};
