#pragma once

#include <functional>
#include <utility>
#include <vector>

// A lower library reaches the object above it that serves it (the main
// window's side of the panels, of the text views, of the settings...)
// through one pointer that the owner above puts in place. The owner does
// that through one installer: it records each pointer it set and, when
// released or destroyed, puts them back newest first. A pointer that
// another owner has taken over meanwhile is left to that owner.
class vask_host_installer {
public:
    vask_host_installer() = default;
    vask_host_installer(const vask_host_installer&) = delete;
    vask_host_installer& operator=(const vask_host_installer&) = delete;
    ~vask_host_installer() { release(); }

    // A process-wide host behind its library's setter and getter.
    template <class Host, class Given>
    void install(void (*set)(Host*), Host* (*get)(), Given* host) {
        Host* installed = host;
        set(installed);
        undo.push_back([set, get, installed] {
            if (get() == installed) set(nullptr);
        });
    }

    // A pointer that another object holds (a seam of the core, a global
    // that names the owner). The slot must outlive the installer's release.
    template <class Slot, class Given>
    void install(Slot*& slot, Given* host) {
        Slot* installed = host;
        slot = installed;
        undo.push_back([&slot, installed] {
            if (slot == installed) slot = nullptr;
        });
    }

    // Anything else: done now, undone on release.
    void install(const std::function<void()>& done, std::function<void()> undone) {
        done();
        undo.push_back(std::move(undone));
    }

    // Undoes every installation, newest first; the installer can be used again.
    void release() {
        while (!undo.empty()) {
            std::function<void()> last = std::move(undo.back());
            undo.pop_back();
            last();
        }
    }

private:
    std::vector<std::function<void()>> undo;
};
