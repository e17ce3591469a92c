// CControlFactory: creates controls by class name. The kit's own elements
// are built in; a program registers its own classes with RegistControl under
// "C" + element + "UI" (the element "ProgressEx" finds "CProgressExUI").
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/kit/control.h"

namespace cvkit {

using CreateClass = CControlUI* (*)();

class CControlFactory {
public:
    static CControlFactory* GetInstance();
    // A kit control for a built-in element name, or a registered class for
    // "C%sUI"; null when neither exists.
    CControlUI* CreateControl(const std::string& element);
    void RegistControl(const std::string& className, CreateClass creator);

private:
    std::map<std::string, CreateClass> m_creators;
};

}  // namespace cvkit
