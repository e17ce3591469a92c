// CAnimaEx: the carousel of the running page. It takes the pages of the
// skin's "hor_banner" (picture and text), shows one at a time and slides the
// next one in sideways in 15 steps; the dots of "hor_option" follow it. It
// is not part of the control tree: it is attached to the window's paint
// manager only to own a kit timer.
#pragma once

#include <string>
#include <vector>

#include "platform/kit/kit.h"

// What the carousel asks of the window that shows it.
class IAnimaHost {
public:
    virtual ~IAnimaHost() = default;
    // 0: the number of pages, 1: page width, 2: page height; 0 otherwise.
    virtual int GetAnimaParam(int which) const = 0;
    // The font face of the page texts for the current language.
    virtual std::string GetAnimaFontName() const = 0;
};

struct AnimaEntry {
    std::string image;  // a skin picture or a file on disk
    std::string text;   // shown in the band at the top of the page
};

class CAnimaEx : public cvkit::CControlUI {
public:
    static constexpr cvkit::UINT kSlideTimer = 6375;

    CAnimaEx(IAnimaHost* window, cvkit::CContainerUI* bannerLayout, cvkit::CContainerUI* bannerDots);
    ~CAnimaEx() override;

    void Init();
    void SwitchTo(int index);
    void Next() { SwitchTo(currentIndex + 1); }
    bool IsBusy() const { return busy; }
    void UseServerBanners();
    // A new page for entry index (the caller owns it until it is added), or
    // null when there is no such entry.
    cvkit::CControlUI* CreatePage(int index);
    void DoEvent(cvkit::TEventUI& event) override;

    int CurrentIndex() const { return currentIndex; }
    int PageCount() const { return pageCount; }
    const std::vector<AnimaEntry>& Entries() const { return entries; }

private:
    void SlideTick();

    IAnimaHost* window;
    cvkit::CContainerUI* bannerLayout;
    cvkit::CContainerUI* bannerDots;
    bool initialised = false;
    int currentIndex = 0;
    int targetIndex = 0;
    std::vector<AnimaEntry> entries;
    int pageCount = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    bool firstStep = false;
    bool busy = false;
    int direction = 0;
    int stepInterval = 20;
    int stepCount = 15;
    int remaining = 0;
    int stepSize = 0;
};
