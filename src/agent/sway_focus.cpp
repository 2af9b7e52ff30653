// The focused application on sway: its IPC socket (i3-ipc framing, JSON payloads), subscribed to window events.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "agent/focus_source.h"
#include "agent/sway_ipc.h"

namespace qm4::agent {

namespace {

constexpr std::uint32_t kGetTree = 4;
constexpr std::uint32_t kSubscribe = 2;

// A window's application as sway names it: app_id for Wayland windows, the X class for Xwayland ones.
std::string AppOf(const nlohmann::json& node) {
  if (const auto id = node.find("app_id"); id != node.end() && id->is_string()) return id->get<std::string>();
  if (const auto props = node.find("window_properties"); props != node.end() && props->is_object()) {
    if (const auto cls = props->find("class"); cls != props->end() && cls->is_string()) return cls->get<std::string>();
  }
  return {};
}

// The focused leaf of a tree, iteratively so that a deep tree cannot exhaust the stack.
std::optional<std::string> FocusedIn(const nlohmann::json& tree) {
  std::vector<const nlohmann::json*> stack{&tree};
  while (!stack.empty()) {
    const nlohmann::json* node = stack.back();
    stack.pop_back();
    if (!node->is_object()) continue;
    if (const auto focused = node->find("focused");
        focused != node->end() && focused->is_boolean() && focused->get<bool>()) {
      const auto type = node->find("type");
      if (type != node->end() && type->is_string() && (*type == "con" || *type == "floating_con")) return AppOf(*node);
      return std::string();  // a workspace or output has the focus: no window
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
      if (const auto children = node->find(key); children != node->end() && children->is_array()) {
        for (const auto& child : *children)
          stack.push_back(&child);
      }
    }
  }
  return std::nullopt;
}

// sway's socket, read without blocking: messages are framed as they complete.
class SwayFocusSource final : public FocusSource {
 public:
  explicit SwayFocusSource(int fd) : fd_(fd) {}
  ~SwayFocusSource() override { ::close(fd_); }

  bool Start() {
    // Subscribing first, then asking for the tree, loses no focus change in between; replies come in order.
    if (!SendIpcMessage(fd_, kSubscribe, R"(["window"])")) return false;
    if (!SendIpcMessage(fd_, kGetTree, "")) return false;
    return ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) == 0;
  }

  DesktopSupport support() const override { return DesktopSupport::sway; }
  int fd() const override { return fd_; }
  bool broken() const override { return broken_; }
  std::string description() const override { return "sway: window focus events (app_id, or the X class)"; }

  std::optional<FocusedApp> Take() override {
    std::uint8_t chunk[4096];
    for (;;) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got > 0) {
        if (!reader_.Feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(got)))) broken_ = true;
        continue;
      }
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) broken_ = true;
      if (got < 0 && errno == EINTR) continue;
      break;
    }
    std::optional<std::string> latest;
    while (std::optional<IpcMessage> message = reader_.Next()) {
      if (std::optional<std::string> app = Interpret(*message)) latest = std::move(app);
    }
    if (!latest || (reportedOnce_ && *latest == reported_)) return std::nullopt;
    reported_ = *latest;
    reportedOnce_ = true;
    return FocusedApp{DesktopName(*latest), {}};
  }

 private:
  std::optional<std::string> Interpret(const IpcMessage& message) {
    const nlohmann::json payload = nlohmann::json::parse(message.payload, nullptr, false);
    if (payload.is_discarded()) return std::nullopt;
    if (message.type == kGetTree) return FocusedIn(payload);
    if (message.type == kSubscribe) {
      if (!payload.is_object() || payload.value("success", false) != true) broken_ = true;
      return std::nullopt;
    }
    if (message.type != kIpcWindowEvent || !payload.is_object()) return std::nullopt;
    const auto change = payload.find("change");
    const auto container = payload.find("container");
    if (change == payload.end() || container == payload.end() || !container->is_object()) return std::nullopt;
    // The focused window's application can change too (an app_id set late).
    const bool focused = container->value("focused", false) == true;
    if (*change == "focus" || (focused && (*change == "title" || *change == "urgent"))) return AppOf(*container);
    return std::nullopt;
  }

  int fd_;
  IpcReader reader_;
  bool broken_ = false;
  std::string reported_;
  bool reportedOnce_ = false;
};

}  // namespace

std::unique_ptr<FocusSource> MakeSwayFocusSource(const std::string& socketPath) {
  sockaddr_un address{};
  if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return nullptr;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return nullptr;
  }
  auto source = std::make_unique<SwayFocusSource>(fd);
  if (!source->Start()) return nullptr;
  return source;
}

}  // namespace qm4::agent
