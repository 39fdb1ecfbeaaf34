// The channel window's list without windows: order, lookups, unread marks,
// pages and the tab layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "text/channel_list.h"

namespace {

std::vector<std::string> names(const channel_list& l) {
    std::vector<std::string> out;
    for (vask_channel_entry* e = l.channel_list_head; e; e = e->next) out.push_back(e->name);
    return out;
}

// "chdiv" as the window hands it to the list; made collects the channels it
// makes, "(all)" marked with a star.
vask_channel_entry* divert(channel_list& l, const char* name, std::vector<std::string>* made = nullptr) {
    return l.set_divert(name, [made](vask_channel_entry* e, int is_all) {
        if (made) made->push_back((is_all ? "*" : "") + std::string(e->name));
    });
}

TEST(ChannelList, ChannelsStaySortedAndAreFoundByTheirStoredName) {
    channel_list l;
    for (const char* n : {"gossip", "(all)", "auction", "Zed", "gossip"}) l.find_or_create(n, nullptr);
    EXPECT_EQ(names(l), (std::vector<std::string>{"(all)", "Zed", "auction", "gossip"}));
    EXPECT_EQ(l.find_channel(nullptr), nullptr);
    EXPECT_EQ(l.find_channel("goss"), nullptr);

    // A name too long for the field is stored cut; the full name finds it
    // again instead of making a second channel with the same label.
    log_capture log(2);
    std::string long_name(60, 'q');
    int created = 0;
    vask_channel_entry* first = l.find_or_create(long_name.c_str(), &created);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(std::string(first->name), long_name.substr(0, 39));
    EXPECT_EQ(l.find_or_create(long_name.c_str(), &created), first);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(l.count(), 5);
}

TEST(ChannelList, TheNumberOfChannelsIsBounded) {
    log_capture log(2);
    channel_list l;
    divert(l, "c0");
    for (int i = 1; i < 100; i++) divert(l, ("c" + std::to_string(i)).c_str());
    EXPECT_EQ(l.count(), channel_list::max_channels);
    EXPECT_EQ(l.divert_channel, l.all_channel) << "text of a channel too many goes to (all) alone";
    channel_route r = l.route_text();
    EXPECT_EQ(r.first, l.all_channel);
    EXPECT_EQ(r.second, nullptr);
    EXPECT_NE(log.text().find("too many channels"), std::string::npos);
}

TEST(ChannelList, DivertedTextMarksEveryTabButTheCurrentOne) {
    channel_list l;
    EXPECT_EQ(l.route_text().first, nullptr) << "no divert: dropped";
    std::vector<std::string> made;
    vask_channel_entry* gossip = divert(l, "gossip", &made);
    EXPECT_EQ(gossip, l.find_channel("gossip"));
    EXPECT_EQ(made, (std::vector<std::string>{"*(all)", "gossip"}));
    EXPECT_EQ(names(l), (std::vector<std::string>{"(all)", "gossip"}));
    EXPECT_EQ(l.current_channel, l.all_channel) << "the first channel made becomes current";
    divert(l, "gossip", &made);
    EXPECT_EQ(divert(l, "(all)", &made), l.all_channel);
    EXPECT_EQ(made.size(), 2u) << "a channel is made once";
    divert(l, "gossip");
    channel_route r = l.route_text();
    EXPECT_EQ(std::string(r.first->name), "gossip");
    EXPECT_EQ(r.second, l.all_channel);
    EXPECT_EQ(l.find_channel("gossip")->notify, 1);
    EXPECT_EQ(l.all_channel->notify, 0) << "(all) is current";

    // Clicking a tab makes it current and clears its mark; text for the
    // current channel leaves it unmarked while (all) gets marked.
    l.click_tab(l.find_channel("gossip"));
    EXPECT_EQ(l.find_channel("gossip")->notify, 0);
    l.route_text();
    EXPECT_EQ(l.find_channel("gossip")->notify, 0);
    EXPECT_EQ(l.all_channel->notify, 1);
    l.update_active_flags();
    EXPECT_EQ(l.find_channel("gossip")->active, 1);
    EXPECT_EQ(l.all_channel->active, 0);
    l.switch_to("(all)");
    EXPECT_EQ(l.current_channel, l.all_channel);
    l.switch_to("nobody");
    EXPECT_EQ(l.current_channel, l.all_channel) << "an unknown name changes nothing";

    // "chudiv" ends the divert; a second one is logged, as a line the server
    // causes: limited like the others of its kind.
    {
        log_capture log(1);
        l.clear_divert();
        EXPECT_EQ(l.route_text().first, nullptr);
        EXPECT_EQ(log.text().find("null divert channel"), std::string::npos) << log.text();
        for (int i = 0; i < 40; i++) l.clear_divert();
        const std::string line = "Error in vask_channel_window::clear_divert_channel(), null divert channel?\n";
        std::string expected;
        for (int i = 0; i < debug_log_outside_per_minute; i++) expected += line;
        EXPECT_EQ(expected, log.text());
    }

    vask_channel_entry* all = l.take_all();
    EXPECT_EQ(l.route_text().first, nullptr) << "after a clear, text is dropped until the next divert";
    while (all) {
        vask_channel_entry* next = all->next;
        delete all;
        all = next;
    }
}

TEST(ChannelList, PagesMoveTabsAndTheCurrentChannel) {
    channel_list l;
    divert(l, "gossip");
    divert(l, "trade");
    vask_channel_entry* trade = l.find_channel("trade");
    l.click_paging(trade);
    EXPECT_EQ(trade->page, 1);
    EXPECT_EQ(l.count_on_page(0), 2);
    EXPECT_EQ(l.page_flip(), 1);
    EXPECT_EQ(l.current_channel, trade) << "page 1 had no current channel: its first becomes current";
    EXPECT_EQ(l.other_page_channel, l.all_channel);
    // A channel made while page 1 shows goes there.
    divert(l, "guild");
    EXPECT_EQ(l.find_channel("guild")->page, 1);
    EXPECT_EQ(l.page_flip(), 0);
    EXPECT_EQ(l.current_channel, l.all_channel);
}

TEST(ChannelList, TabsShareTheWidth) {
    struct layout_case {
        int w, tabs, tw, th, tab_width;
    } cases[] = {
        {500, 10, 120, 12, (500 - 12 - 5) / 10 - 2},  // 46: narrower than the text
        {500, 1, 120, 12, 132},                       // capped at tw + th
        {10, 5, 120, 12, 1},                          // too narrow: one pixel
        {0, 0, 120, 12, 1},
    };
    for (const layout_case& c : cases) {
        channel_window_layout l = compute_channel_layout(3, 0, c.w, 200, c.tw, c.th, c.tabs);
        EXPECT_EQ(l.tab_width, c.tab_width) << c.w << " " << c.tabs;
        EXPECT_EQ(l.tab_height, c.th + 4);
        EXPECT_EQ(l.tab_step, c.tab_width + 2);
    }
    channel_window_layout l = compute_channel_layout(3, 0, 500, 200, 120, 12, 10);
    EXPECT_EQ(l.first_tab_x, 4);
    EXPECT_EQ(l.page_button.x, 3 + (500 - 16 - 1) + 2);
    EXPECT_EQ(l.page_button.w, 12);
    EXPECT_EQ(l.display.y, 17);
    EXPECT_EQ(l.display.h, 200 - 17);
    EXPECT_EQ(l.display.w, 500);
    for (int h : {17, 10, 0}) {
        channel_window_layout low = compute_channel_layout(3, 0, 500, h, 120, 12, 2);
        EXPECT_EQ(low.display.h, 1) << h;
        EXPECT_EQ(low.placeholder_display.h, 1) << h;
    }
}

// The least size keeps two tabs at their full width and the text view at
// the height asked for; a pixel less in either does not.
TEST(ChannelList, LeastSizeHoldsTwoWholeTabsAndTheView) {
    for (int th : {12, 15, 19}) {
        const int tw = 9 * th;
        const int w = channel_window_min_width(tw, th);
        const int h = channel_window_min_height(th, 20);
        channel_window_layout l = compute_channel_layout(3, 7, w, h, tw, th, 2);
        EXPECT_EQ(l.tab_width, tw + th) << th;
        EXPECT_LE(l.first_tab_x + l.tab_step + l.tab_width, l.page_button.x) << th;
        EXPECT_LE(l.page_button.x + l.page_button.w, 3 + w) << th;
        EXPECT_EQ(l.display.h, 20) << th;
        EXPECT_EQ(l.display.y + l.display.h, 7 + h) << th;
        EXPECT_LT(compute_channel_layout(3, 7, w - 1, h, tw, th, 2).tab_width, tw + th) << th;
        EXPECT_LT(compute_channel_layout(3, 7, w, h - 1, tw, th, 2).display.h, 20) << th;
    }
}

}  // namespace
