// The installer's own controls of the skin forms:
//   ControlEx  - the round result icon with a drawn check mark or cross;
//   OptionEx   - the settings toggle with its chevron, and the carousel dots;
//   ProgressEx - the install bar, over whose filled part a highlight runs.
#pragma once

#include <string>

#include "platform/kit/kit.h"

namespace cvui {

// A line of a drawn mark, in window coordinates.
struct MarkLine {
    double x1, y1, x2, y2;
};

// The two lines of the check mark and of the cross inside rc.
void CheckMarkLines(const cvkit::RECT& rc, MarkLine out[2]);
void CrossLines(const cvkit::RECT& rc, MarkLine out[2]);
// The chevron of the settings toggle (pointing up when open).
void ChevronLines(const cvkit::RECT& rc, bool open, MarkLine out[2]);

class CControlExUI : public cvkit::CControlUI {
public:
    static cvkit::CControlUI* CreateControl();
    std::string GetClass() const override { return "ControlExUI"; }
    cvkit::CControlUI* GetInterface(const std::string& name) override;
    bool DoPaint(cairo_t* cr, const cvkit::RECT& rcPaint, cvkit::CControlUI* stopControl) override;
};

class COptionExUI : public cvkit::COptionUI {
public:
    static cvkit::CControlUI* CreateControl();
    std::string GetClass() const override { return "OptionExUI"; }
    cvkit::CControlUI* GetInterface(const std::string& name) override;
    bool DoPaint(cairo_t* cr, const cvkit::RECT& rcPaint, cvkit::CControlUI* stopControl) override;
    void PaintBkColor(cairo_t* cr) override;
};

class CProgressExUI : public cvkit::CProgressUI {
public:
    // Kit timer that moves the highlight.
    static constexpr cvkit::UINT kHighlightTimer = 1697;
    static constexpr cvkit::UINT kHighlightPeriodMs = 100;

    static cvkit::CControlUI* CreateControl();
    ~CProgressExUI() override;
    std::string GetClass() const override { return "ProgressExUI"; }
    cvkit::CControlUI* GetInterface(const std::string& name) override;
    void DoEvent(cvkit::TEventUI& event) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    void PaintForeImage(cairo_t* cr) override;

    void SetMoveForeImage(const std::string& path);
    const std::string& GetMoveForeImage() const { return moveForeImage_; }
    // Where the highlight is drawn, relative to the control; all zero
    // before it starts.
    const cvkit::RECT& GetMovingRect() const { return movingRect_; }
    bool HasMoveImage() const { return moveImage_ != nullptr; }
    bool IsHighlightTimerRunning() const;

private:
    bool LoadMoveImage();
    void ReleaseMoveImage() { moveImage_ = nullptr; }

    std::string moveForeImage_;
    // The picture from the kit's cache; held (not reloaded) until the bar is full.
    const cvkit::TImageInfo* moveImage_ = nullptr;
    cvkit::RECT movingRect_{};
};

// Registers the three classes with the kit's factory, in the order the
// process start uses: "CProgressExUI", "COptionExUI", "CControlExUI".
void RegisterCustomControls();

}  // namespace cvui
