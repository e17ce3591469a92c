// cv-render: paints one form of a skin to a PNG, offscreen, optionally with
// named controls set to a state first. For looking at the skin without
// running the installer.
//
//   cv-render --skin DIR|ZIP|INSTALLER --form InstallMainWnd.xml --out a.png
//             [--size WxH] [--language language\language_english.xml]
//             [--select NAME=INDEX]     tab layout item or combo item
//             [--progress NAME=VALUE]   progress value
//             [--option NAME=0|1]       option or check box state
//             [--visible NAME=0|1] [--text NAME=TEXT] [--enabled NAME=0|1]
//             [--remove NAME=INDEX]     remove a child of a container
//             [--ticks N]               run N highlight ticks of ProgressEx bars
//
// State options apply in the order given.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/os/skin_resource.h"
#include "ui/controls/control_ex.h"

namespace {

// Its skin file is the form named on the command line. Manager exposes the paint manager so main
// can find controls once Create has built the form.
class RenderWnd : public cvkit::WindowImplBase {
public:
    explicit RenderWnd(std::string form) : form_(std::move(form)) {}
    std::string GetSkinFile() override { return form_; }
    std::string GetWindowClassName() const override { return "CV_RENDER"; }
    cvkit::CPaintManagerUI& Manager() { return m_PaintManager; }

private:
    std::string form_;
};

// Prints the usage and returns 2, which main passes on as the exit code for bad arguments.
int Usage() {
    std::fprintf(stderr,
                 "usage: cv-render --skin DIR|ZIP|INSTALLER --form FORM.xml --out FILE.png [--size WxH]\n"
                 "       [--language FILE] [--select NAME=INDEX] [--progress NAME=VALUE] [--option NAME=0|1]\n"
                 "       [--visible NAME=0|1] [--enabled NAME=0|1] [--text NAME=TEXT] [--remove NAME=INDEX]\n"
                 "       [--ticks N]\n");
    return 2;
}

// Splits at the first '=' and rejects a missing '=' or an empty name. The value may be empty or
// hold more '=', so "title=a=b" gives name "title" and value "a=b".
bool SplitAssignment(const std::string& arg, std::string& name, std::string& value) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
}

// Puts the texts of a language file's "install_page" into the same-named controls.
bool ApplyLanguage(cvkit::CPaintManagerUI& pm, const std::string& file) {
    cvkit::CDialogBuilder builder;
    // The builder turns the language file into a control tree. The unique_ptr owns that tree and
    // frees it on every return path.
    std::unique_ptr<cvkit::CControlUI> root(builder.Create(file));
    if (root == nullptr) return false;
    // Both "install_page" and "message_page" are searched, and a page that is missing or is not a
    // container is skipped.
    for (const char* page : {"install_page", "message_page"}) {
        auto* container = static_cast<cvkit::CContainerUI*>(
            cvkit::CPaintManagerUI::FindSubControlByName(root.get(), page)
                ? cvkit::CPaintManagerUI::FindSubControlByName(root.get(), page)->GetInterface("Container")
                : nullptr);
        if (container == nullptr) continue;
        for (int i = 0; i < container->GetCount(); ++i) {
            cvkit::CControlUI* entry = container->GetItemAt(i);
            // Entries whose name matches no control of the form are ignored. The function fails
            // only when the file does not load.
            if (cvkit::CControlUI* target = pm.FindControl(entry->GetName())) target->SetText(entry->GetText());
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string skin, form, out;
    int width = 0, height = 0, ticks = 0;
    std::vector<std::pair<std::string, std::string>> actions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so an option given last without one prints the usage.
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--skin") skin = value;
        else if (arg == "--form") form = value;
        else if (arg == "--out") out = value;
        else if (arg == "--size") {
            // Both numbers must parse. Without --size the window keeps the 600x400 it was created
            // with.
            if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2) return Usage();
        } else if (arg == "--ticks") ticks = std::atoi(value.c_str());
        else if (arg == "--language" || arg == "--select" || arg == "--progress" || arg == "--option" ||
                 arg == "--visible" || arg == "--text" || arg == "--enabled" || arg == "--remove") {
            // State options are only recorded here and are applied in the given order once the
            // form exists.
            actions.emplace_back(arg, value);
        } else {
            return Usage();
        }
    }
    if (skin.empty() || form.empty() || out.empty()) return Usage();

    // The offscreen host must be set up before any skin is loaded or window created.
    cvhost::InitHost(cvhost::HostKind::Offscreen);
    std::error_code ec;
    // A folder becomes the resource path. Anything else is opened as a zip or as an installer that
    // carries one.
    if (std::filesystem::is_directory(skin, ec)) {
        cvkit::CPaintManagerUI::SetResourcePath(skin);
    } else if (!cvos::LoadSkinFromFile(skin)) {
        std::fprintf(stderr, "cv-render: cannot open the skin %s\n", skin.c_str());
        return 1;
    }
    // Custom controls are registered before Create builds the form.
    cvui::RegisterCustomControls();

    // The window is deleted only on the success path, after the PNG has been written.
    auto* wnd = new RenderWnd(form);
    // A null root means the form was not found or did not parse.
    if (wnd->Create(nullptr, "cv-render", 0, 0, 0, 0, 600, 400) == nullptr || wnd->Manager().GetRoot() == nullptr) {
        std::fprintf(stderr, "cv-render: the form %s could not be loaded\n", form.c_str());
        return 1;
    }
    if (width > 0 && height > 0) wnd->ResizeClient(width, height);
    cvkit::CPaintManagerUI& pm = wnd->Manager();

    for (const auto& [action, value] : actions) {
        if (action == "--language") {
            if (!ApplyLanguage(pm, value)) {
                std::fprintf(stderr, "cv-render: language file %s not found\n", value.c_str());
                return 1;
            }
            continue;
        }
        std::string name, v;
        // Every option other than --language needs NAME=VALUE.
        if (!SplitAssignment(value, name, v)) return Usage();
        cvkit::CControlUI* control = pm.FindControl(name);
        if (control == nullptr) {
            std::fprintf(stderr, "cv-render: no control named %s\n", name.c_str());
            return 1;
        }
        if (action == "--select") {
            // The tab layout is tried before the combo. The index goes through atoi, so text that
            // is not a number selects item 0.
            if (auto* tab = static_cast<cvkit::CTabLayoutUI*>(control->GetInterface("TabLayout"))) {
                tab->SelectItem(std::atoi(v.c_str()));
            } else if (auto* combo = static_cast<cvkit::CComboUI*>(control->GetInterface("Combo"))) {
                combo->SelectItem(std::atoi(v.c_str()), false, false);
            } else {
                std::fprintf(stderr, "cv-render: %s is neither a tab layout nor a combo\n", name.c_str());
                return 1;
            }
        } else if (action == "--progress") {
            auto* bar = static_cast<cvkit::CProgressUI*>(control->GetInterface("Progress"));
            if (bar == nullptr) return Usage();
            // A control that is not a progress bar prints the usage.
            bar->SetValue(std::atoi(v.c_str()));
        } else if (action == "--option") {
            auto* option = static_cast<cvkit::COptionUI*>(control->GetInterface("Option"));
            if (option == nullptr) return Usage();
            // Only "1" selects. Any other value clears the option, and the same rule holds for
            // --visible and --enabled.
            option->Selected(v == "1", false);
        } else if (action == "--visible") {
            control->SetVisible(v == "1");
        } else if (action == "--enabled") {
            control->SetEnabled(v == "1");
        } else if (action == "--text") {
            control->SetText(v);
        } else if (action == "--remove") {
            auto* container = static_cast<cvkit::CContainerUI*>(control->GetInterface("Container"));
            // A missing container and an index RemoveAt refuses are both reported as no such
            // child.
            if (container == nullptr || !container->RemoveAt(std::atoi(v.c_str()))) {
                std::fprintf(stderr, "cv-render: %s has no child %s\n", name.c_str(), v.c_str());
                return 1;
            }
        }
    }

    // Paint once so that pictures load and timers start, then let the
    // highlight of progress bars move as many ticks as asked.
    cairo_surface_t* first = cvkit::RenderWindow(wnd->GetHWND());
    // The surface from the first paint is only needed for its side effects and is freed at once.
    if (first != nullptr) cairo_surface_destroy(first);
    if (ticks > 0) {
        // Every ProgressEx control in the tree gets ticks timer events, with a repaint after each.
        // For example, two bars with --ticks 3 cost six paints.
        pm.GetRoot()->ForEach([&](cvkit::CControlUI* c) {
            if (c->GetInterface("ProgressEx") == nullptr) return;
            for (int t = 0; t < ticks; ++t) {
                cvkit::TEventUI e;
                e.Type = cvkit::UIEVENT_TIMER;
                e.wParam = cvui::CProgressExUI::kHighlightTimer;
                c->Event(e);
                cairo_surface_t* s = cvkit::RenderWindow(wnd->GetHWND());
                if (s != nullptr) cairo_surface_destroy(s);
            }
        });
    }
    // The final paint is written as the PNG, and a write failure exits with 1.
    if (!cvkit::RenderWindowToPng(wnd->GetHWND(), out)) {
        std::fprintf(stderr, "cv-render: cannot write %s\n", out.c_str());
        return 1;
    }
    wnd->DestroyWindow();
    delete wnd;
    // Term runs only after the window has been destroyed and deleted.
    cvkit::CPaintManagerUI::Term();
    return 0;
}
