#pragma once

class Buffer;
class vask_mw_settings_seam;

// The display-settings report: "zqlstatus ", twenty one-character switches
// and the button theme, background colour and style as " %2d" each.
void build_config_update_line(vask_mw_settings_seam& settings, Buffer& line);
