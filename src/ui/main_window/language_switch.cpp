// Applying a UI language to the main window: the licence text, the texts of
// the language file's "install_page", the progress format and the inset of
// the licence bar; and the choice of the combo item at start.
#include "config/configure.h"
#include "ui/localisation/language_file.h"
#include "ui/localisation/language_rules.h"
#include "ui/main_window/install_ui_mainwnd.h"
#include "util/language_table.h"
#include "util/logging.h"

using namespace cvkit;

void InstallUIMainWnd::SetLanguage(int language) {
    CConfigure& cfg = Cfg();
    cfg.setUiLanguage(language);

    CControlUI* licence = m_PaintManager.FindControl(GetLanguageInfo(language).licenseControl);
    if (licence != nullptr && licenseText != nullptr) licenseText->SetText(licence->GetText());

    cvlocal::LanguageTexts texts;
    if (cvlocal::LoadLanguageTexts(language, texts) && texts.installPage.present) {
        const auto& entries = texts.installPage.entries;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->name == "install_label") {
                // The progress format: shown only through SetProgress, never as it is.
                installLabelFormat = it->text;
                continue;
            }
            CControlUI* control = m_PaintManager.FindControl(it->name);
            if (control == nullptr) continue;
            if (it->name != "extra_text" || cfg.isExtraTextProduct()) control->SetText(it->text);
        }
    } else {
        CV_LOG << " language file of language " << language << " has no install_page; the texts stay";
    }

    if (auto* bar = dynamic_cast<CContainerUI*>(m_PaintManager.FindControl("layout_bottom_set"))) {
        const cvlocal::Inset inset = cvlocal::BottomBarInset(language);
        bar->SetInset(RECT{inset.left, inset.top, inset.right, inset.bottom});
    }
}

void InstallUIMainWnd::SelectLanguageInCombo() {
    int language = Cfg().getUiLanguage();
    if (languageCombo != nullptr) {
        std::vector<std::string> codes;
        for (int i = 0; i < languageCombo->GetCount(); ++i) {
            CControlUI* item = languageCombo->GetItemAt(i);
            codes.push_back(item != nullptr ? item->GetUserData() : "");
        }
        const int index = cvlocal::ChooseComboItem(codes, language);
        if (index >= 0) languageCombo->SelectItem(index, false, false);
    }
    SetLanguage(language);
}

std::string InstallUIMainWnd::GetLocalizedText(const std::string& name) const {
    return cvlocal::GetLocalizedText(Cfg().getUiLanguage(), name);
}
