#!/usr/bin/env bash
# Sets everything up and runs every test: unit, integration (real HTTP on
# loopback against cv-maker-services, which the tests start themselves) and
# the window tests under Xvfb. Then the download engine's tests again under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_GL=disable
status=0
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 --timeout 900) || status=1

# The download engine again under ThreadSanitizer (only the folders it needs
# and its own tests are built there).
if [ "${CV_SKIP_TSAN:-0}" != 1 ]; then
  BUILD_DIR=build-tsan CMAKE_ARGS="-DCV_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug \
    -DCV_COMPONENTS=platform/os;src/util;src/config;src/download;src/telemetry;weblog;tools;tests \
    -DCV_TEST_MODULES=download" bash scripts/setup.sh
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
     ctest --output-on-failure -j2 --timeout 900) || status=1
fi
exit $status
