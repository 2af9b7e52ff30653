// Reads the mouse's event collection on a thread of its own and hands each event, in order, to a dispatcher
// that carries it to the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace qm4::device {

constexpr std::uint8_t kEventReportId = 3;
constexpr std::uint8_t kEventActiveLevel = 2;
constexpr std::uint8_t kEventPollingRate = 6;
constexpr std::uint8_t kEventIgnored = 0xB4;

constexpr int kListenerStarted = 5;
constexpr int kListenerNoDevice = 255;
constexpr int kListenerThreadFailed = 20;

// True when an input report read from the event collection carries an event the listener hands on: report ID 3
// and code 2, 6 or 0xB4 in byte 1 (the payload is byte 2). Anything else is dropped; a report shorter than
// three bytes carries no event.
bool IsDispatchedEvent(std::span<const std::uint8_t> report);

// Called on the listener thread for each event; must hand (code, payload) to the UI thread and return promptly.
using EventDispatcher = std::function<void(std::uint8_t code, std::uint8_t payload)>;

// The app installs its dispatcher once, before the first StartEventListener.
void SetEventDispatcher(EventDispatcher dispatcher);

// Stops and joins any running listener, then opens the first collection of the mouse with usage page 0xFF02, usage 1
// and starts a thread reading it. 5 started, 255 no such collection or open failed, 20 thread creation failed.
int StartEventListener();

// Asks the listener to end and joins it; it returns at once, since a stop wakes the read and the pause. Safe when
// none runs.
void StopEventListener();

// True while a listener thread runs (tests).
bool EventListenerRunning();

}  // namespace qm4::device
