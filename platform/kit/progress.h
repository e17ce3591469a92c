// CProgressUI: a bar between min and max. The background ("bkimage",
// "bkcolor") is drawn whole; the filled part is drawn with "forecolor" and
// "foreimage" cut to the value.
#pragma once

#include "platform/kit/label.h"

namespace cvkit {

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    std::string GetClass() const override { return "ProgressUI"; }
    CControlUI* GetInterface(const std::string& name) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal = true);
    int GetMinValue() const { return m_nMin; }
    void SetMinValue(int value);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int value);
    int GetValue() const { return m_nValue; }
    // Clamped to min..max.
    void SetValue(int value);

    void SetAttribute(const std::string& name, const std::string& value) override;
    void PaintForeColor(cairo_t* cr) override;
    void PaintForeImage(cairo_t* cr) override;

protected:
    // The filled part in window coordinates.
    RECT FilledRect() const;

    bool m_bHorizontal = true;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
};

}  // namespace cvkit
