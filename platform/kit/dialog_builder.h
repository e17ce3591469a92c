// CDialogBuilder: builds a control tree from a form of the skin (tinyxml2).
// Reads the window element's attributes, <Font>, <Default> and <Include>
// (another form pulled in at that place), and creates one control per
// element through CControlFactory, applying the element's attributes in
// order after any <Default> style of its class.
#pragma once

#include <string>

#include "platform/kit/control.h"

namespace tinyxml2 {
class XMLElement;
}

namespace cvkit {

class CPaintManagerUI;

class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    // Creates a control for an element the factory does not know.
    virtual CControlUI* CreateControl(const std::string& element) = 0;
};

class CDialogBuilder {
public:
    // Builds from a skin file ("InstallMainWnd.xml", "language\\x.xml").
    // With a manager the tree is attached to nothing yet, but fonts, styles
    // and window attributes go to that manager. Null when the file is
    // missing or not well-formed.
    CControlUI* Create(const std::string& skinFile, IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // The same from markup text.
    CControlUI* CreateFromText(const std::string& xml, IDialogBuilderCallback* callback = nullptr,
                               CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    const std::string& GetLastError() const { return m_lastError; }

private:
    CControlUI* Parse(tinyxml2::XMLElement* first, CControlUI* parent, CPaintManagerUI* manager, int depth);
    CControlUI* ParseDocument(const std::string& xml, CControlUI* parent, CPaintManagerUI* manager, int depth);

    IDialogBuilderCallback* m_callback = nullptr;
    std::string m_lastError;
};

}  // namespace cvkit
