/*
 * Drives a sliding banner carousel inside a container control. Init turns the layout's existing
 * children into entries (background image and the first child's text, with the image replaced by a
 * configured banner when that file exists) and shows page 0. SwitchTo builds the target page
 * beside the current one and starts a timer. Each SlideTick then shifts every child by stepSize
 * until the layout width is covered, removes the old page and selects the matching dot. busy and
 * the disabled dots container keep a second slide from starting while one is running.
 */
#include "ui/carousel/anima_ex.h"

#include <sys/stat.h>

#include "config/configure.h"

using namespace cvkit;

namespace {

bool FileExists(const std::string& path) {
    struct stat st {};
    // Only an existing regular file counts, so a configured path that names a directory or a
    // missing file keeps the layout's own image.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CAnimaEx::CAnimaEx(IAnimaHost* w, CContainerUI* layout, CContainerUI* dots)
    : window(w), bannerLayout(layout), bannerDots(dots) {
    // Joins the layout's paint manager, so this control can set timers and get UIEVENT_TIMER
    // through DoEvent.
    if (bannerLayout != nullptr) SetManager(bannerLayout->GetManager(), nullptr, false);
}

CAnimaEx::~CAnimaEx() {
    if (m_pManager != nullptr) m_pManager->KillTimer(this);
}

void CAnimaEx::Init() {
    if (window == nullptr || bannerLayout == nullptr) return;
    entries.clear();
    // pageCount, not the layout's child count, bounds the loop below, and a missing child is
    // skipped without an entry.
    pageCount = window->GetAnimaParam(0);
    pageWidth = window->GetAnimaParam(1);
    pageHeight = window->GetAnimaParam(2);
    CConfigure& cfg = CConfigure::GetInstance();
    for (int i = 0; i < pageCount; ++i) {
        CControlUI* item = bannerLayout->GetItemAt(i);
        if (item == nullptr) continue;
        AnimaEntry entry;
        entry.image = item->GetBkImage();
        auto* box = dynamic_cast<CContainerUI*>(item);
        if (box != nullptr && box->GetCount() > 0) entry.text = box->GetItemAt(0)->GetText();
        // Banners are numbered from 1, so child i pairs with getBanner(i + 1).
        const BannerRecord banner = cfg.getBanner(i + 1);
        if (FileExists(banner.imagePath)) entry.image = banner.imagePath;
        entries.push_back(entry);
    }
    // All original children are removed; from here on the layout shows only pages built from
    // entries.
    bannerLayout->RemoveAll();
    // With no entries, initialised stays false, so the next SwitchTo calls Init again.
    if (entries.empty()) return;
    currentIndex = 0;
    bannerLayout->Add(CreatePage(0));
    initialised = true;
}

CControlUI* CAnimaEx::CreatePage(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
    auto* page = new CVerticalLayoutUI;
    page->SetFixedWidth(pageWidth);
    page->SetFixedHeight(pageHeight);
    page->SetBkImage(entries[index].image);

    auto* label = new CLabelUI;
    label->SetName("animatext");
    label->SetText(entries[index].text);
    label->SetFixedWidth(650);
    label->SetFixedHeight(92);
    label->SetPadding(RECT{25, 0, 25, 0});
    int font = -1;
    if (m_pManager != nullptr && window != nullptr)
        font = m_pManager->GetFontIndex(window->GetAnimaFontName(), 14, false, false, false);
    label->SetFont(font);
    label->SetTextColor(0xFF333333);
    label->SetAttribute("align", "center");
    label->SetAttribute("valign", "vcenter");
    label->SetAttribute("wordbreak", "true");
    page->Add(label);
    page->Add(new CControlUI);
    return page;
}

void CAnimaEx::SwitchTo(int index) {
    if (!initialised) Init();
    // The equality test uses the unwrapped index: while on page 0, passing pageCount still starts
    // a slide, back to page 0.
    if (busy || pageCount < 2 || index == currentIndex || bannerLayout == nullptr || m_pManager == nullptr) return;
    busy = true;
    if (bannerDots != nullptr) bannerDots->SetEnabled(false);
    firstStep = true;
    // A larger index slides left (-1) with the new page appended after the current one; a smaller
    // one slides right (+1) with the new page inserted before it.
    direction = index > currentIndex ? -1 : 1;
    index = ((index % pageCount) + pageCount) % pageCount;
    CControlUI* page = CreatePage(index);
    if (page == nullptr) {
        busy = false;
        if (bannerDots != nullptr) bannerDots->SetEnabled(true);
        direction = 0;
        return;
    }
    if (direction < 0) bannerLayout->Add(page);
    else bannerLayout->AddAt(page, 0);
    const RECT pos = bannerLayout->GetPos();
    remaining = pos.right - pos.left;
    // A layout that has not been laid out yet has zero width, so pageWidth is used instead.
    if (remaining <= 0) remaining = pageWidth;
    // Example: width 800 and stepCount 20 give stepSize 40 and 20 ticks; any remainder from the
    // division is covered by a shorter last step in SlideTick.
    stepSize = remaining / stepCount;
    targetIndex = index;
    m_pManager->SetTimer(this, kSlideTimer, static_cast<UINT>(stepInterval));
}

void CAnimaEx::UseServerBanners() {
    CConfigure& cfg = CConfigure::GetInstance();
    for (int i = 0; i < pageCount && i < static_cast<int>(entries.size()); ++i) {
        const BannerRecord banner = cfg.getBanner(i + 1);
        if (FileExists(banner.imagePath)) entries[i].image = banner.imagePath;
        entries[i].text.clear();
    }
}

void CAnimaEx::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_TIMER && event.wParam == kSlideTimer) SlideTick();
    CControlUI::DoEvent(event);
}

void CAnimaEx::SlideTick() {
    if (bannerLayout == nullptr) return;
    // The first tick forces a layout pass, so the newly added page has a position before it is
    // moved.
    if (firstStep && m_pManager != nullptr) m_pManager->UpdateLayout();
    if (remaining > stepSize) {
        remaining -= stepSize;
    } else {
        stepSize = remaining;
        remaining = 0;
    }
    for (int i = 0; i < bannerLayout->GetCount(); ++i) {
        CControlUI* child = bannerLayout->GetItemAt(i);
        RECT r = child->GetPos();
        // On a rightward slide the new page sits at index 0, so the first tick moves every child
        // one pageWidth left to put it left of view before the slide moves them right.
        if (firstStep && direction > 0) {
            r.left -= pageWidth;
            r.right -= pageWidth;
        }
        r.left += stepSize * direction;
        r.right += stepSize * direction;
        child->SetPos(r, true);
    }
    firstStep = false;
    bannerLayout->Invalidate();
    if (remaining != 0) return;

    if (m_pManager != nullptr) m_pManager->KillTimer(this, kSlideTimer);
    // The old page is the one not added: index 1 after a rightward slide, index 0 after a leftward
    // one.
    if (direction > 0) bannerLayout->RemoveAt(1);
    else if (direction < 0) bannerLayout->RemoveAt(0);
    busy = false;
    if (bannerDots != nullptr) bannerDots->SetEnabled(true);
    direction = 0;
    currentIndex = targetIndex;
    if (bannerDots != nullptr) {
        for (int j = 0; j < bannerDots->GetCount(); ++j) {
            auto* dot = dynamic_cast<COptionUI*>(bannerDots->GetItemAt(j));
            // Dots are matched to pages by position: dot j is selected exactly when j equals the
            // wrapped target index.
            if (dot != nullptr) dot->Selected(j == targetIndex, false);
        }
    }
}
