// Placeholder until the device link is built.
#include "device/transport.h"
namespace qm4::device {
void ResetTransportState() {}
}  // namespace qm4::device
