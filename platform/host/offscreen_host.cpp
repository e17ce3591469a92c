/*
 * Supplies window hosts without a display that only record what the kit asks of them: title,
 * geometry, visibility, minimised state and the union of invalidated areas. OffscreenPlatform
 * hands out these hosts and reports a fixed 1280x1024 screen. Its folder dialog returns the string
 * last stored by SetOffscreenFolderAnswer, and a mutex guards that shared string between setter
 * and reader.
 */
#include "platform/host/offscreen_host.h"

#include <mutex>

#include "platform/host/host.h"

namespace cvhost {

namespace {

std::mutex g_answerLock;  // guards g_folderAnswer
std::string g_folderAnswer;

class OffscreenWindowHost : public cvkit::IWindowHost {
public:
    void SetTitle(const std::string& title) override { title_ = title; }
    // Only the rectangle is stored; there is no window to resize or redraw.
    void Move(int x, int y, int cx, int cy) override { rect_ = cvkit::RECT{x, y, x + cx, y + cy}; }
    cvkit::RECT GetRect() const override { return rect_; }
    // Follows the GTK host's commands: minimise leaves visibility unchanged, restore also shows,
    // and any other command shows.
    void Show(int command, bool) override {
        switch (command) {
        case cvkit::SW_HIDE:
            visible_ = false;
            break;
        case cvkit::SW_MINIMIZE:
            minimized_ = true;
            break;
        case cvkit::SW_RESTORE:
            minimized_ = false;
            visible_ = true;
            break;
        default:
            visible_ = true;
            break;
        }
    }
    bool IsVisible() const override { return visible_; }
    bool IsMinimized() const override { return minimized_; }
    // The pending repaint area grows to the union of every rectangle invalidated so far.
    void Invalidate(const cvkit::RECT& rc) override { dirty_.Union(rc); }
    void BeginMoveDrag(int, cvkit::POINT, uint32_t) override {}
    void SetCursor(cvkit::CursorKind) override {}
    void SetModalFor(cvkit::IWindowHost*) override {}
    void SetInputEnabled(bool) override {}
    void SetIcon(const std::string&) override {}

private:
    std::string title_;
    cvkit::RECT rect_{};
    cvkit::CDuiRect dirty_;
    bool visible_ = false;
    bool minimized_ = false;
};

class OffscreenPlatform : public cvkit::IHostPlatform {
public:
    const char* Name() const override { return "offscreen"; }
    std::unique_ptr<cvkit::IWindowHost> CreateWindowHost(cvkit::IWindowHostEvents*, cvkit::IWindowHost*) override {
        return std::make_unique<OffscreenWindowHost>();
    }
    cvkit::SIZE GetScreenSize() const override { return cvkit::SIZE{1280, 1024}; }
    // Each call returns the last answer set, the same one on every call until
    // SetOffscreenFolderAnswer changes it.
    std::string BrowseForFolder(cvkit::IWindowHost*, const std::string&, const std::string&) override {
        std::lock_guard<std::mutex> g(g_answerLock);
        return g_folderAnswer;
    }
};

}  // namespace

std::unique_ptr<cvkit::IHostPlatform> MakeOffscreenPlatform() { return std::make_unique<OffscreenPlatform>(); }

void SetOffscreenFolderAnswer(const std::string& path) {
    std::lock_guard<std::mutex> g(g_answerLock);
    g_folderAnswer = path;
}

}  // namespace cvhost
