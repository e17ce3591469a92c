#include "app/skin_setup.h"

#include "platform/os/debug_output.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/os/skin_resource.h"
#include "ui/controls/control_ex.h"

void SetupSkinResources() {
    // A missing or unreadable archive leaves the skin unset; the forms and the
    // product file then fail to load and the defaults stay.
    if (!cvos::LoadSkinFromExecutable()) cvos::OutputDebugString("the skin archive is missing or unreadable");
    // The window host: GTK with a display, offscreen without one.
    cvhost::InitHost();
    cvui::RegisterCustomControls();
}

void TermSkinResources() {
    cvkit::CPaintManagerUI::Term();
    cvos::SetSkinArchive(nullptr);
}
