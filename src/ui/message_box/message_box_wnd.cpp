/*
 * A modal message box whose texts depend on its type and language. RunModal creates and shows it,
 * and InitWindow finds its controls and fills the texts. OnClick closes it with 1 for yes, 2 for
 * no, and 1 or 2 for the close button depending on the type. Under AutoRun a one-second timer
 * presses yes when no "no" button is visible. The object deletes itself in OnFinalMessage, so
 * callers use only the returned code.
 */
#include "ui/message_box/message_box_wnd.h"

#include "config/configure.h"
#include "install/window_messages.h"
#include "ui/localisation/language_file.h"
#include "ui/localisation/language_rules.h"
#include "ui/localisation/message_texts.h"
#include "ui/message_box/open_url.h"
#include "util/function_impl.h"
#include "util/language_table.h"
#include "util/logging.h"

using namespace cvkit;

MessageBoxWnd::MessageBoxWnd(int type, int lang) : msgType(type), language(lang) {}

int MessageBoxWnd::RunModal(HWND parent) {
    parentWindow = parent;
    Create(parent, "MSGUIDemo", 0x96C80000, 0, 0, 0, 452, 190);
    // A parent is restored first, so it is not left minimised behind the modal box.
    if (parent != nullptr) cvkit::SendMessage(parent, WM_SYSCOMMAND, SC_RESTORE, 0);
    CenterWindow();
    ShowWindow(true, true);
    // The object deletes itself inside ShowModal; only the result is used after.
    return static_cast<int>(ShowModal());
}

void MessageBoxWnd::OnFinalMessage(HWND hwnd) {
    WindowImplBase::OnFinalMessage(hwnd);
    delete this;
}

LRESULT MessageBoxWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The timer is killed before the click so that yes is pressed only once.
    if (msg == WM_TIMER && wParam == kAutoRunTimer && FuntionImpl::IsAutoRun()) {
        cvkit::KillTimer(GetHWND(), kAutoRunTimer);
        ClickYes();
        return 0;
    }
    return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

// This builds a click from yesButton; when the button is missing, nothing happens.
void MessageBoxWnd::ClickYes() {
    TNotifyUI click;
    click.sType = DUI_MSGTYPE_CLICK;
    click.pSender = yesButton;
    if (yesButton != nullptr) OnClick(click);
}

void MessageBoxWnd::InitWindow() {
    CV_LOG << " Error Msg Box Tip: " << msgType;
    if (m_PaintManager.GetRoot() == nullptr) {
        // Without its form the box has no button to answer with: it closes
        // at once and counts as "no".
        CV_LOG << " the message box's form could not be loaded; the box closes with 2";
        Close(2);
        return;
    }
    closeButton = m_PaintManager.FindControl("closebtn");
    minButton = m_PaintManager.FindControl("minbtn");
    yesButton = m_PaintManager.FindControl("btn_yes");
    noButton = m_PaintManager.FindControl("btn_no");
    describeText = dynamic_cast<CLabelUI*>(m_PaintManager.FindControl("msg_describe"));
    questionText = dynamic_cast<CLabelUI*>(m_PaintManager.FindControl("msg_question"));
    iconImage = m_PaintManager.FindControl("iconimage");
    // DownloadNotice keeps the texts of its form unchanged.
    if (msgType != DownloadNotice) FillTexts();
    // FillTexts has already hidden the "no" button for most types, so AutoRun confirms those and
    // leaves a visible yes/no choice alone.
    if (FuntionImpl::IsAutoRun() && (noButton == nullptr || !noButton->IsVisible()))
        cvkit::SetTimer(GetHWND(), kAutoRunTimer, 1000);
}

void MessageBoxWnd::FillTexts() {
    cvlocal::LanguageTexts texts;
    if (!cvlocal::LoadLanguageTexts(language, texts)) return;
    if (describeText != nullptr) describeText->SetShowHtml(true);
    CConfigure& cfg = CConfigure::GetInstance();
    // Negative byte counts are clamped to 0 before the unsigned conversion, so they cannot become
    // huge values.
    const cvlocal::MessageBoxTexts t = cvlocal::BuildMessageBoxTexts(
        texts.messagePage, msgType, static_cast<uint64_t>(cfg.getFreeSpaceBytes() < 0 ? 0 : cfg.getFreeSpaceBytes()),
        static_cast<uint64_t>(cfg.getRequiredSpaceBytes() < 0 ? 0 : cfg.getRequiredSpaceBytes()));
    // Only Cancel and Agree keep the "no" button.
    const bool noShown = msgType == Cancel || msgType == Agree;
    if (!noShown && noButton != nullptr) noButton->SetVisible(false);
    if (msgType == Cancel && iconImage != nullptr) iconImage->SetVisible(false);
    if (yesButton != nullptr) yesButton->SetText(t.yes);
    if (noButton != nullptr) noButton->SetText(t.no);
    if (describeText != nullptr) describeText->SetText(t.main);
    if (msgType == NoEnoughSpace && cfg.getUiLanguage() == Arabic && describeText != nullptr) {
        // Arabic reads from the right: plain text, right-aligned, right to left.
        describeText->SetShowHtml(false);
        describeText->SetTextStyle(describeText->GetTextStyle() | DT_RIGHT | DT_RTLREADING);
    }
    if (questionText != nullptr) questionText->SetText(t.question);
}

void MessageBoxWnd::Notify(TNotifyUI& msg) {
    // Link 0 opens the privacy URL and link 1 the licence URL, both for the UI language's code;
    // any other link passes an empty URL. The base Notify still runs afterwards.
    if (msgType == Agree && EqualsNoCase(msg.sType, DUI_MSGTYPE_LINK)) {
        CConfigure& cfg = CConfigure::GetInstance();
        const std::string code = FuntionImpl::GetLanguageCode(cfg.getUiLanguage());
        std::string url;
        if (msg.wParam == 0) {
            url = cfg.getLocalizedPrivacyUrl(code);
            CV_LOG << "msgbox Open Privacy Url: " << url;
        } else if (msg.wParam == 1) {
            url = cfg.getLocalizedLicenseUrl(code);
            CV_LOG << "msgbox Open License Url: " << url;
        }
        OpenWithDesktop(url);
    }
    WindowImplBase::Notify(msg);
}

void MessageBoxWnd::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) return;
    const std::string& name = msg.pSender->GetName();
    // For these types, both close and yes post a request to the parent to clear app data, without
    // waiting for it.
    const bool clearsData = msgType == InstallRunTimeOut || msgType == MD5Fail;
    if (name == "closebtn") {
        if (clearsData) cvkit::PostMessage(parentWindow, cvmsg::WM_CLEAR_APP_DATA, 0, 0);
        // Closing counts as yes (1) for Cancel and as no (2) for every other type.
        Close(msgType == Cancel ? 1 : 2);
    } else if (name == "minbtn") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == "btn_yes") {
        if (clearsData) cvkit::PostMessage(parentWindow, cvmsg::WM_CLEAR_APP_DATA, 0, 0);
        Close(1);
    } else if (name == "btn_no") {
        // "No" on Cancel hides the box and its parent before closing with 2.
        if (msgType == Cancel) {
            cvkit::ShowWindow(GetHWND(), SW_HIDE);
            if (parentWindow != nullptr) cvkit::ShowWindow(parentWindow, SW_HIDE);
        }
        Close(2);
    }
}
