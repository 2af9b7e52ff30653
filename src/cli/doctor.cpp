// The doctor's checks: libudev for the USB device, its hidraw nodes and udev's tags; open(2), fstat and libacl for
// access; flock(2) and /proc/locks for the device lock; sd-login for the session.
#include "cli/doctor.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <libudev.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/gnome_extension_check.h"
#include "cli/qm4ctl.h"
#include "device/backends/hidapi_backend.h"
#include "device/device_ids.h"
#include "device/hid_backend.h"
#include "device/lock_holder.h"
#include "session/files.h"
#include "session/translation.h"

namespace qm4::cli {

namespace {

namespace fs = std::filesystem;

// One deleter with an overload per libudev handle type, so each unique_ptr alias below picks the
// matching unref by pointer type and drops its reference when it leaves scope.
struct UdevFree {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
using Udev = std::unique_ptr<udev, UdevFree>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, UdevFree>;
using UdevDevice = std::unique_ptr<udev_device, UdevFree>;

using session::Fd;
using session::Substitute;
using session::Translate;

// Four hex digits, zero padded, lower or upper case by choice: sysfs idVendor/idProduct and the
// rule file use lower case, HID sysnames use upper case. For example, 0x1a2b gives "1a2b" or
// "1A2B".
std::string Hex4(unsigned value, bool upper) {
  char text[8];
  std::snprintf(text, sizeof text, upper ? "%04X" : "%04x", value);
  return text;
}

// The vendor:product pair with both halves in lower case, as it is shown in the report's check
// names and problems.
std::string UsbIds() {
  return Hex4(device::kVendorId, false) + ":" + Hex4(device::kProductId, false);
}

// One line of the report.
void Ok(std::ostream& out, const std::string& check, const std::string& detail) {
  // The detail is put in parentheses only when there is one; an empty detail prints just "check:
  // ok".
  out << (detail.empty() ? Substitute(Translate("{check}: ok"), {{"check", check}})
                         : Substitute(Translate("{check}: ok ({detail})"), {{"check", check}, {"detail", detail}}))
      << '\n';
}
// A failing check puts the problem and the remedy on one line, so each problem in the report
// carries its fix.
void Fix(std::ostream& out, const std::string& check, const std::string& problem, const std::string& fix) {
  out << Substitute(Translate("{check}: {problem}; fix: {fix}"), {{"check", check}, {"problem", problem}, {"fix", fix}})
      << '\n';
}
void NotChecked(std::ostream& out, const std::string& check, const std::string& why) {
  out << Substitute(Translate("{check}: not checked ({why})"), {{"check", check}, {"why", why}}) << '\n';
}

// name is the sysfs name used to say where the device sits on the bus; product is empty when the
// device has no product attribute.
struct UsbDevice {
  std::string name;  // the sysfs name, such as 1-2
  std::string product;
};

// configuration starts false and is set only later in RunDoctor, after hidapi has read the report
// descriptors.
struct HidrawNode {
  std::string devnode;
  bool uaccessTag = false;
  bool configuration = false;  // the node carries the configuration collection
};

// Filters on the usb subsystem and both ID attributes, then keeps only whole devices: an entry
// whose devtype is set to anything but usb_device is skipped, while one with no devtype is kept.
// Returns an empty list when the enumerator cannot be made.
std::vector<UsbDevice> FindUsbDevices(udev* u) {
  std::vector<UsbDevice> found;
  const UdevEnumerate enumerate(udev_enumerate_new(u));
  if (!enumerate) return found;
  udev_enumerate_add_match_subsystem(enumerate.get(), "usb");
  udev_enumerate_add_match_sysattr(enumerate.get(), "idVendor", Hex4(device::kVendorId, false).c_str());
  udev_enumerate_add_match_sysattr(enumerate.get(), "idProduct", Hex4(device::kProductId, false).c_str());
  udev_enumerate_scan_devices(enumerate.get());
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    const UdevDevice dev(udev_device_new_from_syspath(u, udev_list_entry_get_name(entry)));
    if (!dev) continue;
    const char* type = udev_device_get_devtype(dev.get());
    if (type && std::string_view(type) != "usb_device") continue;
    const char* product = udev_device_get_sysattr_value(dev.get(), "product");
    found.push_back({udev_device_get_sysname(dev.get()), product ? product : ""});
  }
  return found;
}

// udev's tag list is tried first. The CURRENT_TAGS and TAGS properties are colon-framed lists such
// as ":seat:uaccess:", so searching for ":uaccess:" matches only the whole tag and never a longer
// name that contains it.
bool HasUaccessTag(udev_device* dev) {
  if (udev_device_has_tag(dev, "uaccess")) return true;
  for (const char* key : {"CURRENT_TAGS", "TAGS"}) {
    const char* tags = udev_device_get_property_value(dev, key);
    if (tags && std::string_view(tags).find(":uaccess:") != std::string_view::npos) return true;
  }
  return false;
}

// The hidraw nodes whose HID parent carries the mouse's IDs ("0003:VVVV:PPPP.NNNN").
std::vector<HidrawNode> FindHidrawNodes(udev* u) {
  std::vector<HidrawNode> nodes;
  // A HID sysname starts with bus 0003 (USB) and the IDs in upper case, then a dot and an instance
  // number. rfind(prefix, 0) below is a starts-with test on that name.
  const std::string prefix = "0003:" + Hex4(device::kVendorId, true) + ":" + Hex4(device::kProductId, true) + ".";
  const UdevEnumerate enumerate(udev_enumerate_new(u));
  if (!enumerate) return nodes;
  udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw");
  udev_enumerate_scan_devices(enumerate.get());
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    const UdevDevice dev(udev_device_new_from_syspath(u, udev_list_entry_get_name(entry)));
    if (!dev) continue;
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev.get(), "hid", nullptr);
    const char* devnode = udev_device_get_devnode(dev.get());
    // Nodes without a HID parent or without a /dev path are skipped, as are nodes of any other HID
    // device.
    if (!hid || !devnode || std::string_view(udev_device_get_sysname(hid)).rfind(prefix, 0) != 0) continue;
    nodes.push_back({devnode, HasUaccessTag(dev.get())});
  }
  return nodes;
}

// "crw-rw----" from a mode.
std::string ModeText(mode_t mode) {
  // Only character devices, directories and symlinks get their own type letter; anything else
  // shows "-". Bit i is tested with 0400 >> i, so mode 020660 on a character node gives
  // "crw-rw----". Setuid, setgid and sticky bits are not shown.
  std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
  const char* letters = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit)
    text += (mode & (0400u >> bit)) ? letters[bit] : '-';
  return text;
}

std::string UserName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  // Falls back to the numeric id when the passwd database has no entry; GroupName does the same
  // for groups.
  return entry ? entry->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* entry = getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

// What the node's access ACL says of this user, read with libacl through the O_PATH descriptor's /proc link (so it
// is the node that was opened, whatever path it was reached by).
std::string AclText(int pathFd) {
  const std::string link = "/proc/self/fd/" + std::to_string(pathFd);
  acl_t acl = acl_get_file(link.c_str(), ACL_TYPE_ACCESS);
  // ENOTSUP means the filesystem does not support ACLs; any other failure is reported as
  // unreadable.
  if (!acl) return errno == ENOTSUP ? Translate("no ACL support here") : Translate("ACL unreadable");
  std::string text = Translate("no ACL entry for you");
  int namedUsers = 0;
  acl_entry_t entry;
  // Only named-user entries count. With none, the answer is "no ACL entries". With some but none
  // for the effective uid, it is "no ACL entry for you". A matching entry's permissions are shown
  // as rwx letters.
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_USER) continue;
    ++namedUsers;
    auto* qualifier = static_cast<uid_t*>(acl_get_qualifier(entry));
    if (qualifier && *qualifier == geteuid()) {
      acl_permset_t permissions;
      std::string perms = "---";
      if (acl_get_permset(entry, &permissions) == 0) {
        perms[0] = acl_get_perm(permissions, ACL_READ) == 1 ? 'r' : '-';
        perms[1] = acl_get_perm(permissions, ACL_WRITE) == 1 ? 'w' : '-';
        perms[2] = acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 'x' : '-';
      }
      text = Substitute(Translate("ACL entry for you: {permissions}"), {{"permissions", perms}});
    }
    acl_free(qualifier);
  }
  acl_free(acl);
  if (namedUsers == 0) return Translate("no ACL entries");
  return text;
}

// "crw-rw---- root:input, you are in the group; no ACL entries"
std::string Describe(const struct stat& st, int pathFd) {
  std::string text = ModeText(st.st_mode) + " " + UserName(st.st_uid) + ":" + GroupName(st.st_gid);
  // Owning the node is reported in place of group membership. Otherwise the effective gid and
  // every supplementary group are compared with the node's group.
  if (st.st_uid == geteuid()) {
    text += Translate(", you own it");
  } else {
    // The first getgroups call only sizes the buffer. std::max turns an error return of -1 into an
    // empty buffer, and a failing second call returns -1, which the loop then skips.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    bool member = st.st_gid == getegid();
    for (int i = 0; i < count; ++i)
      member = member || groups[static_cast<std::size_t>(i)] == st.st_gid;
    if (member) text += Translate(", you are in its group");
  }
  return text + "; " + AclText(pathFd);
}

// The first rule file of that name in udev's order, and what is wrong with it as a phrase that follows the path ("is
// masked ...", "does not tag ..."; empty when it is good).
struct RuleFile {
  std::string path;
  std::string problem;
  bool wrongContent = false;  // the file is there and read, but does not tag this mouse
};

// Folders are searched in the caller's order, and the first one holding the file wins, so an
// earlier folder shadows a later one. symlink_status makes a dangling link count as present. A
// link to /dev/null and an empty file both mask the rule.
RuleFile FindRule(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const fs::path path = fs::path(folder) / kUdevRuleName;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) continue;
    if (fs::is_symlink(path, error) && fs::read_symlink(path, error) == "/dev/null") {
      return {path.string(), Translate("is masked (a link to /dev/null)")};
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string rule = text.str();
    // Copying through rdbuf leaves in's state alone, so this catches only a file that could not be
    // opened.
    if (!in) return {path.string(), Translate("is unreadable")};
    if (rule.empty()) return {path.string(), Translate("is empty, which masks the rule")};
    // The content test is a plain substring search: the file must mention uaccess and both IDs in
    // quotes somewhere. It is not a parse of the rule.
    const std::string vid = "\"" + Hex4(device::kVendorId, false) + "\"";
    const std::string pid = "\"" + Hex4(device::kProductId, false) + "\"";
    if (rule.find("uaccess") == std::string::npos || rule.find(vid) == std::string::npos ||
        rule.find(pid) == std::string::npos) {
      return {path.string(), Substitute(Translate("does not tag this mouse ({ids}) uaccess"), {{"ids", UsbIds()}}),
              true};
    }
    return {path.string(), ""};
  }
  // An empty path means no folder held the file, which RunDoctor reports as not installed.
  return {};
}

SeatSession AskLogind() {
  SeatSession session;
  char* id = nullptr;
  // Pid 0 asks about this process. Without a session the result stays found = false with every
  // other field empty.
  if (sd_pid_get_session(0, &id) < 0 || !id) return session;
  session.found = true;
  session.id = id;
  char* seat = nullptr;
  if (sd_session_get_seat(id, &seat) >= 0 && seat) session.seat = seat;
  // sd-login returns a negative errno on failure, so comparing with > 0 counts an error as not
  // remote and not active.
  session.remote = sd_session_is_remote(id) > 0;
  session.active = sd_session_is_active(id) > 0;
  std::free(seat);
  std::free(id);
  return session;
}

// All four must hold for logind to give this user the node; DeniedAdvice and CheckSession use the
// same conditions.
bool SessionGetsAccess(const SeatSession& session) {
  return session.found && !session.remote && !session.seat.empty() && session.active;
}

void CheckSession(const SeatSession& session, std::ostream& out) {
  const std::string why =
      Translate("the udev rule lets only the user of the active local session at a seat open the mouse");
  const std::string check = Translate("session");
  const std::initializer_list<std::pair<std::string_view, std::string_view>> values = {
      {"id", session.id}, {"seat", session.seat}, {"why", why}};
  // Only the first failing condition is reported, in the same order that SessionGetsAccess tests
  // them.
  if (!session.found) {
    Fix(out, check, Translate("this program runs in no login session (cron, a container, ssh without pam_systemd)"),
        Substitute(Translate("run it from your desktop session; {why}"), values));
  } else if (session.remote) {
    Fix(out, check, Substitute(Translate("session {id} is remote"), values),
        Substitute(Translate("run it at the computer's own seat; {why}"), values));
  } else if (session.seat.empty()) {
    Fix(out, check, Substitute(Translate("session {id} has no seat"), values),
        Substitute(Translate("run it from your desktop session; {why}"), values));
  } else if (!session.active) {
    Fix(out, check, Substitute(Translate("session {id} at {seat} is not the active one"), values),
        Substitute(Translate("switch to it; {why}"), values));
  } else {
    Ok(out, check, Substitute(Translate("session {id}, local at {seat}, active"), values));
  }
}

// What to do about a node this user may not open, from what the later checks find: the rule first, then udev's tag,
// then the session; with all three in order, the ACL that logind gives the session's user was not applied.
std::string DeniedAdvice(const RuleFile& rule, const HidrawNode& node, const SeatSession& session) {
  // A missing or faulty rule is blamed first, since without it the tag and ACL cannot appear. Then
  // the tag, then the session; when all three are in order, only the ACL itself is left.
  if (rule.path.empty() || !rule.problem.empty())
    return Translate("install the udev rule (below), then unplug the mouse and plug it back in");
  if (!node.uaccessTag) return Translate("have udev apply the rule (below), or unplug the mouse and plug it back in");
  if (!SessionGetsAccess(session)) return Translate("use the mouse from the active local session (below)");
  return Translate(
      "the access list (ACL) that gives the active session's user the node was not applied; unplug the "
      "mouse and plug it back in, and check the session (loginctl session-status)");
}

}  // namespace

std::string DescribeAccess(const std::string& path) {
  // O_PATH needs no read or write permission on the node, so it can be stat'ed and described even
  // when a real open is denied. Returns an empty string when the path cannot be opened or stat'ed.
  const Fd pathFd(open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat st {};
  if (pathFd.get() < 0 || fstat(pathFd.get(), &st) != 0) return {};
  return Describe(st, pathFd.get());
}

// The holder is looked up by device and inode; the result is "program (pid N)", just "pid N" when
// the program is unknown, or empty when no one holds the lock.
std::string LockHolder(const std::string& proc, dev_t device, ino_t inode) {
  const std::optional<device::LockHolder> holder = device::FindFlockHolder(proc, device, inode);
  if (!holder) return {};
  const std::string pid = "pid " + std::to_string(holder->pid);
  return holder->program.empty() ? pid : holder->program + " (" + pid + ")";
}

int RunDoctor(const DoctorPlaces& places, std::ostream& out) {
  // Only the USB, hidraw, configuration collection, access and lock checks clear usable. Rule,
  // tag, session and extension problems are reported but leave the verdict alone.
  bool usable = true;
  const Udev u(udev_new());
  const std::string usbCheck = Substitute(Translate("USB device {ids}"), {{"ids", UsbIds()}});
  // A failed udev_new is reported the same way as a missing mouse. That also keeps u non-null
  // wherever FindHidrawNodes is called.
  const std::vector<UsbDevice> usb = u ? FindUsbDevices(u.get()) : std::vector<UsbDevice>{};
  if (usb.empty()) {
    usable = false;
    Fix(out, usbCheck, Translate("not on the USB bus"),
        Translate("plug the mouse in (another port or cable if it is plugged in)"));
  } else {
    std::string where;
    for (const UsbDevice& device : usb)
      where += (where.empty() ? "" : ", ") + device.name + (device.product.empty() ? "" : " " + device.product);
    Ok(out, usbCheck, where);
  }

  std::vector<HidrawNode> nodes = usb.empty() ? std::vector<HidrawNode>{} : FindHidrawNodes(u.get());
  const std::string nodesCheck = Translate("hidraw nodes");
  if (usb.empty()) {
    NotChecked(out, nodesCheck, Translate("no mouse"));
  } else if (nodes.empty()) {
    usable = false;
    Fix(out, nodesCheck, Translate("none for the mouse"),
        Translate("load the hidraw driver (sudo modprobe hidraw), then unplug the mouse and plug it back in"));
  } else {
    std::string list;
    for (const HidrawNode& node : nodes)
      list += (list.empty() ? "" : ", ") + node.devnode;
    Ok(out, nodesCheck, list);
  }

  // The tool talks to the configuration collection, found the way the tool finds it (hidapi's reading of each node's
  // report descriptor); a node with only the boot mouse in it is no use to the tool.
  if (!nodes.empty()) {
    const std::unique_ptr<device::HidBackend> hid = device::MakeHidapiBackend();
    // A node is marked as the configuration carrier when hidapi reports the config usage page and
    // usage at that node's path. The first node marked is the one reported.
    for (const device::HidDeviceEntry& entry : hid->Enumerate(device::kVendorId, device::kProductId)) {
      if (entry.usagePage != device::kConfigUsagePage || entry.usage != device::kConfigUsage) continue;
      for (HidrawNode& node : nodes)
        node.configuration = node.configuration || node.devnode == entry.path;
    }
    const auto carrier = std::find_if(nodes.begin(), nodes.end(), [](const HidrawNode& n) { return n.configuration; });
    if (carrier == nodes.end()) {
      usable = false;
      Fix(out, Translate("configuration collection"),
          Translate("no hidraw node of the mouse carries it (only the boot mouse is there)"),
          Translate("unplug the mouse and plug it back in; if it stays missing, see the kernel log (journalctl -k) "
                    "for the mouse's second interface"));
    } else {
      Ok(out, Translate("configuration collection"), carrier->devnode);
    }
  } else {
    NotChecked(out, Translate("configuration collection"), Translate("no hidraw nodes"));
  }

  // What the access advice depends on: the rule, udev's tags and the session, reported further down.
  const RuleFile rule = FindRule(places.ruleFolders);
  // A session function from the caller, when set, replaces the logind query.
  const SeatSession session = places.session ? places.session() : AskLogind();

  // What the access check learns of each node; the lock check uses it.
  struct NodeState {
    bool present = false;
    bool opens = false;
    dev_t device = 0;
    ino_t inode = 0;
  };
  // These entries line up with nodes by index. A node that cannot be stat'ed keeps present =
  // false, and the lock check skips it.
  std::vector<NodeState> states(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::string& devnode = nodes[i].devnode;
    const std::string check = Substitute(Translate("access to {node}"), {{"node", devnode}});
    const Fd pathFd(open(devnode.c_str(), O_PATH | O_CLOEXEC));
    struct stat st {};
    if (pathFd.get() < 0 || fstat(pathFd.get(), &st) != 0) {
      usable = false;
      Fix(out, check, Substitute(Translate("the node is missing ({reason})"), {{"reason", std::strerror(errno)}}),
          Translate("unplug the mouse and plug it back in; if the node stays missing, see the kernel log "
                    "(journalctl -k)"));
      continue;
    }
    states[i] = {true, false, st.st_dev, st.st_ino};
    const std::string description = Describe(st, pathFd.get());
    // This real read-write open decides access. O_NONBLOCK keeps the open from waiting on the
    // device.
    const Fd fd(open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    states[i].opens = fd.get() >= 0;
    if (states[i].opens) {
      Ok(out, check, Substitute(Translate("read and write; {access}"), {{"access", description}}));
    } else {
      usable = false;
      // errno is read right after the failed open, before later calls can overwrite it.
      const std::string reason = std::strerror(errno);
      Fix(out, check,
          Substitute(Translate("denied ({reason}; {access})"), {{"reason", reason}, {"access", description}}),
          DeniedAdvice(rule, nodes[i], session));
    }
  }
  if (nodes.empty()) NotChecked(out, Translate("access"), Translate("no hidraw nodes"));

  // The install hint is shown only when no rule file is found. A faulty rule gets the
  // remove-or-correct advice below instead.
  const std::string install =
      Substitute(Translate("install the package's rule as /usr/lib/udev/rules.d/{rule}, then run sudo udevadm control "
                           "--reload-rules && sudo udevadm trigger --subsystem-match=hidraw, or replug the mouse"),
                 {{"rule", kUdevRuleName}});
  const std::string ruleCheck = Translate("udev rule");
  if (rule.path.empty()) {
    Fix(out, ruleCheck, Substitute(Translate("{rule} is not installed"), {{"rule", kUdevRuleName}}), install);
  } else if (!rule.problem.empty()) {
    Fix(out, ruleCheck, rule.path + " " + rule.problem,
        rule.wrongContent ? Translate("remove it, or correct it; the package's rule lives in /usr/lib/udev/rules.d")
                          : Translate("remove it, or replace it; the package's rule lives in /usr/lib/udev/rules.d"));
  } else {
    Ok(out, ruleCheck, rule.path);
  }
  for (const HidrawNode& node : nodes) {
    const std::string check = Substitute(Translate("udev rule applied to {node}"), {{"node", node.devnode}});
    if (node.uaccessTag) {
      Ok(out, check, Translate("tagged uaccess"));
    } else {
      Fix(out, check, Translate("not tagged uaccess in the udev database"),
          Translate("sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw, or replug "
                    "the mouse"));
    }
  }
  if (nodes.empty()) NotChecked(out, Translate("udev rule applied"), Translate("no hidraw nodes"));

  // A node this user cannot open cannot be tried with flock; /proc/locks still names a holder.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!states[i].present) continue;
    const std::string check = Substitute(Translate("device lock on {node}"), {{"node", nodes[i].devnode}});
    bool held = false;
    // The lock can be tried only on a node this user can open. A second descriptor takes a
    // non-blocking exclusive flock and releases it at once if granted; EWOULDBLOCK means another
    // holder. Any other failure counts as neither held nor free.
    if (states[i].opens) {
      const Fd fd(open(nodes[i].devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
      if (fd.get() >= 0 && flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        flock(fd.get(), LOCK_UN);
      } else if (fd.get() >= 0 && errno == EWOULDBLOCK) {
        held = true;
      }
    }
    // /proc/locks is searched even for nodes that could not be opened, using the device and inode
    // from fstat, so a holder can still be named.
    const std::string holder = LockHolder(places.proc, states[i].device, states[i].inode);
    if (held || !holder.empty()) {
      usable = false;
      const std::string who =
          holder.empty() ? std::string(Translate("another program (its name cannot be known)")) : holder;
      Fix(out, check, Substitute(Translate("held by {program}"), {{"program", who}}),
          Translate("close that program, or wait until it is done with the mouse"));
    } else if (states[i].opens) {
      Ok(out, check, Translate("free"));
    } else {
      // For a node that cannot be opened, "ok" only means no holder is listed; the lock itself was
      // not tried.
      Ok(out, check, Substitute(Translate("no holder listed in {file}"), {{"file", places.proc + "/locks"}}));
    }
  }
  if (nodes.empty()) NotChecked(out, Translate("device lock"), Translate("no hidraw nodes"));

  CheckSession(session, out);
  CheckGnomeExtension(out);

  // The exit code follows the usable flag: kExitOk or kExitNoMouse.
  if (usable) {
    out << Translate("verdict: the mouse can be used") << '\n';
    return kExitOk;
  }
  out << Translate("verdict: the mouse cannot be used now; see the fixes above") << '\n';
  return kExitNoMouse;
}

}  // namespace qm4::cli
