// Ends the telemetry sender thread before the process ends, as the installer
// does at shutdown: a sender still logging while static objects are destroyed
// would crash the test process after its tests passed.
#include <gtest/gtest.h>

#include "telemetry/single_user_log.h"

namespace {

class TelemetryShutdown : public ::testing::Environment {
public:
    void TearDown() override { CSingleUserLog::GetInstance().WaitThreadForExit(); }
};

const ::testing::Environment* const kShutdown = ::testing::AddGlobalTestEnvironment(new TelemetryShutdown);

}  // namespace
