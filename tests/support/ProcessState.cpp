/*
 * Hands the work to four reset hooks, one for each class that keeps static state, and holds none
 * itself.
 */
#include "support/ProcessState.h"

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "framework/MsgDispatcher.h"

namespace TestSupport {

void ResetProcessState() {
    FirebaseUtils::ResetForTests();
    FirebaseController::ResetForTests();
    DataInterface::ResetForTests();
    Lumenkit::MsgDispatcher::ResetForTests();
}

}  // namespace TestSupport
