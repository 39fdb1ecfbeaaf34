/*
 * Keeps three command histories and a browse position over the active one. store pushes each sent
 * line in at slot 2, up and down move the position one slot at a time and save the typed text in
 * the scratch slot on the first step, and swap changes sets while saving positions.
 */
#include "text/command_history.h"

#include <cstdio>

#include "foundation/debug_log.h"

// Only slots 0 and 1 hold strings at first, so up stops at the first empty slot.
command_history::command_history() {
    for (auto& set : history) {
        set[0] = std::wstring();
        set[1] = std::wstring();
    }
    saved_position.fill(1);
    // The first Up while disconnected offers the offline word that reconnects.
    history[0][2] = std::wstring(L"connect");
}

void command_history::store(const std::wstring& line) {
    if (password_mode) return;
    auto& set = history[history_set];
    if (!(set[2] && *set[2] == line)) {
        // Shifts slots 2 to 98 down by one, dropping slot 99.
        for (int i = slot_count - 1; i > 2; i--) set[i] = std::move(set[i - 1]);
        set[2] = line;
    }
    history_position = 1;
    if (!set[1]) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in history_store(), entry 1 null?\n");
        return;
    }
    set[1]->clear();
}

int command_history::up(const std::wstring& current, std::wstring& shown) {
    auto& set = history[history_set];
    int p = history_position;
    // Needs slot p+1 to hold text: right after a store p=1, so slot 2 is shown and p becomes 2.
    if (p < 0 || p >= slot_count - 1 || !set[p] || !set[p + 1]) return 0;
    if (p == 1 && !password_mode) *set[1] = current;
    history_position = p + 1;
    shown = *set[p + 1];
    return 1;
}

int command_history::down(const std::wstring& current, std::wstring& shown) {
    auto& set = history[history_set];
    int p = history_position;
    // At p=0 a further down only clears the line.
    if (p < 1) {
        shown.clear();
        return 1;
    }
    if (p >= slot_count || !set[p]) return 0;
    if (p == 1 && !password_mode) *set[1] = current;
    history_position = p - 1;
    if (!set[p - 1]) return 0;
    shown = *set[p - 1];
    return 1;
}

void command_history::swap(int set) {
    if (set < 0 || set >= set_count || set == history_set) return;
    saved_position[history_set] = history_position;
    history_set = set;
    history_position = saved_position[set];
}

std::string command_history::listing() const {
    const auto& set = history[history_set];
    std::string out = "\nRecent Command History:";
    // Slots 20 to 2 are numbered 19 to 1, so the newest is 1.
    for (int i = 20; i >= 2; i--) {
        if (!set[i]) continue;
        char number[16];
        snprintf(number, sizeof number, "\n%2d - ", i - 1);
        out += number;
        out += seven_bit_text(*set[i]);
    }
    out += "\n";
    return out;
}

std::string seven_bit_text(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto cp = static_cast<unsigned long>(wc);
        if (cp == 0) break;
        if ((cp < 32 && cp != 9 && cp != 10 && cp != 13) || cp >= 127)
            out += '.';
        else
            out += static_cast<char>(cp);
    }
    return out;
}
