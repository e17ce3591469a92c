/*
 * Starts xdg-open with the target as its only argument and does not wait for it, so true means
 * only that the opener started; empty text gives false.
 */
#include "ui/message_box/open_url.h"

#include "platform/os/process_spawn.h"
#include "util/logging.h"

bool OpenWithDesktop(const std::string& target) {
    if (target.empty()) return false;
    cvos::ChildProcess opener;
    if (!opener.StartArgs("xdg-open", {target})) {
        CV_LOG << " could not start xdg-open for " << target << ", error " << opener.Error();
        return false;
    }
    return true;
}
