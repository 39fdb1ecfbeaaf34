/*
 * Copies what the X server shows into rgb_image values and lists the titles of shown top-level
 * windows. Each public function opens its own connection to the display that DISPLAY names and
 * closes it before returning, so nothing is kept between calls. Both readers go through
 * read_drawable, which turns each server pixel into three 8-bit channels with channel.
 */
#include "support/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Scales the bits of pixel under mask to 0..255 by shifting the mask down to its lowest set bit.
// For example, mask 0xF800 gives shift 11 and mask 0x1F, so a field of 16 becomes 16 * 255 / 31 =
// 131. An empty mask gives 0.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return mask ? static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / mask) : 0;
}

bool read_drawable(Display* display, Drawable from, int x, int y, int width, int height, rgb_image& image) {
    if (width <= 0 || height <= 0) return false;
    // Makes the server handle every request sent on this connection before the image is taken.
    XSync(display, False);
    XImage* shot = XGetImage(display, from, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             AllPlanes, ZPixmap);
    if (!shot) return false;
    image.width = width;
    image.height = height;
    // Sized in size_t so that width * height * 3 cannot overflow int. On the failures above, image
    // is left as it was.
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    size_t i = 0;
    for (int py = 0; py < height; py++)
        for (int px = 0; px < width; px++) {
            unsigned long pixel = XGetPixel(shot, px, py);
            image.pixels[i++] = channel(pixel, shot->red_mask);
            image.pixels[i++] = channel(pixel, shot->green_mask);
            image.pixels[i++] = channel(pixel, shot->blue_mask);
        }
    XDestroyImage(shot);
    return true;
}

}  // namespace

bool read_screen(int x, int y, int width, int height, rgb_image& image) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool ok = read_drawable(display, DefaultRootWindow(display), x, y, width, height, image);
    XCloseDisplay(display);
    return ok;
}

bool read_window(unsigned long window, rgb_image& image) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XWindowAttributes attributes;
    bool ok = XGetWindowAttributes(display, static_cast<Window>(window), &attributes) &&
              read_drawable(display, static_cast<Window>(window), 0, 0, attributes.width, attributes.height, image);
    XCloseDisplay(display);
    return ok;
}

std::vector<std::string> shown_top_level_titles() {
    std::vector<std::string> titles;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return titles;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the children bottom of the stack first. Windows that are not viewable or
    // have no name are skipped, and every string Xlib hands back is freed.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; i++) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            if (XFetchName(display, children[i], &name) && name) {
                titles.push_back(name);
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return titles;
}
