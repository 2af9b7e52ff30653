// `qm4ctl doctor` on the emulated mouse: the node's mode, the rule file, udev's tags, a held lock and the session
// varied, each situation with the lines it must print and its exit code.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/doctor.h"
#include "cli/qm4ctl.h"
#include "support/emulated_mouse.h"

namespace qm4::cli {
namespace {

namespace fs = std::filesystem;
using testing::EmulatedBus;
using testing::EmulatedMouse;

// How the rule file is laid out: installed writes the real rule into lib, missing writes none,
// masked adds a link to /dev/null of the same name in etc, which is listed before lib, and foreign
// replaces the rule with one for another device.
enum class Rule { installed, missing, masked, foreign };

// One doctor run: the setup it varies and what it must print. The defaults describe the ready
// case: node open to all, rule installed and applied, no lock, an active local session, and the
// full mouse plugged.
struct Situation {
  const char* name;
  mode_t mode = 0666;
  Rule rule = Rule::installed;
  bool tagged = true;
  bool locked = false;
  // Judging by the cases below, setting the last flag false makes the session inactive, and
  // setting the fourth true with no seat makes it remote.
  SeatSession session{true, "3", "seat0", false, true};
  bool plugged = true;
  bool bootMouseOnly = false;  // the mouse shows only its boot mouse interface
  // Lines that must appear, in this order; {vendor} is the vendor node, {rules} the folder of the rule, {me} this
  // process as a lock holder.
  std::vector<std::string> lines;
  int exitCode = kExitOk;
};

// Read from /proc/self/comm, as the doctor reads a holder's comm file; getline drops the trailing
// newline.
std::string Comm() {
  std::ifstream in("/proc/self/comm");
  std::string comm;
  std::getline(in, comm);
  return comm;
}

// Each placeholder is replaced at every occurrence, searching again from the start after each
// replacement.
std::string Expand(std::string line, const std::string& vendor, const std::string& rules) {
  const std::pair<std::string, std::string> names[] = {
      {"{vendor}", vendor}, {"{rules}", rules}, {"{me}", Comm() + " (pid " + std::to_string(getpid()) + ")"}};
  for (const auto& [name, value] : names) {
    for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name))
      line.replace(at, name.size(), value);
  }
  return line;
}

const std::string kUsbOk = "USB device 3a5c:0e41: ok";
// Starts with the parenthesis that closes the access line's detail, so it must follow the mode and
// owner on that same line.
const std::string kAclAdvice =
    "); fix: the access list (ACL) that gives the active session's user the node was not applied; unplug the mouse "
    "and plug it back in, and check the session";

// Situations run one after another on a single emulated bus. Each resets the rule folders, plug
// state, node mode, tags and lock before RunDoctor, then looks for its lines in order in the
// output.
TEST(DoctorTest, EachSituationPrintsItsLinesAndExitCode) {
  // Modes apply to this process only without the capabilities that bypass them.
  QM4_RERUN_AS_A_USER_WHEN_ROOT();
  // Expected lines are matched as substrings, so many stop at a prefix such as '; fix: ' and leave
  // the rest of the text unchecked.
  const Situation situations[] = {
      {.name = "ready",
       .lines = {kUsbOk, "hidraw nodes: ok", "access to {vendor}: ok (read and write; crw-rw-rw- ",
                 "udev rule: ok ({rules}/60-qm4-config.rules)", "udev rule applied to {vendor}: ok (tagged uaccess)",
                 "device lock on {vendor}: ok (free)", "session: ok (session 3, local at seat0, active)",
                 "verdict: the mouse can be used"}},
      {.name = "node closed to this user",
       .mode = 0,
       .lines = {kUsbOk, "configuration collection: ok ({vendor})",
                 "access to {vendor}: denied (Permission denied; c--------- ", kAclAdvice,
                 "udev rule applied to {vendor}: ok", "device lock on {vendor}: ok (no holder listed in /proc/locks)",
                 "verdict: the mouse cannot be used now"},
       .exitCode = kExitNoMouse},
      {.name = "node closed, rule missing",
       .mode = 0,
       .rule = Rule::missing,
       .tagged = false,
       .lines = {"access to {vendor}: denied (", "fix: install the udev rule (below), then unplug the mouse"},
       .exitCode = kExitNoMouse},
      {.name = "node closed, rule for another mouse",
       .mode = 0,
       .rule = Rule::foreign,
       .lines = {"access to {vendor}: denied (", "fix: install the udev rule (below)"},
       .exitCode = kExitNoMouse},
      {.name = "node closed, rule not applied",
       .mode = 0,
       .tagged = false,
       .lines = {"access to {vendor}: denied (", "fix: have udev apply the rule (below)"},
       .exitCode = kExitNoMouse},
      {.name = "node closed, session inactive",
       .mode = 0,
       .session = {true, "3", "seat0", false, false},
       .lines = {"access to {vendor}: denied (", "fix: use the mouse from the active local session (below)"},
       .exitCode = kExitNoMouse},
      {.name = "node closed, session remote",
       .mode = 0,
       .session = {true, "7", "", true, true},
       .lines = {"access to {vendor}: denied (", "fix: use the mouse from the active local session (below)"},
       .exitCode = kExitNoMouse},
      {.name = "boot mouse interface only",
       .bootMouseOnly = true,
       .lines = {kUsbOk, "hidraw nodes: ok",
                 "configuration collection: no hidraw node of the mouse carries it (only the boot mouse is there); "
                 "fix: unplug the mouse and plug it back in",
                 "verdict: the mouse cannot be used now"},
       .exitCode = kExitNoMouse},
      {.name = "owner only",
       .mode = 0600,
       .lines = {"access to {vendor}: ok (read and write; crw------- ", "verdict: the mouse can be used"}},
      {.name = "rule missing and never applied",
       .rule = Rule::missing,
       .tagged = false,
       .lines = {"access to {vendor}: ok", "udev rule: 60-qm4-config.rules is not installed; fix: install ",
                 "udev rule applied to {vendor}: not tagged uaccess in the udev database; fix: ",
                 "verdict: the mouse can be used"}},
      {.name = "rule installed but not applied",
       .tagged = false,
       .lines = {"udev rule: ok", "udev rule applied to {vendor}: not tagged uaccess"}},
      {.name = "rule masked",
       .rule = Rule::masked,
       .lines = {"udev rule: {rules}/60-qm4-config.rules is masked (a link to /dev/null); fix: "}},
      {.name = "rule for another mouse",
       .rule = Rule::foreign,
       .lines = {"udev rule: {rules}/60-qm4-config.rules does not tag this mouse (3a5c:0e41) uaccess; fix: remove it, "
                 "or correct it"}},
      {.name = "lock held",
       .locked = true,
       .lines = {"access to {vendor}: ok", "device lock on {vendor}: held by {me}; fix: close that program",
                 "verdict: the mouse cannot be used now"},
       .exitCode = kExitNoMouse},
      {.name = "remote session",
       .session = {true, "7", "", true, true},
       .lines = {"session: session 7 is remote; fix: ", "verdict: the mouse can be used"}},
      {.name = "no session", .session = {}, .lines = {"session: this program runs in no login session"}},
      {.name = "inactive session",
       .session = {true, "3", "seat0", false, false},
       .lines = {"session: session 3 at seat0 is not the active one; fix: switch to it"}},
      {.name = "unplugged",
       .plugged = false,
       .lines = {"USB device 3a5c:0e41: not on the USB bus; fix: plug the mouse in",
                 "hidraw nodes: not checked (no mouse)", "configuration collection: not checked (no hidraw nodes)",
                 "access: not checked", "udev rule: ok", "device lock: not checked",
                 "verdict: the mouse cannot be used now"},
       .exitCode = kExitNoMouse},
  };

  const fs::path dir = fs::temp_directory_path() / ("qm4-doctor-" + std::to_string(getpid()));
  EmulatedBus bus;
  // Its ids differ from the rule's 3a5c:0e41.
  EmulatedMouse other(bus, {0x046D, 0xC077, false});  // a device the doctor must pass over
  EmulatedMouse mouse(bus);
  for (const Situation& s : situations) {
    SCOPED_TRACE(s.name);
    // Starting from empty folders keeps a masking link or a foreign rule from the previous
    // situation out of this one.
    fs::remove_all(dir);
    const fs::path etc = dir / "etc", lib = dir / "lib";
    fs::create_directories(etc);
    fs::create_directories(lib);
    const std::string rule =
        "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"3a5c\", ATTRS{idProduct}==\"0e41\", "
        "TAG+=\"uaccess\"\n";
    // The folder expected in {rules}: lib, or etc when its masking link is the file the doctor
    // reports.
    std::string rules = (lib).string();
    if (s.rule != Rule::missing) std::ofstream(lib / kUdevRuleName) << rule;
    if (s.rule == Rule::masked) {
      fs::create_symlink("/dev/null", etc / kUdevRuleName);
      rules = etc.string();
    }
    // Overwrites the rule written above with one that carries another device's ids and not this
    // mouse's.
    if (s.rule == Rule::foreign) std::ofstream(lib / kUdevRuleName) << "TAG+=\"uaccess\" # 046d c077\n";

    const bool fullMouse = s.plugged && !s.bootMouseOnly;
    // Plug state carries over between situations, so Plug or Unplug is called only when the state
    // changes.
    if (fullMouse != mouse.Plugged()) fullMouse ? mouse.Plug() : mouse.Unplug();
    std::optional<EmulatedMouse> bootMouse;
    // A second device with no vendor collections, only the boot mouse interface; the optional
    // destroys it at the end of this situation.
    if (s.bootMouseOnly) {
      bootMouse.emplace(bus, EmulatedMouse::Identity{.vendorCollections = false});
      bootMouse->SetNodeTags(":seat:uaccess:");
    }
    const std::string vendor = mouse.VendorNode();
    if (fullMouse) {
      // Mode and tags are set only when the full mouse, whose vendor node they change, is plugged.
      ASSERT_TRUE(mouse.SetVendorNodeMode(s.mode));
      mouse.SetNodeTags(s.tagged ? ":seat:uaccess:" : "");
    }
    int holder = -1;
    if (s.locked) {
      // An exclusive non-blocking flock taken by this process, so the lock table names this
      // process, which {me} expands to; close releases it only after the doctor has run.
      holder = open(vendor.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }

    DoctorPlaces places;
    places.ruleFolders = {etc.string(), lib.string()};
    // The session comes from the situation instead of being looked up.
    places.session = [&] { return s.session; };
    std::ostringstream out;
    // The output is shown when the exit code is wrong, so the cause is visible.
    EXPECT_EQ(RunDoctor(places, out), s.exitCode) << out.str();
    if (holder >= 0) close(holder);

    const std::string text = out.str();
    // from moves past each match, so expected lines must appear in order; a missing line leaves it
    // unchanged, so the remaining lines are still checked.
    std::size_t from = 0;
    for (const std::string& expected : s.lines) {
      const std::string line = Expand(expected, vendor, rules);
      const std::size_t at = text.find(line, from);
      EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\nin:\n" << text;
      if (at != std::string::npos) from = at + line.size();
    }
    // Only the mouse's own nodes are examined.
    EXPECT_EQ(text.find("access to", 0) == std::string::npos ? 0 : 1, s.plugged ? 1 : 0) << text;
  }
  // Leaves the mouse plugged for whatever runs after.
  if (!mouse.Plugged()) mouse.Plug();
  fs::remove_all(dir);
}

// Only a FLOCK entry that is not a waiter, and whose device and inode match exactly, names a
// holder; the name comes from that pid's comm file when it exists.
TEST(DoctorTest, LockHolderIsReadFromProcLocks) {
  const fs::path proc = fs::temp_directory_path() / ("qm4-doctor-proc-" + std::to_string(getpid()));
  fs::create_directories(proc / "4242");
  std::ofstream(proc / "4242" / "comm") << "qm4-config\n";
  // Device fields are hex major:minor, so 00:1a is makedev(0, 0x1a).
  std::ofstream(proc / "locks") << "1: POSIX  ADVISORY  WRITE 17 00:1a:99 0 EOF\n"
                                   "2: FLOCK  ADVISORY  WRITE 4242 00:1a:99 0 EOF\n"
                                   "2: -> FLOCK  ADVISORY  WRITE 4343 00:1a:99 0 EOF\n"
                                   "3: FLOCK  ADVISORY  WRITE 4343 00:1a:100 0 EOF\n"
                                   "4: FLOCK  ADVISORY  WRITE 5000 00:05:77 0 EOF\n";
  struct Case {
    dev_t device;
    ino_t inode;
    std::string holder;
  };
  // The third case differs only in the minor number, which no entry has.
  const Case cases[] = {
      {makedev(0, 0x1a), 99, "qm4-config (pid 4242)"},  // the POSIX lock and the waiter are passed over
      {makedev(0, 0x1a), 100, "pid 4343"},              // no comm: the pid alone
      {makedev(0, 0x1b), 99, ""},
      {makedev(0, 0x05), 7, ""},  // an inode that only starts like one listed
  };
  for (const Case& c : cases)
    EXPECT_EQ(LockHolder(proc.string(), c.device, c.inode), c.holder) << c.inode;
  fs::remove_all(proc);
}

}  // namespace
}  // namespace qm4::cli
