// HidBackend over hidapi's hidraw backend: the real mouse.
#pragma once

#include <memory>

#include "device/hid_backend.h"

namespace qm4::device {

// Calls hid_init on construction and hid_exit on destruction; one instance per process.
std::unique_ptr<HidBackend> MakeHidapiBackend();

}  // namespace qm4::device
