#include "app/skin_setup.h"

#include "platform/os/debug_output.h"
#include "platform/os/skin_resource.h"

void SetupSkinResources() {
    // A missing or unreadable archive leaves the skin unset; the forms and the
    // product file then fail to load and the defaults stay.
    if (!cvos::LoadSkinFromExecutable()) cvos::OutputDebugString("the skin archive is missing or unreadable");
    // TODO(kit): register CProgressExUI, COptionExUI and CControlExUI with the control factory.
}

void TermSkinResources() { cvos::SetSkinArchive(nullptr); }
