#pragma once

// Everything the main 20 ms tick animates: a process-wide singly linked list,
// walked by animation_update. A member leaves the list when its callback
// returns 0, when it is stopped, and at the latest when it is destroyed; a
// callback may stop or destroy any member, itself included.
class vask_animated {
public:
    vask_animated() = default;
    vask_animated(const vask_animated&) = delete;
    vask_animated& operator=(const vask_animated&) = delete;
    virtual ~vask_animated();

    // 0 takes the member out of the list.
    virtual int animation_callback(int elapsed_ms) = 0;

    void start_animation();
    void stop_animation();
    bool is_animating() const;

    static void animation_update(int elapsed_ms);

    static vask_animated* animation_list;
    vask_animated* animation_link = nullptr;
};

// The flash of a panel shown to new players: 16 phases of 200 ms, starting on
// an even (black) phase; odd phases draw a white frame, even ones black.
struct vask_flash {
    int shown_phase = 0;
    int phases_left = 0;
    int elapsed = 0;
    int interval = 200;

    // Both return 1 when the panel must repaint.
    int start();
    int step(int ms);

    bool active() const { return phases_left > 0; }
    bool white() const { return (phases_left & 1) != 0; }
};
