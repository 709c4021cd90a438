#pragma once
// The game's process-wide state (the cloud layer's class-wide fields and instances, the
// framework's message table) outlives a test's runtime. Every fixture resets it before and
// after its test, so that no test sees what another left behind.
namespace TestSupport {

void ResetProcessState();

}  // namespace TestSupport
