/*
 * Gives render-list nodes pooled storage and writes them as an HTML log. The log is a header
 * defining a style class per colour name, then one span per node with its text escaped, then a
 * footer. render_save_log_file opens the export file, lets the caller's writer fill it and commits
 * it, putting the first failure's text in reason.
 */
#include "text/render_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_log.h"
#include "text/ansi_palette.h"
#include "text/log_export_file.h"

// Nodes are many and small: 2048 to a 64 KiB block.
vask_memory_pool<vask_render_list> vask_render_list_pool("struct vask_render_list", 0x10000);

// Node memory comes from vask_render_list_pool and goes back to it; the sized delete hands the
// pool the same byte count.
void* vask_render_list::operator new(std::size_t bytes) { return vask_render_list_pool.allocate(bytes); }

void vask_render_list::operator delete(void* p, std::size_t bytes) { vask_render_list_pool.release(p, bytes); }

std::string render_text_range::str() const {
    std::string out;
    for_each_text_piece(start, length, [&](const char* t, int n, vask_textctrl_chunk*) { out.append(t, n); });
    return out;
}

// A null head pointer does nothing. Each node's next is read before the node is deleted, and *head
// is nulled so the caller keeps no dangling head.
void delete_render_list(vask_render_list** head) {
    if (!head) return;
    vask_render_list* node = *head;
    while (node) {
        vask_render_list* next = node->next;
        delete node;
        node = next;
    }
    *head = nullptr;
}

// Code 0 shares the white names. Attribute bit 4 picks the first name, else bit 8 the second, else
// the plain one, so attributes 12 with code 0x31 give "bred". Unknown codes give "bogus", a class
// the header never defines.
const char* render_get_html_color(int color_code, int attributes) {
    const char* names[3];
    switch (color_code) {
        case 0:
        case 0x37: names[0] = "bwhite", names[1] = "dwhite", names[2] = "white"; break;
        case 0x31: names[0] = "bred", names[1] = "dred", names[2] = "red"; break;
        case 0x32: names[0] = "bgreen", names[1] = "dgreen", names[2] = "green"; break;
        case 0x33: names[0] = "byellow", names[1] = "dyellow", names[2] = "yellow"; break;
        case 0x34: names[0] = "bblue", names[1] = "dblue", names[2] = "blue"; break;
        case 0x35: names[0] = "bpurple", names[1] = "dpurple", names[2] = "purple"; break;
        case 0x36: names[0] = "bcyan", names[1] = "dcyan", names[2] = "cyan"; break;
        default:
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("error in render_get_html_color() - bad color '%d'?\n", color_code);
            return "bogus";
    }
    if (attributes & 4) return names[0];
    if (attributes & 8) return names[1];
    return names[2];
}

void render_html_header(FILE* file, const char* time_text) {
    // Each class takes the colour at the same index in ansi_color_default.
    static const char* const classes[21] = {
        "dwhite", "white", "bwhite", "dred",  "red",  "bred",  "dyellow", "yellow",  "byellow", "dgreen", "green",
        "bgreen", "dcyan", "cyan",   "bcyan", "dblue", "blue", "bblue",   "dpurple", "purple",  "bpurple",
    };
    fputs("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n", file);
    fprintf(file, "<html>\n<head>\n<title>Quellmoor Logfile - %s</title>\n", time_text);
    fputs("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n", file);
    fputs("<style type=\"text/css\">\n", file);
    fputs("body     {background-color:#000000}\n", file);
    for (int i = 0; i < 21; i++) {
        char selector[16];
        snprintf(selector, sizeof selector, ".%s", classes[i]);
        // %-9s pads the selector so the rules line up; for example, ".red" is followed by five
        // spaces.
        fprintf(file, "%-9s{color:#%06x}\n", selector, ansi_color_default[i]);
    }
    fputs("</style>\n", file);
    fputs("</head>\n", file);
    fputs("<body><pre><tt>\n", file);
}

void render_html_footer(FILE* file) { fputs("\n</tt></pre></body>\n</html>\n", file); }

void render_html_node(FILE* file, const vask_render_list& node) {
    fprintf(file, "<span class=\"%s\">", render_get_html_color(node.color_code, node.attributes));
    // Only &, < and > are escaped in each slice; every other byte, quotes included, goes out
    // unchanged.
    render_text_slices(node.text, Buffer::capacity - 1, [file](const char* text, int length, bool) {
        for (int i = 0; i < length; i++) {
            switch (text[i]) {
                case '&': fputs("&amp;", file); break;
                case '<': fputs("&lt;", file); break;
                case '>': fputs("&gt;", file); break;
                default: fputc(text[i], file); break;
            }
        }
    });
    fputs("</span>", file);
}

int render_save_log_file(const char* path, const std::function<int(FILE*)>& write, std::string& reason) {
    log_export_file file;
    FILE* out = file.open(path);
    if (!out) {
        reason = file.reason();
        return 0;
    }
    // errno is cleared first, so a writer that fails without setting it is reported with EIO's
    // message rather than a stale error.
    errno = 0;
    if (!write(out)) {
        reason = strerror(errno ? errno : EIO);
        return 0;
    }
    // Only a committed file counts as saved, and reason is emptied on success.
    if (!file.commit()) {
        reason = file.reason();
        return 0;
    }
    reason.clear();
    return 1;
}
