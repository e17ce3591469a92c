// The main window on the offscreen host with the real skin: the messages the
// worker posts, the close positions, the failure boxes, the pre-install
// checks and the licence refusal. Message boxes are answered by the test
// (the box itself has its own tests); no install worker is started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "config/configure.h"
#include "install/window_messages.h"
#include "platform/os/process_spawn.h"
#include "platform/os/registry.h"
#include "platform/os/special_folders.h"
#include "maker_services.h"
#include "ui/main_window/install_ui_mainwnd.h"
#include "ui/main_window/start_target_main_exe.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;
using namespace cvkit;

namespace {

// Mount points of the test's own: folders under the work folder, each with
// the free space the test gives it.
class FakeDisks : public DiskFacts {
public:
    // A path belongs to the longest key that is a text prefix of it; each key's value is what
    // FreeSpaceOf reports.
    std::map<std::string, uint64_t> freeByMount;  // mount point -> free bytes
    // Returned unchanged by BestMountPoint; left empty, it means there is no suggestion.
    std::optional<std::string> best;

    // The longest matching prefix wins. For "<work>/big/Apps/Lumora", with keys for the download
    // folder, "<work>/small" and "<work>/big", the result is "<work>/big". A path with no matching
    // key gets "/".
    std::string MountPointOf(const std::string& path) override {
        std::string found = "/";
        for (const auto& [mount, free] : freeByMount)
            if (path.rfind(mount, 0) == 0 && mount.size() > found.size()) found = mount;
        return found;
    }
    // Reports failure when the path's mount point has no entry, which includes the "/" fallback
    // unless a test adds "/" itself.
    bool FreeSpaceOf(const std::string& path, uint64_t& free) override {
        auto it = freeByMount.find(MountPointOf(path));
        if (it == freeByMount.end()) return false;
        free = it->second;
        return true;
    }
    std::optional<std::string> BestMountPoint() override { return best; }
};

// Every test starts with fresh skin, registry and product settings loaded from the product map,
// which is empty unless the test fills it and reloads.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::InitOnce();
        uitest::UseSkin();
        uitest::FreshRegistry();
        uitest::LoadProduct(product);
    }
    void TearDown() override { CloseWindow(); }

    // Background threads and the install worker stay off, so only the messages a test sends or
    // pumps move the window. Every message box is answered by the lambda, which records its kind
    // and returns answer.
    InstallUIMainWnd& Open() {
        wnd = new InstallUIMainWnd;
        wnd->SetStartBackgroundThreads(false);
        wnd->SetStartInstallWorker(false);
        wnd->SetMessageBoxAnswerer([this](int kind) {
            boxes.push_back(kind);
            return answer;
        });
        // A failed Create is recorded as a failure, but the window object is still returned and
        // later deleted by CloseWindow.
        EXPECT_NE(wnd->Create(nullptr, "Lumora Pixelle", 0x800A0000, 0, 0, 0, 600, 400), nullptr);
        return *wnd;
    }
    // Safe to call twice because of the null check; loops call it to get a fresh window per case,
    // and TearDown catches the last one.
    void CloseWindow() {
        if (wnd == nullptr) return;
        wnd->DestroyWindow();
        delete wnd;
        wnd = nullptr;
    }
    // dynamic_cast turns a control of another type into null, so a wrong skin shows up as a crash
    // at the call site rather than a wrong reading.
    template <typename T>
    T* Control(const char* name) {
        return dynamic_cast<T*>(wnd->PaintManager().FindControl(name));
    }
    int Bar() { return Control<CProgressUI>("install_progress")->GetValue(); }
    int MainTab() { return Control<CTabLayoutUI>("main_tablayout")->GetCurSel(); }
    std::string EditText() { return Control<CEditUI>("install_file_path_edit")->GetText(); }
    void SetEdit(const std::string& text) { Control<CEditUI>("install_file_path_edit")->SetText(text); }
    // The lParam is always 0. Tests read the effects right after this returns, so the handler has
    // run by then, unlike posted messages, which need a Pump.
    void Send(UINT msg, WPARAM w = 0) { wnd->SendMessage(msg, w, 0); }
    // An install folder inside the work folder.
    std::string Folder(const std::string& name) { return uitest::WorkDir() + "/" + name; }

    // Settings handed to LoadProduct; launch tests set admin_flag and reload before opening the
    // window.
    std::map<std::string, std::string> product;
    InstallUIMainWnd* wnd = nullptr;
    // Kinds of every message box shown, in the order they appeared; tests clear it between steps.
    std::vector<int> boxes;
    // What every box returns. In these tests 1 is consent or "continue" and 2 is refusal or
    // "close", as the licence and exit tests show.
    int answer = 1;
};

}  // namespace

TEST_F(MainWindowTest, OpensOnTheFrontPageWithTheDefaultFolder) {
    InstallUIMainWnd& w = Open();
    EXPECT_EQ(MainTab(), 0);
    // Page state 2 on the front page; failure and finish pages later report 1.
    EXPECT_EQ(w.PageState(), 2);
    const std::string expected = cvos::ProgramFilesFolder() + "/Lumora/Lumora Pixelle";
    EXPECT_EQ(w.DefaultInstallPath(), expected);
    EXPECT_EQ(EditText(), expected);
    // Settings panel closed: the front page alone is 371 pixels high.
    EXPECT_EQ(w.GetWindowRect().bottom - w.GetWindowRect().top, 371);
    EXPECT_EQ(w.ClosePositionNow(), "close01");
    EXPECT_EQ(w.InstallLabelFormat(), "%0.f%%");
}

TEST_F(MainWindowTest, SettingsToggleGrowsTheWindowTo571AndBack) {
    InstallUIMainWnd& w = Open();
    auto* option = Control<COptionUI>("install_setting");
    option->Selected(true, true);
    EXPECT_EQ(w.GetWindowRect().bottom - w.GetWindowRect().top, 571);
    option->Selected(false, true);
    EXPECT_EQ(w.GetWindowRect().bottom - w.GetWindowRect().top, 371);
}

TEST_F(MainWindowTest, ProgressNeverMovesBackWhateverTheOrderOfMessages) {
    InstallUIMainWnd& w = Open();
    SetEdit(Folder("ordered"));
    // 0 means the pre-install checks passed and the window moved to the running tab (1), which is
    // 360 pixels high; -1 means it stayed on the front tab.
    ASSERT_EQ(w.BeginInstallTask(), 0);
    EXPECT_EQ(MainTab(), 1);
    EXPECT_EQ(w.GetWindowRect().bottom - w.GetWindowRect().top, 360);

    Send(cvmsg::WM_SET_PROGRESS, 30);
    EXPECT_EQ(Bar(), 30);
    EXPECT_EQ(Control<CLabelUI>("install_label")->GetText(), "30%");
    // A lower value than the one shown is ignored, and so is a late download percentage after the
    // jump to 65.
    Send(cvmsg::WM_SET_PROGRESS, 20);
    EXPECT_EQ(Bar(), 30);
    Send(cvmsg::WM_DOWNLOAD_COMPLETE);
    EXPECT_EQ(Bar(), 65);
    Send(cvmsg::WM_SET_PROGRESS, 50);  // a late download percentage
    EXPECT_EQ(Bar(), 65);

    // The download thread's callback only posts; the loop applies it.
    std::thread download([&w] { w.OnDownloadProgress(10, 100); });
    // After join the callback has returned, but the bar only changes once the message loop runs;
    // 10 of 100 bytes maps below 65, so the bar stays put.
    download.join();
    uitest::Pump(50);
    EXPECT_EQ(Bar(), 65);
}

TEST_F(MainWindowTest, DownloadProgressFromTheEngineReachesTheBar) {
    InstallUIMainWnd& w = Open();
    SetEdit(Folder("progress"));
    ASSERT_EQ(w.BeginInstallTask(), 0);
    std::thread download([&w] {
        // The engine's byte counts are scaled, not shown as percentages: half the bytes ends at
        // 32, not 50.
        w.OnDownloadProgress(25, 100);
        w.OnDownloadProgress(50, 100);
    });
    download.join();
    EXPECT_TRUE(uitest::PumpUntil([&] { return Bar() == 32; }, 5000));
}

TEST_F(MainWindowTest, ClosePositionOnTheRunningPageFollowsTheBar) {
    // The close position depends on where the bar stands on the running page: 64 gives close02, 67
    // gives close04, 70 gives close03.
    const std::pair<int, const char*> cases[] = {{64, "close02"}, {67, "close04"}, {70, "close03"}};
    for (const auto& [percent, code] : cases) {
        InstallUIMainWnd& w = Open();
        SetEdit(Folder("close"));
        ASSERT_EQ(w.BeginInstallTask(), 0);
        Send(cvmsg::WM_SET_PROGRESS, static_cast<WPARAM>(percent));
        EXPECT_EQ(w.ClosePositionNow(), code) << percent;
        CloseWindow();
    }
}

TEST_F(MainWindowTest, EachDownloadFailureShowsItsBoxAndTheFailurePage) {
    // Failure kind to boxes shown: 0 shows none, 9 shows 9, 10 and 11 both show 10, and 3 and 14
    // both show 8. Every kind ends on the failure page with close05.
    const std::pair<WPARAM, std::vector<int>> cases[] = {
        {0, {}}, {9, {9}}, {10, {10}}, {11, {10}}, {3, {8}}, {14, {8}},
    };
    for (const auto& [kind, expected] : cases) {
        InstallUIMainWnd& w = Open();
        SetEdit(Folder("fail"));
        ASSERT_EQ(w.BeginInstallTask(), 0);
        boxes.clear();
        Send(cvmsg::WM_DOWNLOAD_FAILED, kind);
        EXPECT_EQ(boxes, expected) << "failure kind " << kind;
        EXPECT_EQ(MainTab(), 0);
        EXPECT_EQ(Control<CTabLayoutUI>("page_layout")->GetCurSel(), 1);
        EXPECT_EQ(w.PageState(), 1);
        EXPECT_TRUE(Control<CControlUI>("layout_install_fail")->IsVisible());
        EXPECT_FALSE(Control<CControlUI>("layout_install_ok")->IsVisible());
        EXPECT_EQ(w.ClosePositionNow(), "close05");
        CloseWindow();
    }
}

TEST_F(MainWindowTest, TooManyRequestsAreCountedInTheRegistryStore) {
    const std::string key = "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumora Pixelle";
    InstallUIMainWnd& w = Open();
    std::string text;
    // Each call reads the stored count and writes it back plus one, as text: 1, 2, 3.
    for (const char* expected : {"1", "2", "3"}) {
        w.CountRequestTooMuchTimes();
        ASSERT_TRUE(cvos::RegistryReadString(cvos::RegistryHive::LocalMachine, key, "RequestTooMuchTimes", text));
        EXPECT_EQ(text, expected);
    }
    // Kind 11 also bumps the counter. A stored "abc" or "-4" is counted from zero, so after the
    // failure the text is "1", the same as after a stored "0".
    for (const char* stored : {"abc", "-4", "0"}) {
        cvos::RegistryWriteString(cvos::RegistryHive::LocalMachine, key, "RequestTooMuchTimes", stored);
        Send(cvmsg::WM_DOWNLOAD_FAILED, 11);
        cvos::RegistryReadString(cvos::RegistryHive::LocalMachine, key, "RequestTooMuchTimes", text);
        EXPECT_EQ(text, "1") << "after " << stored;
    }
}

TEST_F(MainWindowTest, TimeoutAndPackageCheckShowTheirBoxesAndClearDataDeletesThePackage) {
    InstallUIMainWnd& w = Open();
    // A timeout shows box 6 and the failure layout; a failed package check adds box 7 without
    // clearing the first.
    Send(cvmsg::WM_INSTALL_TIMEOUT);
    EXPECT_EQ(boxes, std::vector<int>({6}));
    EXPECT_TRUE(Control<CControlUI>("layout_install_fail")->IsVisible());
    Send(cvmsg::WM_PACKAGE_CHECK_FAILED);
    EXPECT_EQ(boxes, std::vector<int>({6, 7}));

    CConfigure& cfg = CConfigure::GetInstance();
    const std::string package = cfg.getDownloadFolder() + cfg.getPackageFileName();
    std::ofstream(package) << "partial";
    std::ofstream(package + ".xml") << "<task/>";
    // Clearing app data removes both the package and its ".xml" task file in the download folder
    // and leaves the window on the finish or failure state (1).
    Send(cvmsg::WM_CLEAR_APP_DATA);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_FALSE(fs::exists(package + ".xml"));
    EXPECT_EQ(w.PageState(), 1);
}

TEST_F(MainWindowTest, InstallRunsTheBarToTheEndOnlyAfterTheSetupHasEnded) {
    InstallUIMainWnd& w = Open();
    SetEdit(Folder("creep"));
    ASSERT_EQ(w.BeginInstallTask(), 0);
    CConfigure& cfg = CConfigure::GetInstance();
    cfg.setTotalDownloadedBytes(1000);  // a small package: the creep runs at the timer minimum
    // Phase 1 means the setup program is running; the bar may creep but must stop at 98 until
    // phase 2 is set.
    cfg.setInstallPhase(1);
    Send(cvmsg::WM_DOWNLOAD_COMPLETE);
    Send(cvmsg::WM_INSTALL_RUNNING);
    // The running message puts the bar at 70 straight away; the creep then climbs on timers and
    // rests at 98, still in page state 2.
    EXPECT_EQ(Bar(), 70);
    EXPECT_TRUE(uitest::PumpUntil([&] { return Bar() == 98; }, 10000));
    uitest::Pump(300);
    EXPECT_EQ(Bar(), 98);  // rests while the setup program runs
    EXPECT_EQ(w.PageState(), 2);

    cfg.setInstallPhase(2);
    // Phase 2 lets the bar reach 100, switches to page state 1 and shows the success layout with
    // the start button and close06.
    EXPECT_TRUE(uitest::PumpUntil([&] { return w.PageState() == 1; }, 10000));
    EXPECT_EQ(Bar(), 100);
    EXPECT_TRUE(Control<CControlUI>("layout_install_ok")->IsVisible());
    EXPECT_TRUE(Control<CControlUI>("start_app")->IsVisible());
    EXPECT_EQ(w.ClosePositionNow(), "close06");
}

TEST_F(MainWindowTest, LicenceRefusalStopsTheInstallAndConsentTicksTheBox) {
    InstallUIMainWnd& w = Open();
    SetEdit(Folder("licence"));
    auto* box = Control<CCheckBoxUI>("license_checkbox");
    box->SetCheck(false, false);
    // A hand-made "click" notification whose sender is the install button, so OnClick takes the
    // same path as a real click.
    TNotifyUI click;
    click.sType = "click";
    click.pSender = Control<CControlUI>("install_btn");

    // With the licence box unticked a click asks with box 15. Refusing (2) stays on the front tab
    // and leaves the box unticked; consenting (1) ticks it and starts the install on tab 1.
    answer = 2;
    w.OnClick(click);
    EXPECT_EQ(boxes, std::vector<int>({15}));
    EXPECT_EQ(MainTab(), 0);
    EXPECT_FALSE(box->GetCheck());

    answer = 1;
    w.OnClick(click);
    EXPECT_EQ(boxes, std::vector<int>({15, 15}));
    EXPECT_TRUE(box->GetCheck());
    EXPECT_EQ(MainTab(), 1);
}

TEST_F(MainWindowTest, ARunningProductStopsTheInstall) {
    // A real process whose executable has the product's process name.
    const std::string exe = Folder(CConfigure::GetInstance().getProcessName());
    // /bin/sleep copied under the product's process name gives a real process that matches by name
    // for 30 seconds.
    fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
    cvos::ChildProcess product;
    ASSERT_TRUE(product.StartArgs(exe, {"30"}));
    InstallUIMainWnd& w = Open();
    SetEdit(Folder("running"));
    // While that process runs the install is refused with box 3; after it is killed and reaped,
    // the same call passes with no box.
    EXPECT_EQ(w.BeginInstallTask(), -1);
    EXPECT_EQ(boxes, std::vector<int>({3}));
    EXPECT_EQ(MainTab(), 0);
    kill(product.Pid(), SIGKILL);
    product.Wait(5000);
    boxes.clear();
    EXPECT_EQ(w.BeginInstallTask(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, ProcessNamesCompareWithLetterCase) {
    std::string lower = CConfigure::GetInstance().getProcessName();
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Asserted so the test only runs when lowering the name changes it; a process whose name
    // differs only in letter case still counts as running.
    ASSERT_NE(lower, CConfigure::GetInstance().getProcessName());
    const std::string exe = Folder(lower);
    fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
    cvos::ChildProcess other;
    ASSERT_TRUE(other.StartArgs(exe, {"30"}));
    InstallUIMainWnd& w = Open();
    EXPECT_TRUE(w.AppIsRunning());
    kill(other.Pid(), SIGKILL);
    other.Wait(5000);
}

TEST_F(MainWindowTest, FolderWithAPendingRestartGetsANumber) {
    const std::string folder = Folder("pending/Lumora");
    // Entries under the chosen folder and under "<folder> 1" both have pending renames, so the
    // first free number is 2. The unrelated path does not count.
    Json::Value list(Json::arrayValue);
    list.append("/unrelated/file.dll");
    list.append(folder + "/old.dll");
    list.append(folder + " 1/old.dll");
    cvos::RegistryWriteValue(cvos::RegistryHive::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                             "PendingFileRenameOperations", list);
    InstallUIMainWnd& w = Open();
    SetEdit(folder);
    ASSERT_EQ(w.BeginInstallTask(), 0);
    EXPECT_EQ(w.InstallPath(), folder + " 2");
    EXPECT_EQ(EditText(), folder + " 2");
    // State 1 records a folder that passed the check, here after renumbering.
    EXPECT_EQ(CConfigure::GetInstance().getInstallPathState(), 1);
}

TEST_F(MainWindowTest, AFolderThatCannotBeCreatedShowsThePathBox) {
    // Each input must fail the folder check: a relative path, a folder that cannot be made under
    // /proc, a plain file standing where a parent folder must go, and a name with a double quote.
    // Each gives box 4 and state 2.
    for (const std::string& typed : {std::string("relative/folder"), std::string("/proc/cv-no-such/Lumora"),
                                     Folder("file-in-the-way") + "/Lumora",
                                     Folder("quoted\" /LOG=\"x")}) {
        std::ofstream(Folder("file-in-the-way")) << "x";
        InstallUIMainWnd& w = Open();
        SetEdit(typed);
        EXPECT_EQ(w.BeginInstallTask(), -1) << typed;
        EXPECT_EQ(boxes, std::vector<int>({4})) << typed;
        EXPECT_EQ(CConfigure::GetInstance().getInstallPathState(), 2);
        EXPECT_EQ(MainTab(), 0);
        boxes.clear();
        CloseWindow();
    }
}

namespace {

constexpr uint64_t MiB = 1024 * 1024;

// The download folder stands for its own drive.
std::string DownloadMount() {
    std::string folder = CConfigure::GetInstance().getDownloadFolder();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

TEST_F(MainWindowTest, NotEnoughRoomForTheDownloadShowsTheNumbers) {
    CConfigure& cfg = CConfigure::GetInstance();
    // Source 1 together with finished sub-program info turns the space test on; source 0 skips it,
    // as the file-configuration test shows.
    cfg.setConfigSource(1);
    cfg.setSubProgramInfoDone(true);
    cfg.setFileSize(1024 * MiB);
    auto disks = std::make_shared<FakeDisks>();
    disks->freeByMount[DownloadMount()] = 512 * MiB;
    InstallUIMainWnd& w = Open();
    w.SetDiskFacts(disks);
    SetEdit(Folder("space/Lumora"));
    EXPECT_EQ(w.BeginInstallTask(), -1);
    EXPECT_EQ(boxes, std::vector<int>({11}));
    // The required space is three times the file size: 3 × 1024 MiB against 512 MiB free on the
    // download drive, so the install stops with box 11 and state 2.
    EXPECT_EQ(cfg.getRequiredSpaceBytes(), static_cast<int64_t>(3 * 1024 * MiB));
    EXPECT_EQ(cfg.getFreeSpaceBytes(), static_cast<int64_t>(512 * MiB));
    EXPECT_EQ(cfg.getInstallPathState(), 2);
}

TEST_F(MainWindowTest, ShortInstallDriveMovesTheFolderToTheBestDrive) {
    CConfigure& cfg = CConfigure::GetInstance();
    cfg.setConfigSource(1);
    cfg.setSubProgramInfoDone(true);
    cfg.setFileSize(100 * MiB);
    auto disks = std::make_shared<FakeDisks>();
    const std::string small = Folder("small"), big = Folder("big");
    fs::create_directories(small);
    fs::create_directories(big);
    disks->freeByMount[DownloadMount()] = 1000 * MiB;  // the download drive
    // 150 MiB is under the required 3 × 100 MiB, so the folder moves to the best mount point and
    // keeps its tail "/Apps/Lumora". The new folder is created, and no box is shown.
    disks->freeByMount[small] = 150 * MiB;                        // 1.5 x needed: too small
    disks->freeByMount[big] = 5000 * MiB;
    disks->best = big;
    InstallUIMainWnd& w = Open();
    w.SetDiskFacts(disks);
    SetEdit(small + "/Apps/Lumora");
    EXPECT_EQ(w.BeginInstallTask(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(w.InstallPath(), big + "/Apps/Lumora");
    EXPECT_EQ(EditText(), big + "/Apps/Lumora");
    EXPECT_TRUE(fs::is_directory(big + "/Apps/Lumora"));
}

TEST_F(MainWindowTest, AFullFileSystemShowsTheSpaceBox) {
    CConfigure& cfg = CConfigure::GetInstance();
    cfg.setConfigSource(1);
    cfg.setSubProgramInfoDone(true);
    cfg.setFileSize(10 * MiB);
    auto disks = std::make_shared<FakeDisks>();
    const std::string full = Folder("full");
    disks->freeByMount[DownloadMount()] = 1000 * MiB;
    disks->freeByMount[full] = 0;
    // The best mount point is the same full one, so nothing can move; 0 free against 3 × 10 MiB
    // required gives box 11.
    disks->best = full;  // no better drive
    InstallUIMainWnd& w = Open();
    w.SetDiskFacts(disks);
    SetEdit(full + "/Lumora");
    EXPECT_EQ(w.BeginInstallTask(), -1);
    EXPECT_EQ(boxes, std::vector<int>({11}));
    EXPECT_EQ(cfg.getFreeSpaceBytes(), 0);
    EXPECT_EQ(cfg.getRequiredSpaceBytes(), static_cast<int64_t>(30 * MiB));
}

TEST_F(MainWindowTest, ConfigurationFromTheFileSkipsTheSpaceTest) {
    CConfigure& cfg = CConfigure::GetInstance();
    cfg.setConfigSource(0);
    cfg.setFileSize(1024 * MiB);
    auto disks = std::make_shared<FakeDisks>();
    // Even with no free space anywhere the install starts with no box, because the space test is
    // skipped for this source.
    disks->freeByMount[uitest::WorkDir()] = 0;
    InstallUIMainWnd& w = Open();
    w.SetDiskFacts(disks);
    SetEdit(Folder("fromfile/Lumora"));
    EXPECT_EQ(w.BeginInstallTask(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, LanguageListLimitsTheComboAndSwitchingChangesTheTexts) {
    // Only languages in the list appear in the combo. The first item left, German, becomes
    // language 4 at open; French is 5.
    CConfigure::GetInstance().languageList = {"de", "fr"};
    Open();
    auto* combo = Control<CComboUI>("language_combox");
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(CConfigure::GetInstance().getUiLanguage(), 4);  // German, the first item left
    const std::string german = Control<CControlUI>("install_btn")->GetText();

    combo->SelectItem(1, false, true);  // French, through the "itemselect" notification
    EXPECT_EQ(CConfigure::GetInstance().getUiLanguage(), 5);
    const std::string french = Control<CControlUI>("install_btn")->GetText();
    EXPECT_NE(german, french);
    EXPECT_FALSE(french.empty());

    // An item whose code the table does not know falls back to English.
    combo->GetItemAt(0)->SetUserData("xx");
    combo->SelectItem(0, false, true);
    EXPECT_EQ(CConfigure::GetInstance().getUiLanguage(), 0);
    EXPECT_EQ(Control<CControlUI>("install_btn")->GetText(), "Install Now");
}

TEST_F(MainWindowTest, ALanguageFileWithoutItsPagesKeepsTheFormsTexts) {
    // The German file holds only an empty page container, so switching sets language 4 but every
    // text keeps its form value.
    uitest::UseSkin({{"language/language_german.xml",
                      "<VerticalLayout><VerticalLayout name=\"language_german\"/></VerticalLayout>"}});
    Open();
    auto* combo = Control<CComboUI>("language_combox");
    const std::string before = Control<CControlUI>("install_btn")->GetText();
    combo->SelectItem(4, false, true);
    EXPECT_EQ(CConfigure::GetInstance().getUiLanguage(), 4);
    EXPECT_EQ(Control<CControlUI>("install_btn")->GetText(), before);
}

// ------------------------------------------------------------ launch

namespace {

// The demo product in a sub-folder of the install folder; it notes each start
// beside itself.
std::string InstallDemoProduct(const std::string& folder) {
    fs::create_directories(folder + "/bin");
    const std::string exe = folder + "/bin/" + CConfigure::GetInstance().getProcessName();
    fs::copy_file(cvtest::BinaryDir() + "/bin/demo-product", exe, fs::copy_options::overwrite_existing);
    return exe;
}

}  // namespace

TEST_F(MainWindowTest, StartFindsTheProductInASubFolderAndStartsItInItsFolder) {
    product["admin_flag"] = "1";
    uitest::LoadProduct(product);
    const std::string folder = Folder("launch/Lumora Pixelle");
    const std::string exe = InstallDemoProduct(folder);
    InstallUIMainWnd& w = Open();
    // The trailing blanks are dropped, since the exe is still found under the typed folder.
    SetEdit(folder + "  ");  // typed with trailing blanks
    ASSERT_EQ(w.BeginInstallTask(), 0);
    std::string subExe;
    int32_t subId = -1;
    // The search walks into sub-folders; subId 0 is what this plain install reports.
    EXPECT_EQ(w.GetMainExePath(subExe, subId), exe);
    EXPECT_EQ(subId, 0);

    w.RunStartApp();
    EXPECT_TRUE(w.AppLaunched());
    EXPECT_TRUE(uitest::PumpUntil([&] { return fs::exists(exe + ".started"); }, 10000));
    EXPECT_TRUE(boxes.empty());
    // A successful start shows no box and the window then destroys itself.
    EXPECT_TRUE(uitest::PumpUntil([&] { return !IsWindow(w.GetHWND()); }, 5000)) << "the window closes after the start";
}

TEST_F(MainWindowTest, AMissingProductShowsTheShortcutBox) {
    // With an empty install folder either admin setting ends in box 12.
    for (const char* admin : {"0", "1"}) {
        product["admin_flag"] = admin;
        uitest::LoadProduct(product);
        InstallUIMainWnd& w = Open();
        SetEdit(Folder(std::string("empty-install-") + admin));
        ASSERT_EQ(w.BeginInstallTask(), 0);
        w.RunStartApp();
        EXPECT_EQ(boxes, std::vector<int>({12})) << "admin_flag " << admin;
        boxes.clear();
        CloseWindow();
    }
}

TEST_F(MainWindowTest, DirectStartPassesTheSubProgramSwitchAsArguments) {
    const std::string folder = Folder("direct");
    const std::string exe = InstallDemoProduct(folder);
    // The second argument 1 and a switch string: the demo logs each argument in brackets, so the
    // switch and its value arrive as two separate arguments. A missing exe returns -1 with either
    // second argument.
    EXPECT_EQ(FuntionImpl::StartTargetMainExe("\"" + exe + "\"", 1, " /startSubProgramPID 77"), 0);
    ASSERT_TRUE(uitest::PumpUntil([&] { return fs::exists(exe + ".started"); }, 10000));
    std::ifstream in(exe + ".started");
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("[/startSubProgramPID] [77]"), std::string::npos) << line;
    EXPECT_EQ(FuntionImpl::StartTargetMainExe("\"" + folder + "/missing.exe\"", 1, ""), -1);
    EXPECT_EQ(FuntionImpl::StartTargetMainExe("\"" + folder + "/missing.exe\"", 0, ""), -1);
}

// ------------------------------------------------------------ carousel

TEST_F(MainWindowTest, CarouselSlidesToTheNextPageAndMovesTheDot) {
    // The skin has four pictures but five dots; the surplus dot is not created.
    InstallUIMainWnd& w = Open();
    SetEdit(Folder("carousel"));
    ASSERT_EQ(w.BeginInstallTask(), 0);
    CAnimaEx* carousel = w.Animation();
    ASSERT_NE(carousel, nullptr);
    EXPECT_EQ(carousel->PageCount(), 4);  // the skin holds pictures 1 to 4
    ASSERT_EQ(carousel->Entries().size(), 4u);
    EXPECT_FALSE(carousel->Entries()[0].text.empty());
    auto* banner = Control<CContainerUI>("hor_banner");
    auto* dots = Control<CContainerUI>("hor_option");
    EXPECT_EQ(banner->GetCount(), 1);
    EXPECT_EQ(dots->GetCount(), 4);  // the fifth dot has no picture

    // During a slide the banner holds both pictures and the dots stop taking clicks. Once it
    // settles, only the new picture remains and its dot is selected and enabled.
    carousel->Next();
    EXPECT_TRUE(carousel->IsBusy());
    EXPECT_EQ(banner->GetCount(), 2);
    EXPECT_FALSE(dots->IsEnabled() && dots->GetItemAt(0)->IsEnabled());
    EXPECT_TRUE(uitest::PumpUntil([&] { return !carousel->IsBusy(); }, 5000));
    EXPECT_EQ(carousel->CurrentIndex(), 1);
    EXPECT_EQ(banner->GetCount(), 1);
    EXPECT_TRUE(dynamic_cast<COptionUI*>(dots->GetItemAt(1))->IsSelected());
    EXPECT_FALSE(dynamic_cast<COptionUI*>(dots->GetItemAt(0))->IsSelected());
    EXPECT_TRUE(dots->GetItemAt(1)->IsEnabled());

    // From the last page the next one is the first again.
    carousel->SwitchTo(3);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !carousel->IsBusy(); }, 5000));
    carousel->Next();
    ASSERT_TRUE(uitest::PumpUntil([&] { return !carousel->IsBusy(); }, 5000));
    EXPECT_EQ(carousel->CurrentIndex(), 0);
}

TEST_F(MainWindowTest, ClosingWhileInstallingAsksAndOnlyNoCloses) {
    InstallUIMainWnd& w = Open();
    SetEdit(Folder("exit"));
    ASSERT_EQ(w.BeginInstallTask(), 0);
    // Closing during an install asks with box 2. "Continue" (1) keeps the window, and "close" (2)
    // destroys it once the loop runs.
    answer = 1;  // "continue"
    w.OnExit();
    uitest::Pump(50);
    EXPECT_EQ(boxes, std::vector<int>({2}));
    EXPECT_TRUE(IsWindow(w.GetHWND()));
    answer = 2;
    w.OnExit();
    EXPECT_TRUE(uitest::PumpUntil([&] { return !IsWindow(w.GetHWND()); }, 5000));
    EXPECT_EQ(boxes, std::vector<int>({2, 2}));
}

TEST_F(MainWindowTest, TheWorkersLateFolderCheckSetsTheState) {
    InstallUIMainWnd& w = Open();
    CConfigure& cfg = CConfigure::GetInstance();
    SetEdit(Folder("late-check"));
    // The state is reset to 0 first so the value the message writes can be seen. A valid folder
    // gives state 1 and becomes the install path; "relative" gives state 2 and box 4.
    cfg.setInstallPathState(0);
    Send(cvmsg::WM_CHECK_INSTALL_PATH);
    EXPECT_EQ(cfg.getInstallPathState(), 1);
    EXPECT_EQ(w.InstallPath(), Folder("late-check"));
    SetEdit("relative");
    cfg.setInstallPathState(0);
    Send(cvmsg::WM_CHECK_INSTALL_PATH);
    EXPECT_EQ(cfg.getInstallPathState(), 2);
    EXPECT_EQ(boxes, std::vector<int>({4}));
}
