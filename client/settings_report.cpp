/*
 * Renders the settings seam's current values into one zqlstatus line: packed single-character
 * fields followed by three space-separated numbers. The buffer is cleared and rebuilt on each
 * call.
 */
#include "client/settings_report.h"

#include <cstdio>

#include "client/main_window_seams.h"
#include "foundation/buffer.h"

namespace {

// On/off fields: any nonzero value reads as '1'.
char switch_field(int value) { return value ? '1' : '0'; }

// Values 1 and 2 stand for themselves, anything else reads as "0".
char one_or_two_field(int value) { return value == 1 ? '1' : value == 2 ? '2' : '0'; }

}  // namespace

void build_config_update_line(vask_mw_settings_seam& settings, Buffer& line) {
    int font_colors = settings.font_colors();
    // Twenty characters in fixed order, then a zero ending the string for append. font_colors 0 to
    // 3 gives its digit; 5 or -1 read as '9'.
    char fields[] = {
        switch_field(settings.system_audio()),
        switch_field(settings.command_separator()),
        switch_field(settings.direction_button()),
        switch_field(settings.hint_button()),
        switch_field(settings.fkey_button()),
        switch_field(settings.status_bar()),
        switch_field(settings.sky_bar()),
        switch_field(settings.exp_display()),
        switch_field(settings.hpbar_enable()),
        switch_field(settings.enemy_hpbar_enable()),
        switch_field(settings.popup_display()),
        one_or_two_field(settings.group_status()),
        one_or_two_field(settings.layout()),
        switch_field(settings.automap_enable()),
        switch_field(settings.automap_docked()),
        switch_field(settings.channel_window()),
        switch_field(settings.channel_dupe()),
        switch_field(settings.color_flash()),
        font_colors >= 0 && font_colors <= 3 ? static_cast<char>('0' + font_colors) : '9',
        switch_field(settings.voting_reminder_enable()),
        0,
    };
    char numbers[48];
    // Each number takes at least two columns: 3, 12 and 0 give "  3 12  0"; wider values widen
    // their field.
    snprintf(numbers, sizeof numbers, " %2d %2d %2d", settings.button_theme(), settings.background_color(),
             settings.background_style());
    line.clear();
    line.append("zqlstatus ");
    line.append(fields);
    line.append(numbers);
}
