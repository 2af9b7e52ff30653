// Placeholder until the device link is built.
#include "device/event_listener.h"
namespace qm4::device {
void StopEventListener() {}
}  // namespace qm4::device
