#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

// The toolkit and the libraries under it keep caches for the whole process
// that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2\nleak:libgobject-2\nleak:libfontconfig\n"
           "leak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libgio-2\nleak:libatk\nleak:libX11\n"
           "leak:libwx_gtk3u_core\nleak:libwx_baseu\nleak:libdbus-1\n";
}

namespace {

// One toolkit application for the whole test binary, on the display that
// DISPLAY names when the tests start (xvfb-run gives one).
class wx_environment : public ::testing::Environment {
public:
    void SetUp() override {
        wxApp::SetInstance(new wxApp);
        static int argc = 1;
        static char name[] = "brindle_window_test";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            fprintf(stderr, "The window tests need an X display; run them under xvfb-run -a.\n");
            std::exit(1);
        }
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE() << "toolkit assertion " << cond.utf8_str().data() << " " << msg.utf8_str().data()
                          << " at " << file.utf8_str().data() << ":" << line;
        });
        wxImage::AddHandler(new wxPNGHandler);
    }
    void TearDown() override { wxEntryCleanup(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new wx_environment);

}  // namespace
