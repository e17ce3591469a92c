// MessageBoxWnd: the installer's own modal message box. Each question or
// warning is one kind (EnumMsgType); the texts come from the "message_page"
// of a language file. Returns 1 (yes-button) or 2 (no-button or a close that
// means no). Boxes of kinds 6 and 7 also ask their parent to delete the
// downloaded package.
#pragma once

#include <string>

#include "platform/kit/kit.h"

enum EnumMsgType {
    MsgNone = 0,
    MsgReserved1 = 1,
    Cancel = 2,
    AppExist = 3,
    PathError = 4,
    DownloadNotice = 5,
    InstallRunTimeOut = 6,
    MD5Fail = 7,
    UrlFail = 8,
    InternetFail = 9,
    InternetTimeout = 10,
    NoEnoughSpace = 11,
    ClickShortcutToLaunch = 12,
    NotSupportSystem = 13,
    NotSupportCountry = 14,
    Agree = 15,
};

class MessageBoxWnd : public cvkit::WindowImplBase {
public:
    static constexpr cvkit::UINT kAutoRunTimer = 777;

    // Create on the heap: the object frees itself when its window is gone.
    MessageBoxWnd(int msgType, int language);

    // Shows the box (owned by parent when given) and returns its result.
    int RunModal(cvkit::HWND parent);

    std::string GetWindowClassName() const override { return "MESSAGEBOX_UI_Frame"; }
    std::string GetSkinFile() override { return msgType == DownloadNotice ? "MessageBox_down.xml" : "MessageBox.xml"; }
    cvkit::LRESULT HandleMessage(cvkit::UINT msg, cvkit::WPARAM wParam, cvkit::LPARAM lParam) override;
    void InitWindow() override;
    void Notify(cvkit::TNotifyUI& msg) override;
    void OnClick(cvkit::TNotifyUI& msg) override;
    void OnFinalMessage(cvkit::HWND hwnd) override;

    int MsgType() const { return msgType; }

private:
    ~MessageBoxWnd() override = default;
    void FillTexts();
    void ClickYes();

    cvkit::HWND parentWindow = nullptr;
    int msgType;
    int language;
    cvkit::CControlUI* minButton = nullptr;
    cvkit::CControlUI* closeButton = nullptr;
    cvkit::CControlUI* yesButton = nullptr;
    cvkit::CControlUI* noButton = nullptr;
    cvkit::CLabelUI* describeText = nullptr;
    cvkit::CLabelUI* questionText = nullptr;
    cvkit::CControlUI* iconImage = nullptr;
};
