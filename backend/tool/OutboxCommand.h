#pragma once
// `mealvillaged outbox`: the mail the backend would have sent, oldest first.
#include "core/BackendCore.h"

namespace Tool {

int RunOutbox(Core::BackendCore& core);

}  // namespace Tool
