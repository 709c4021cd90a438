/*
 * Schedules the destruction of the tip's node whenever the tip is enabled.
 */
#include "framework/Tips.h"

#include "engine/Runtime.h"

namespace Lumenkit {

void Tips::OnEnable() {
    Delay(ShowSeconds, [this] { GetRuntime().Destroy(GetNode()); });
}

}  // namespace Lumenkit
