/*
 * Builds a control tree from form markup. Create reads a skin file through
 * CPaintManagerUI::ReadResourceFile and passes the text to CreateFromText, which resets
 * m_lastError, stores the callback and calls ParseDocument at depth 0. ParseDocument parses with
 * tinyxml2, gives a Window root's attributes to the manager, then hands the first element to
 * Parse. Parse walks the siblings: it feeds Font and Default/Style entries to the manager,
 * re-enters ParseDocument one level deeper for each Include, and creates other elements through
 * the factory or the callback, recursing into their children. m_callback and m_lastError are
 * shared by the whole recursion, including included forms.
 */
#include "platform/kit/dialog_builder.h"

#include <tinyxml2.h>

#include "platform/kit/container.h"
#include "platform/kit/control_factory.h"
#include "platform/kit/paint_manager.h"
#include "platform/os/debug_output.h"

namespace cvkit {

namespace {
// Caps Include recursion, so a form that includes itself stops after this many levels instead of
// recursing without end.
constexpr int kMaxIncludeDepth = 16;

// A missing attribute becomes an empty string, so callers never handle a null pointer.
std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v != nullptr ? std::string(v) : std::string();
}
}  // namespace

CControlUI* CDialogBuilder::Create(const std::string& skinFile, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager, CControlUI* parent) {
    std::string xml;
    if (!CPaintManagerUI::ReadResourceFile(skinFile, xml)) {
        m_lastError = "form not found: " + skinFile;
        cvos::OutputDebugString("cvkit: " + m_lastError);
        return nullptr;
    }
    return CreateFromText(xml, callback, manager, parent);
}

CControlUI* CDialogBuilder::CreateFromText(const std::string& xml, IDialogBuilderCallback* callback,
                                           CPaintManagerUI* manager, CControlUI* parent) {
    // Kept after the call returns; Parse reads it at every nesting level, including included
    // forms.
    m_callback = callback;
    m_lastError.clear();
    return ParseDocument(xml, parent, manager, 0);
}

CControlUI* CDialogBuilder::ParseDocument(const std::string& xml, CControlUI* parent, CPaintManagerUI* manager,
                                          int depth) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS) {
        m_lastError = std::string("form is not well-formed: ") + doc.ErrorStr();
        cvos::OutputDebugString("cvkit: " + m_lastError);
        return nullptr;
    }
    tinyxml2::XMLElement* root = doc.RootElement();
    if (root == nullptr) return nullptr;
    // A Window root is only a wrapper: the form's controls are its child elements.
    if (std::string(root->Name()) == "Window") {
        // Window attributes apply only to the top form, not to included ones.
        if (manager != nullptr && depth == 0) {
            for (const tinyxml2::XMLAttribute* a = root->FirstAttribute(); a != nullptr; a = a->Next()) {
                manager->SetWindowAttribute(a->Name(), a->Value());
            }
        }
        // A Window with no child elements gives a null first element, so Parse's loop never runs
        // and null is returned.
        return Parse(root->FirstChildElement(), parent, manager, depth);
    }
    return Parse(root, parent, manager, depth);
}

CControlUI* CDialogBuilder::Parse(tinyxml2::XMLElement* first, CControlUI* parent, CPaintManagerUI* manager,
                                  int depth) {
    CControlUI* result = nullptr;
    // Stays null when there is no parent, or when the parent's GetInterface("Container") gives
    // null; controls then cannot be added to it (see below).
    auto* container = parent != nullptr ? static_cast<CContainerUI*>(parent->GetInterface("Container")) : nullptr;
    for (tinyxml2::XMLElement* node = first; node != nullptr; node = node->NextSiblingElement()) {
        const std::string element = node->Name();
        if (element == "Font") {
            if (manager == nullptr) continue;
            // A Font without a usable id, or with a negative one, is skipped; size falls back to
            // 12.
            const int id = ParseInt(Attr(node, "id"), -1);
            if (id < 0) continue;
            manager->AddFont(id, Attr(node, "name"), ParseInt(Attr(node, "size"), 12), ParseBool(Attr(node, "bold")),
                             ParseBool(Attr(node, "underline")), ParseBool(Attr(node, "italic")),
                             ParseBool(Attr(node, "shared")));
            continue;
        }
        // Default and Style are handled the same way. The stored value is looked up by element
        // name further down and applied to every later control of that element.
        if (element == "Default" || element == "Style") {
            if (manager != nullptr) {
                manager->AddDefaultAttributeList(Attr(node, "name"), Attr(node, "value"), ParseBool(Attr(node, "shared")));
            }
            continue;
        }
        if (element == "Include") {
            if (depth >= kMaxIncludeDepth) {
                m_lastError = "includes nested too deeply";
                cvos::OutputDebugString("cvkit: " + m_lastError);
                continue;
            }
            const std::string source = Attr(node, "source");
            std::string xml;
            if (!CPaintManagerUI::ReadResourceFile(source, xml)) {
                cvos::OutputDebugString("cvkit: included form not found: " + source);
                continue;
            }
            // At least one copy. Each copy is parsed again from the same text at depth + 1, so
            // count="3" adds three separate subtrees to the same parent.
            const int count = std::max(1, ParseInt(Attr(node, "count"), 1));
            for (int i = 0; i < count; ++i) {
                CControlUI* included = ParseDocument(xml, parent, manager, depth + 1);
                // Only the first included root becomes this level's result.
                if (result == nullptr) result = included;
            }
            continue;
        }
        if (element == "Image") continue;  // pictures are loaded on first use

        // The factory is asked first, so a callback cannot replace a built-in element name.
        CControlUI* control = CControlFactory::GetInstance()->CreateControl(element);
        if (control == nullptr && m_callback != nullptr) control = m_callback->CreateControl(element);
        if (control == nullptr) {
            cvos::OutputDebugString("cvkit: unknown element " + element);
            continue;
        }
        // The default style is applied first and the element's own attributes afterwards, so an
        // explicit attribute is set last and can override the style.
        if (manager != nullptr) {
            const std::string style = manager->GetDefaultAttributeList(element);
            if (!style.empty()) control->ApplyAttributeList(style);
        }
        for (const tinyxml2::XMLAttribute* a = node->FirstAttribute(); a != nullptr; a = a->Next()) {
            control->SetAttribute(a->Name(), a->Value());
        }
        // Children are parsed with this control as their parent before it joins its own parent. If
        // the control is not a container, each child reaches the branch below and is deleted with
        // a debug message.
        if (node->FirstChildElement() != nullptr) Parse(node->FirstChildElement(), control, manager, depth);
        // Without a container, the first top-level control becomes the result and any later one is
        // deleted. When a non-container parent is given, every control is deleted.
        if (container != nullptr) {
            container->Add(control);
        } else if (parent != nullptr || result != nullptr) {
            // Only one root: a second top-level element has no place.
            cvos::OutputDebugString("cvkit: element " + element + " has no container");
            delete control;
            continue;
        }
        // The result is the first control created at this level; nested Parse results are not
        // used.
        if (result == nullptr) result = control;
    }
    return result;
}

}  // namespace cvkit
