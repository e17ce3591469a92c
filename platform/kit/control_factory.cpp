/*
 * Creates controls from form element names. A fixed table of built-in names is checked first, then
 * creators registered at run time under the class name "C" + element + "UI". A single factory
 * lives in a function-local static. Unknown names give null, and a created control is a fresh
 * object from new.
 */
#include "platform/kit/control_factory.h"

#include "platform/kit/button.h"
#include "platform/kit/combo.h"
#include "platform/kit/container.h"
#include "platform/kit/edit.h"
#include "platform/kit/label.h"
#include "platform/kit/progress.h"

namespace cvkit {

CControlFactory* CControlFactory::GetInstance() {
    // The static is built on first call, and C++ makes that initialization thread-safe.
    static CControlFactory factory;
    return &factory;
}

void CControlFactory::RegistControl(const std::string& className, CreateClass creator) {
    // Registering a name that already exists replaces its creator.
    m_creators[className] = creator;
}

CControlUI* CControlFactory::CreateControl(const std::string& element) {
    // Built-ins win: "Button" always yields CButtonUI, even if a creator is registered under
    // "CButtonUI".
    static const std::map<std::string, CreateClass> builtIn = {
        {"Control", [] { return static_cast<CControlUI*>(new CControlUI); }},
        {"Container", [] { return static_cast<CControlUI*>(new CContainerUI); }},
        {"VerticalLayout", [] { return static_cast<CControlUI*>(new CVerticalLayoutUI); }},
        {"HorizontalLayout", [] { return static_cast<CControlUI*>(new CHorizontalLayoutUI); }},
        {"TabLayout", [] { return static_cast<CControlUI*>(new CTabLayoutUI); }},
        {"Label", [] { return static_cast<CControlUI*>(new CLabelUI); }},
        {"Text", [] { return static_cast<CControlUI*>(new CTextUI); }},
        {"RichEdit", [] { return static_cast<CControlUI*>(new CRichEditUI); }},
        {"Button", [] { return static_cast<CControlUI*>(new CButtonUI); }},
        {"Option", [] { return static_cast<CControlUI*>(new COptionUI); }},
        {"CheckBox", [] { return static_cast<CControlUI*>(new CCheckBoxUI); }},
        {"Combo", [] { return static_cast<CControlUI*>(new CComboUI); }},
        {"ListLabelElement", [] { return static_cast<CControlUI*>(new CListLabelElementUI); }},
        {"Edit", [] { return static_cast<CControlUI*>(new CEditUI); }},
        {"Progress", [] { return static_cast<CControlUI*>(new CProgressUI); }},
    };
    auto it = builtIn.find(element);
    if (it != builtIn.end()) return it->second();
    // For example, element "Chart" looks up "CChartUI".
    auto reg = m_creators.find("C" + element + "UI");
    if (reg != m_creators.end()) return reg->second();
    return nullptr;
}

}  // namespace cvkit
