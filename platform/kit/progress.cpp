/*
 * Shows a value between a minimum and a maximum as a filled part of a label. The setters clamp the
 * value and repaint, and FilledRect turns value and range into the filled part of the control's
 * rectangle. Filling runs left to right when horizontal and bottom up otherwise. A fore colour
 * fills that rectangle, and a fore picture is cropped to it.
 */
#include "platform/kit/progress.h"

#include <algorithm>

#include "platform/kit/render.h"

namespace cvkit {

CProgressUI::CProgressUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER | DT_VCENTER; }

CControlUI* CProgressUI::GetInterface(const std::string& name) {
    if (name == "Progress") return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetHorizontal(bool horizontal) {
    m_bHorizontal = horizontal;
    Invalidate();
}

void CProgressUI::SetMinValue(int value) {
    m_nMin = value;
    // Only raises the value; the maximum is not checked here.
    m_nValue = std::max(m_nValue, m_nMin);
    Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
    m_nMax = value;
    m_nValue = std::min(m_nValue, m_nMax);
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    // Clamps between the smaller and larger bound, so swapped bounds cannot make std::clamp
    // misbehave; an unchanged value skips the repaint.
    value = std::clamp(value, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
    if (value == m_nValue) return;
    m_nValue = value;
    Invalidate();
}

RECT CProgressUI::FilledRect() const {
    RECT rc = m_rcItem;
    // An empty range gives an empty rectangle at the top-left corner, so nothing is painted.
    if (m_nMax <= m_nMin) return RECT{rc.left, rc.top, rc.left, rc.top};
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    if (m_bHorizontal) {
        // Width 200, range 0 to 100, value 25: right becomes left + 50.
        rc.right = rc.left + static_cast<int>(static_cast<float>((m_nValue - m_nMin) * w) / (m_nMax - m_nMin));
    } else {
        // Height 100, range 0 to 100, value 25: top moves down 75, filling the bottom 25 pixels.
        rc.top = rc.top + static_cast<int>(static_cast<float>(h * (m_nMax - m_nValue)) / (m_nMax - m_nMin));
    }
    return rc;
}

void CProgressUI::PaintForeColor(cairo_t* cr) {
    if (m_dwForeColor == 0) return;
    const CDuiRect fill(FilledRect());
    if (fill.IsEmpty()) return;
    render::FillRect(cr, fill, m_dwForeColor);
}

void CProgressUI::PaintForeImage(cairo_t* cr) {
    if (m_sForeImage.empty()) return;
    const CDuiRect fill(FilledRect());
    if (fill.IsEmpty()) return;
    // The picture is cut, not squeezed: the filled part shows its start.
    RECT dest{fill.left - m_rcItem.left, fill.top - m_rcItem.top, fill.right - m_rcItem.left,
              fill.bottom - m_rcItem.top};
    char modify[160];
    std::snprintf(modify, sizeof modify, "dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", dest.left, dest.top, dest.right,
                  dest.bottom, dest.left, dest.top, dest.right, dest.bottom);
    DrawImage(cr, m_sForeImage, modify);
}

void CProgressUI::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "hor") SetHorizontal(ParseBool(value));
    else if (name == "min") SetMinValue(ParseInt(value));
    else if (name == "max") SetMaxValue(ParseInt(value));
    else if (name == "value") SetValue(ParseInt(value));
    else CLabelUI::SetAttribute(name, value);
}

}  // namespace cvkit
