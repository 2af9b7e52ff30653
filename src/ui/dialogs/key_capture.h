// Desktop-wide key capture for the KEYBOARD KEY dialog: reports every key press and release, whichever window has
// the focus, as a Windows virtual-key code, without taking the key away from anyone.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

namespace qm4::ui {

// Watches the keyboard and hands each key event to a sink on the user-interface thread.
//
// On X11 it reads XInput2 raw key events from the root window over a connection of its own (passive: no grab).
// Elsewhere (Wayland, offscreen) it filters the key events that reach this application; so does an X11 capture
// whose connection breaks (the server went away or closed it), instead of ending the process as Xlib would. Either way
// keys are mapped by position, so left and right modifiers and keypad and number-row digits stay apart whatever the
// NumLock state.
class KeyCapture : public QObject {
  Q_OBJECT

 public:
  enum class Source { X11Raw, ApplicationFilter };
  using Sink = std::function<void(std::uint16_t vk, bool keyUp)>;
  using Factory = std::function<std::unique_ptr<KeyCapture>(Sink)>;

  // Starts the best capture the platform allows; nullptr when none can start. Runs on the user-interface thread.
  static std::unique_ptr<KeyCapture> Start(Sink sink);

  // Replaces Start's choice (a test's stand-in, or one that fails); an empty factory restores the real one.
  static void SetFactoryForTesting(Factory factory);

  ~KeyCapture() override;

  Source source() const { return source_; }

  // Hands one key event to the sink exactly as a captured key is handed on. Also the seam tests feed keys through.
  void Deliver(std::uint16_t vk, bool keyUp) const;

 protected:
  KeyCapture(Source source, Sink sink);
  // A capture that lost its source and now takes keys another way says so.
  void SetSource(Source source) { source_ = source; }

 private:
  Source source_;
  Sink sink_;
};

// Windows virtual-key code of an X keycode (Linux evdev code + 8), by the key's position; 0 for keys without one.
std::uint16_t VkFromX11Keycode(unsigned keycode);

// Windows virtual-key code of a Qt key, for key events that carry no usable scan code; 0 for keys without one.
// Left and right modifiers cannot be told apart here: both give the left key's code.
std::uint16_t VkFromQtKey(int key, bool keypad);

// The private message that carries one captured key to the dialog (posted, never sent).
inline constexpr int WM_CAPTURED_KEY = 0x4A8;

// A captured key on its way to g_hookTarget: the virtual-key code and whether the key went up.
class CapturedKeyEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + WM_CAPTURED_KEY);
  CapturedKeyEvent(std::uint16_t vk, bool keyUp) : QEvent(kType), vk_(vk), keyUp_(keyUp) {}
  std::uint16_t vk() const { return vk_; }
  bool keyUp() const { return keyUp_; }

 private:
  std::uint16_t vk_;
  bool keyUp_;
};

// The running capture; none while no KEYBOARD KEY dialog exists. Written only on the user-interface thread.
extern std::unique_ptr<KeyCapture> g_keyboardHook;
// The dialog that receives the captured keys; none while no KEYBOARD KEY dialog exists.
extern QPointer<QObject> g_hookTarget;

// The capture's sink: posts each key event to g_hookTarget when there is one, and does nothing else.
void KeyboardHookProc(std::uint16_t vk, bool keyUp);

}  // namespace qm4::ui
