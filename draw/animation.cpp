/*
 * Keeps animated members on one intrusive list and walks it each tick. Every running walk pushes a
 * walk_cursor onto active_walks. stop_animation advances any cursor whose next member is leaving,
 * and the destructor clears any cursor's current member. This lets walks, nested ones included,
 * survive callbacks that stop or destroy members.
 */
#include "draw/animation.h"

vask_animated* vask_animated::animation_list = nullptr;

namespace {

// Each running walk keeps its next member here, so that stopping that member
// from inside a callback moves the walk on instead of leaving it dangling,
// and the member being called, which is forgotten when it is destroyed.
struct walk_cursor {
    vask_animated* next;
    vask_animated* current;
    walk_cursor* outer;
};
walk_cursor* active_walks = nullptr;

}  // namespace

vask_animated::~vask_animated() {
    stop_animation();
    for (walk_cursor* w = active_walks; w; w = w->outer)
        if (w->current == this) w->current = nullptr;
}

bool vask_animated::is_animating() const {
    for (vask_animated* p = animation_list; p; p = p->animation_link)
        if (p == this) return true;
    return false;
}

void vask_animated::start_animation() {
    // The membership test stops a member from being linked twice, which would form a cycle.
    if (is_animating()) return;
    animation_link = animation_list;
    animation_list = this;
}

void vask_animated::stop_animation() {
    for (vask_animated** p = &animation_list; *p; p = &(*p)->animation_link) {
        if (*p != this) continue;
        for (walk_cursor* w = active_walks; w; w = w->outer)
            if (w->next == this) w->next = animation_link;
        *p = animation_link;
        break;
    }
    animation_link = nullptr;
}

void vask_animated::animation_update(int elapsed_ms) {
    // A member started during the walk goes in at the head, which is already passed, so it is
    // first called on the next tick.
    walk_cursor cursor = {animation_list, nullptr, active_walks};
    active_walks = &cursor;
    while (vask_animated* p = cursor.next) {
        cursor.next = p->animation_link;
        cursor.current = p;
        int keep = p->animation_callback(elapsed_ms);
        // current is null when the callback destroyed p, so a destroyed member is never touched
        // here.
        if (keep == 0 && cursor.current) p->stop_animation();
        cursor.current = nullptr;
    }
    active_walks = cursor.outer;
}

int vask_flash::start() {
    shown_phase = 0;
    phases_left = 16;
    elapsed = 0;
    interval = 200;
    if (shown_phase != phases_left) {
        shown_phase = phases_left;
        return 1;
    }
    return 0;
}

int vask_flash::step(int ms) {
    elapsed += ms;
    if (elapsed >= interval) {
        // With interval 200 and 20 ms ticks, the tenth tick reaches 200, resets to 0 and drops one
        // phase. A single tick longer than the interval still drops only one phase.
        elapsed = interval > ms ? elapsed - interval : 0;
        phases_left--;
    }
    if (phases_left != shown_phase) {
        shown_phase = phases_left;
        return 1;
    }
    return 0;
}
