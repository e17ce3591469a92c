// What the window reports, received by the local collectors over loopback:
// the try-again label ("First", then "Retry") and the close position of a
// window closed from the failure page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configure.h"
#include "install/window_messages.h"
#include "maker_services.h"
#include "telemetry/single_user_log.h"
#include "ui/main_window/install_ui_mainwnd.h"
#include "ui_test_support.h"

using namespace cvkit;

namespace {

// Each "%XX" becomes the byte that the two hex digits give. A '%' without two characters after it
// is copied as it is, and '+' is not turned into a space.
std::string UrlDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The decoded step-event hits that name the action, in the order received.
std::vector<std::string> Hits(const cvtest::MakerServices& svc, const std::string& action) {
    // Step events arrive as queries on /g/collect. A hit is any decoded query that contains the
    // action text.
    std::vector<std::string> out;
    for (const auto& r : svc.RequestsTo("/g/collect")) {
        const std::string q = UrlDecode(r["query"].asString());
        if (q.find(action) != std::string::npos) out.push_back(q);
    }
    return out;
}

}  // namespace

TEST(WindowTelemetry, RetryLabelsAndTheClosePositionReachTheCollectors) {
    uitest::InitOnce();
    uitest::UseSkin();
    uitest::FreshRegistry();
    cvtest::MakerServices svc(uitest::WorkDir() + "/services");
    ASSERT_TRUE(svc.Running());
    // Every collector endpoint points at the local services, so the test needs no outside network.
    std::string services = "<VerticalLayout><VerticalLayout name=\"Service_config\" visible=\"false\">";
    for (const char* key : {"CollectorUrl", "CollectorTestUrl", "Ga4Url", "GaV1Url", "ExceptionUrl"})
        services += "<Label name=\"" + std::string(key) + "\" text=\"" + svc.BaseUrl() + "\"/>";
    services += "<Label name=\"Ga4MeasurementId\" text=\"G-LOCALTEST\"/></VerticalLayout></VerticalLayout>";
    CConfigure& cfg = CConfigure::GetInstance();
    cfg.loadConfigureFromText(uitest::ProductXml(), services);
    cfg.isRetry = false;
    // The telemetry front end takes its endpoints when it is first used.
    CSingleUserLog& log = CSingleUserLog::GetInstance();
    log.InitReportInfo(cfg.downloaderId, cfg.siteId, cfg.getSoftwareName(), cfg.getDownloadUrl(), false, 0);

    auto* wnd = new InstallUIMainWnd;
    // No worker threads start, and every message box is answered with 1 at once, so the messages
    // sent below run the window's state changes directly.
    wnd->SetStartBackgroundThreads(false);
    wnd->SetStartInstallWorker(false);
    wnd->SetMessageBoxAnswerer([](int) { return 1; });
    ASSERT_NE(wnd->Create(nullptr, "Lumora Pixelle", 0x800A0000, 0, 0, 0, 600, 400), nullptr);
    auto* edit = dynamic_cast<CEditUI*>(wnd->PaintManager().FindControl("install_file_path_edit"));
    edit->SetText(uitest::WorkDir() + "/telemetry/Lumora");
    TNotifyUI retry;
    retry.sType = "click";
    retry.pSender = wnd->PaintManager().FindControl("retry_btn");

    // Three failures with two retries between them. This should give three DownFail events and two
    // ClickTryAgain events, the first labelled "First" and the later ones "Retry".
    ASSERT_EQ(wnd->BeginInstallTask(), 0);
    wnd->SendMessage(cvmsg::WM_DOWNLOAD_FAILED, 0, 0);
    wnd->OnClick(retry);
    wnd->SendMessage(cvmsg::WM_DOWNLOAD_FAILED, 0, 0);
    wnd->OnClick(retry);
    wnd->SendMessage(cvmsg::WM_DOWNLOAD_FAILED, 0, 0);
    TNotifyUI close;
    close.sType = "click";
    close.pSender = wnd->PaintManager().FindControl("closebtn");
    wnd->OnClick(close);  // from the result page the window closes at once
    // The close button on the result page destroys the window. The test waits until its handle is
    // no longer valid.
    ASSERT_TRUE(uitest::PumpUntil([&] { return !IsWindow(wnd->GetHWND()); }, 5000));

    // Telemetry is sent in the background, so the test turns the loop until both try-again hits
    // have arrived, or until 20 seconds have passed.
    ASSERT_TRUE(uitest::PumpUntil([&] { return Hits(svc, "8-1.ClickTryAgain").size() >= 2; }, 20000));
    const auto tries = Hits(svc, "8-1.ClickTryAgain");
    EXPECT_NE(tries[0].find("First"), std::string::npos) << tries[0];
    EXPECT_NE(tries[1].find("Retry"), std::string::npos) << tries[1];
    const auto fails = Hits(svc, "8.DownFail");
    ASSERT_EQ(fails.size(), 3u);
    EXPECT_NE(fails[0].find("First"), std::string::npos) << fails[0];
    EXPECT_NE(fails[2].find("Retry"), std::string::npos) << fails[2];

    std::string funnel;
    // The funnel bodies on /collect are gathered again on each pass, until close05 shows up in
    // them.
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
            funnel.clear();
            for (const auto& r : svc.RequestsTo("/collect")) funnel += r["body"].asString();
            return funnel.find("close05") != std::string::npos;
        },
        20000))
        << funnel;
    EXPECT_NE(funnel.find("ClickTryAgainType"), std::string::npos);
    delete wnd;
}
