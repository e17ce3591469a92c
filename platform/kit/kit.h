// The UI kit in one include: controls, layouts, paint manager, forms and
// windows.
#pragma once

#include "platform/kit/button.h"
#include "platform/kit/combo.h"
#include "platform/kit/container.h"
#include "platform/kit/control.h"
#include "platform/kit/control_factory.h"
#include "platform/kit/dialog_builder.h"
#include "platform/kit/edit.h"
#include "platform/kit/label.h"
#include "platform/kit/paint_manager.h"
#include "platform/kit/progress.h"
#include "platform/kit/render.h"
#include "platform/kit/render_window.h"
#include "platform/kit/ui_events.h"
#include "platform/kit/ui_types.h"
#include "platform/kit/window.h"
#include "platform/kit/window_host.h"
