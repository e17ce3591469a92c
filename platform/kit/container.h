// Containers and layouts: CContainerUI (children stacked on one rectangle),
// CVerticalLayoutUI, CHorizontalLayoutUI (fixed and stretching sizes,
// padding, inset, child padding and alignment, floating children) and
// CTabLayoutUI (one child shown at a time). A container may scroll its
// children vertically ("vscrollbar").
#pragma once

#include <memory>
#include <vector>

#include "platform/kit/control.h"

namespace cvkit {

class CContainerUI : public CControlUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    std::string GetClass() const override { return "ContainerUI"; }
    CControlUI* GetInterface(const std::string& name) override;

    // Children are owned: removing one destroys it unless doNotDestroy.
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(CControlUI* control) const;
    bool SetItemIndex(CControlUI* control, int index);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
    virtual bool RemoveAt(int index, bool doNotDestroy = false);
    virtual void RemoveAll();

    const RECT& GetInset() const { return m_rcInset; }
    void SetInset(RECT rc);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int padding);
    UINT GetChildAlign() const { return m_childAlign; }
    UINT GetChildVAlign() const { return m_childVAlign; }

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void ForEach(const std::function<void(CControlUI*)>& visit) override;
    CControlUI* HitTest(POINT pt) override;
    void SetVisible(bool visible = true) override;
    void SetInternVisible(bool visible = true) override;
    // Passed on to every child.
    void SetEnabled(bool enabled = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    bool DoPaint(cairo_t* cr, const RECT& rcPaint, CControlUI* stopControl) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    void DoEvent(TEventUI& event) override;

    // Vertical scrolling.
    bool IsVScrollEnabled() const { return m_bVScroll; }
    int GetScrollPos() const { return m_scrollPos; }
    int GetScrollRange() const { return std::max(0, m_contentHeight - m_viewHeight); }
    void SetScrollPos(int pos);

protected:
    // Places a floating child by its "pos" relative to this container.
    void SetFloatPos(CControlUI* child);
    // The rectangle children are laid out in (position minus inset and scroll bar).
    RECT ContentRect(bool withScrollBar) const;
    void PaintScrollBar(cairo_t* cr);
    RECT ScrollBarRect() const;

    std::vector<CControlUI*> m_items;  // owned
    RECT m_rcInset{};
    int m_iChildPadding = 0;
    UINT m_childAlign = DT_LEFT;
    UINT m_childVAlign = DT_TOP;
    bool m_bVScroll = false;
    int m_scrollPos = 0;
    int m_contentHeight = 0;
    int m_viewHeight = 0;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    std::string GetClass() const override { return "VerticalLayoutUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    std::string GetClass() const override { return "HorizontalLayoutUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
};

class CTabLayoutUI : public CContainerUI {
public:
    std::string GetClass() const override { return "TabLayoutUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    void RemoveAll() override;
    int GetCurSel() const { return m_iCurSel; }
    // Shows item index and hides the others. False for an index out of range.
    virtual bool SelectItem(int index);
    bool SelectItem(CControlUI* control);
    void SetAttribute(const std::string& name, const std::string& value) override;
    void DoInit() override;

private:
    int m_iCurSel = -1;
    int m_iInitSel = 0;
};

}  // namespace cvkit
