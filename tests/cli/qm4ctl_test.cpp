// qm4ctl as a user runs it: the built program on --virtual=FILE, its output, its exit code and the stored bytes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/mouse_config.h"
#include "device/backends/virtual_mouse.h"
#include "session/app_index_fixture.h"
#include "support/lock_holding_process.h"

namespace qm4::cli {
namespace {

namespace fs = std::filesystem;

// A started qm4ctl with pipes to its standard input, output and error.
class Program {
 public:
  // With outPath, standard output goes to that file instead of a pipe. With a prefix, qm4ctl runs through that command
  // (setpriv, to run as another user); without runtimeDir, XDG_RUNTIME_DIR is unset, as under sudo.
  Program(const std::vector<std::string>& args, const fs::path& dir, const char* outPath = nullptr,
          const std::vector<std::string>& prefix = {}, bool runtimeDir = true) {
    // O_CLOEXEC keeps all six pipe ends from leaking into the exec'd program. The dup2 copies on
    // 0, 1 and 2 do not carry the flag, so only those copies survive exec.
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) std::abort();
    pid_ = fork();
    // In the child, every failure ends with _exit(127). _exit runs no atexit handlers and flushes
    // no stdio buffers copied from the test process.
    if (pid_ == 0) {
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      // outPath is opened without O_CREAT, so the file must already exist, as /dev/full does. Its
      // descriptor replaces the pipe on 1, and the output pipe then carries nothing.
      if (outPath != nullptr) {
        const int fd = open(outPath, O_WRONLY | O_CLOEXEC);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
      }
      // Changing to dir first makes relative paths such as --virtual=mouse.bin and export file
      // names resolve inside the test's directory.
      if (chdir(dir.c_str()) != 0) _exit(127);
      // The write count of a real-mouse command, the profiles and the rules stay inside the test's directory.
      if (runtimeDir) {
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      } else {
        unsetenv("XDG_RUNTIME_DIR");
      }
      // Profiles and rules then land under dir/config, where Qm4ctlLibraryTest's relative paths
      // look for them.
      setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& arg : prefix)
        argv.push_back(const_cast<char*>(arg.c_str()));
      // With a prefix, argv[0] is the prefix's first word, which execv runs with qm4ctl's path
      // among its arguments. Without a prefix, qm4ctl itself is run.
      argv.push_back(const_cast<char*>(QM4CTL_PATH));
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // execv returns only on failure. The 127 then shows up as the exit code through Wait.
      _exit(127);
    }
    // The parent closes the child's ends. If it kept its own copies of the write ends, output and
    // error would never reach end of file, and every read would wait out its ten seconds.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
    err_ = errPipe[0];
  }
  // A child that is still running is killed and reaped, so no test leaves a process or zombie
  // behind. After Wait, pid_ is -1 and nothing is killed.
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    for (int fd : {in_, out_, err_}) {
      if (fd >= 0) close(fd);
    }
  }

  // Loops over short writes. On an error, such as a pipe closed by a child that already ended
  // (SIGPIPE is ignored in SetUp), it stops and leaves the rest unwritten.
  void Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  // The child sees end of file on its standard input only once this end is closed, which commands
  // reading '-' need.
  void CloseInput() {
    close(in_);
    in_ = -1;
  }
  void Signal(int signal) { kill(pid_, signal); }
  pid_t pid() const { return pid_; }

  // Reads output until the predicate holds for standard output, or both pipes end, or 10 s pass.
  template <typename Pred>
  bool ReadOutUntil(Pred outSays) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each pass waits up to 100 ms on both pipes and drains both. A child that fills its error
    // pipe while the test waits for output therefore never blocks.
    while (!outSays(out) && (out_ >= 0 || err_ >= 0) && std::chrono::steady_clock::now() < deadline) {
      pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      // A timeout, or a poll cut short, just checks the predicate and the deadline again.
      if (poll(fds, 2, 100) <= 0) continue;
      Drain(fds[0], out_, out);
      Drain(fds[1], err_, err);
    }
    // Returns the predicate applied to what was read, so a command that ended without printing the
    // text gives false.
    return outSays(out);
  }
  // Reads output until the predicate holds for standard error, or both pipes end, or 10 s pass.
  template <typename Pred>
  bool ReadUntil(Pred errorSays) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!errorSays(err) && (out_ >= 0 || err_ >= 0) && std::chrono::steady_clock::now() < deadline) {
      pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (poll(fds, 2, 100) <= 0) continue;
      Drain(fds[0], out_, out);
      Drain(fds[1], err_, err);
    }
    return errorSays(err);
  }
  // Reads everything and waits for the exit code.
  int Finish() {
    // The predicate never holds, so reading goes on until both pipes end or 10 s pass. waitpid
    // then blocks until the child exits.
    ReadUntil([](const std::string&) { return false; });
    return Wait();
  }

  std::string out;
  std::string err;

 private:
  static void Drain(const pollfd& fd, int& own, std::string& text) {
    // poll leaves revents zero for a negative fd. POLLHUP is taken too, so end of file is read and
    // the pipe closed instead of being polled again and again.
    if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) return;
    char buffer[4096];
    // own is read and closed, not the copy in fd, so the caller's descriptor becomes -1 and later
    // polls skip it.
    const ssize_t n = read(own, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else {
      // A read of 0 (end of file) or an error closes the pipe.
      close(own);
      own = -1;
    }
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A normal exit gives its status. A signal gives 128 plus its number, so SIGKILL (9) yields
    // 137, as in a shell.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};

struct Result {
  int code;
  std::string out;
  std::string err;
};

// A temporary directory holding the virtual mouse's file and profiles.
class Qm4ctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);  // a program that ends early must not take the test with it
    // mkdtemp fills the six X's in place, in the writable buffer of pattern.
    std::string pattern = (fs::temp_directory_path() / "qm4ctl-test-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    // Each call is a new process. The directory, not the process, carries the mouse and the
    // configuration from one run to the next.
    Program program(args, dir_);
    if (!input.empty()) program.Write(input);
    program.CloseInput();
    const int code = program.Finish();
    return {code, program.out, program.err};
  }
  // Runs on the test's virtual mouse file.
  Result RunVirtual(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "--virtual=mouse.bin");
    return Run(args, input);
  }

  std::string Read(const std::string& name) const {
    std::ifstream file(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // A file of the wrong size fails the EXPECT. copy_n takes at most the block's size, so a short
  // file leaves the rest of the block zero and a long one is cut.
  ConfigBlock Stored() const {
    const std::string bytes = Read("mouse.bin");
    ConfigBlock block{};
    EXPECT_EQ(bytes.size(), block.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    return block;
  }
  // Replaces the whole virtual mouse file with the block's bytes.
  void Store(const ConfigBlock& block) const { WriteFile("mouse.bin", std::string(block.begin(), block.end())); }

  fs::path dir_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(Qm4ctlTest, AFreshFileIsTheFactoryMouseAndShowJsonPrintsItsProfile) {
  const Result result = RunVirtual({"show", "--json"});
  EXPECT_EQ(result.code, 0) << result.err;
  // rfind from position 0 can match only at the start, so this checks that the output begins with
  // the format and version lines.
  EXPECT_EQ(result.out.rfind("{\n  \"format\": \"qm4-profile\",\n  \"version\": 1,\n", 0), 0u) << result.out;
  EXPECT_TRUE(Contains(result.out, "\"polling_rate_hz\": 8000"));
  // No file existed before this run, so the run created it with the factory bytes.
  EXPECT_EQ(Stored(), device::VirtualMouse::FactoryBlock());
  EXPECT_EQ(result.err, "");
}

TEST_F(Qm4ctlTest, EachCommandActsOnOneMouseAcrossRuns) {
  ConfigBlock changed = device::VirtualMouse::FactoryBlock();
  changed[5] = 8;                                                                 // 1000 Hz
  // 1200 is 0x04B0 stored low byte first: byte 41 holds 0xB0 and byte 42 holds 0x04.
  for (const auto& [offset, value] : {std::pair{40, 1}, {41, 0xB0}, {42, 0x04}})  // level 2: flag, x = 1200
    changed[offset] = static_cast<std::uint8_t>(value);
  for (const auto& [offset, value] : {std::pair{55, 0x02}, {56, 0x03}, {57, 4}})  // left button: Ctrl+Shift+A
    changed[offset] = static_cast<std::uint8_t>(value);

  struct Step {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> outSays;
    ConfigBlock storedAfter;
  } steps[] = {
      {{"info"}, "", {"firmware  1.05\n", "path      /devices/"}, device::VirtualMouse::FactoryBlock()},
      {{"show"},
       "",
       {"polling_rate_hz              8000\n", "buttons.left.function        mouse:Left\n"},
       device::VirtualMouse::FactoryBlock()},
      {{"set", "polling_rate_hz=1000", "cpi_levels.2.x=1200", "buttons.left.function=key:Ctrl+Shift+A"},
       "",
       {"polling_rate_hz: 8000 -> 1000\n", "cpi_levels.2.x: 800 -> 1200\n",
        "buttons.left.function: mouse:Left -> key:Ctrl+Shift+A\n", "written and read back"},
       changed},
      {{"show"}, "", {"polling_rate_hz              1000\n", "cpi_levels.2.x               1200\n"}, changed},
      {{"export", "saved.json"}, "", {"profile saved to saved.json\n"}, changed},
      {{"reset"}, "", {"factory settings restored\n"}, device::VirtualMouse::FactoryBlock()},
      {{"import", "saved.json"}, "", {"polling_rate_hz: 8000 -> 1000\n", "written and read back"}, changed},
      {{"import", "saved.json"}, "", {"nothing to change"}, changed},
      {{"import", "-"},
       R"({"format": "qm4-profile", "version": 1, "angle_tuning": -5})",
       {"angle_tuning: 0 -> -5\n"},
       [&] {
         // -5 is stored as one two's-complement byte: 0x100 - 5 = 0xFB.
         ConfigBlock b = changed;
         b[112] = 0xFB;
         return b;
       }()},
  };
  // Each step is its own process on the same mouse.bin, so what one step stores is what the next
  // one reads. The order matters: the reset must come before the import that brings changed back.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args.front());
    const Result result = RunVirtual(step.args, step.input);
    EXPECT_EQ(result.code, 0) << result.err;
    for (const std::string& part : step.outSays)
      EXPECT_TRUE(Contains(result.out, part)) << "missing " << part << " in:\n" << result.out;
    EXPECT_EQ(Stored(), step.storedAfter);
  }

  // The exported profile is what show --json prints, and export - writes the same to standard output.
  EXPECT_EQ(RunVirtual({"export", "-"}).out, RunVirtual({"show", "--json"}).out);
  // changed lacks the angle_tuning of the last step. Storing it brings back the settings
  // saved.json was exported from, so show --json must then match that file byte for byte.
  ConfigBlock withoutAngle = changed;
  Store(withoutAngle);
  EXPECT_EQ(RunVirtual({"show", "--json"}).out, Read("saved.json"));
}

TEST_F(Qm4ctlTest, WaitsForTheProgramHoldingTheMouseSaysWhichOnceAndLosesNoChange) {
  // Creates mouse.bin with the factory bytes before anything holds it.
  ASSERT_EQ(RunVirtual({"info"}).code, 0);
  // Kept in an optional so the holder can be ended in the middle of the test with reset.
  std::optional<testing::LockHoldingProcess> holder(std::in_place, (dir_ / "mouse.bin").string());
  ASSERT_TRUE(holder->holding());
  // The message carries the holder's pid. The check after Finish requires it to be each command's
  // only standard error, so it is printed once, however long the wait lasts.
  const std::string says =
      "qm4ctl: waiting for qm4-holder (pid " + std::to_string(holder->pid()) + "), which is using the mouse...\n";
  // Two commands wait, each with a change of its own; each reads the file only once it has its turn.
  Program first({"--virtual=mouse.bin", "set", "polling_rate_hz=1000"}, dir_);
  Program second({"--virtual=mouse.bin", "set", "cpi_levels.2.x=1200"}, dir_);
  first.CloseInput();
  second.CloseInput();
  for (Program* program : {&first, &second})
    EXPECT_TRUE(program->ReadUntil([&](const std::string& err) { return Contains(err, says); })) << program->err;
  // Both commands are now waiting, and the file must still hold the factory bytes.
  EXPECT_EQ(Stored(), device::VirtualMouse::FactoryBlock()) << "written while another program held the mouse";

  // Ending the holder frees the mouse, and the two waiting commands then go one after the other.
  holder.reset();
  EXPECT_EQ(first.Finish(), 0) << first.err;
  EXPECT_EQ(second.Finish(), 0) << second.err;
  for (Program* program : {&first, &second}) {
    EXPECT_EQ(program->err, says);
    EXPECT_TRUE(Contains(program->out, "written and read back")) << program->out;
  }
  // Both changes being present shows that the later command read the file only after the earlier
  // one had written it.
  const ConfigBlock stored = Stored();
  EXPECT_EQ(stored[5], 8) << "the polling rate of one command was lost";
  EXPECT_EQ(stored[41], 0xB0) << "the level of the other command was lost";
  EXPECT_EQ(stored[42], 0x04) << "the level of the other command was lost";
}

// What the kernel says a process sleeps in ("" when it does not say).
std::string SleepsIn(pid_t pid) {
  // A missing or unreadable file leaves the stream failed, getline then leaves where empty, and ""
  // is returned.
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where;
}

TEST_F(Qm4ctlTest, AnExportToAPipeNobodyReadsYetLetsGoOfTheMouseFirst) {
  // Creates mouse.bin so the exporter has a mouse to read.
  ASSERT_EQ(RunVirtual({"info"}).code, 0);
  const std::string fifo = (dir_ / "out.fifo").string();
  // The exporter's open of this FIFO for writing blocks until a reader opens it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Program exporter({"--virtual=mouse.bin", "export", "out.fifo"}, dir_);
  exporter.CloseInput();
  // It waits for a reader of the pipe...
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 10 ms for up to 10 s until the kernel reports the exporter asleep in
  // wait_for_partner, which the test takes as the blocked FIFO open.
  while (SleepsIn(exporter.pid()) != "wait_for_partner" && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Without that report, the lock check below would prove nothing, so the test is skipped.
  if (SleepsIn(exporter.pid()) != "wait_for_partner") GTEST_SKIP() << "the kernel does not say where a process sleeps";
  // ... and meanwhile another program has the mouse at once.
  const int fd = open((dir_ / "mouse.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // With LOCK_NB, flock fails at once instead of waiting if the exporter still held the lock.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the export keeps the mouse locked while it waits for its reader";
  close(fd);
  // Opening the reading end lets the exporter's open finish. Reading to end of file collects the
  // whole profile.
  std::ifstream reader(fifo);
  const std::string profile((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(exporter.Finish(), 0) << exporter.err;
  EXPECT_TRUE(Contains(profile, "\"format\"")) << profile;
  EXPECT_TRUE(Contains(exporter.out, "profile saved to out.fifo")) << exporter.out;
}

TEST_F(Qm4ctlTest, DryRunPrintsTheChangesAndWritesNothing) {
  // Creates mouse.bin so its modification time can be taken.
  RunVirtual({"info"});
  WriteFile("slow.json", R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 125})");
  struct Case {
    std::vector<std::string> args;
    std::string change;
  } cases[] = {
      {{"set", "--dry-run", "polling_rate_hz=500"}, "polling_rate_hz: 8000 -> 500\n"},
      {{"import", "--dry-run", "slow.json"}, "polling_rate_hz: 8000 -> 125\n"},
  };
  for (const Case& c : cases) {
    // The time check catches even a rewrite with identical bytes, which comparing the contents
    // alone would miss.
    const fs::file_time_type before = fs::last_write_time(dir_ / "mouse.bin");
    const Result result = RunVirtual(c.args);
    EXPECT_EQ(result.code, 0) << result.err;
    // Standard output must be exactly the change line followed by the dry-run line.
    EXPECT_EQ(result.out, c.change + "dry run: nothing written\n");
    EXPECT_EQ(Stored(), device::VirtualMouse::FactoryBlock());
    EXPECT_EQ(fs::last_write_time(dir_ / "mouse.bin"), before);
  }
}

TEST_F(Qm4ctlTest, ARefusedImportOrSetLeavesTheStoredBytesAlone) {
  ConfigBlock stored = device::VirtualMouse::FactoryBlock();
  // A value other than the factory one, so a command that wrote anything at all, factory bytes
  // included, would show up.
  stored[5] = 32;
  Store(stored);
  WriteFile("late.json",
            R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 1000, "buttons": {"back": {"filter": 26}}})");
  WriteFile("broken.json", "{\"format\": \"qm4-profile\",\n\"version\": 1,\n\"polling_rate_hz\": 1000,\n}\n");
  WriteFile("newer.json", R"({"format": "qm4-profile", "version": 2})");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"import", "late.json"}, "qm4ctl: late.json: buttons.back.filter: 26 is out of range"},
      {{"import", "broken.json"}, "qm4ctl: broken.json: broken JSON at line 4"},
      {{"import", "newer.json"}, "qm4ctl: newer.json: version: version 2 is newer than this tool reads (1)"},
      {{"set", "polling_rate_hz=1000", "cpi_levels.1.x=0"}, "qm4ctl: cpi_levels.1.x: 0 is out of range"},
      {{"set", "colour=red"}, "qm4ctl: colour: unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Result result = RunVirtual(c.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
    EXPECT_TRUE(Contains(result.err, "nothing written")) << result.err;
    EXPECT_EQ(result.out, "");
    // No case changes the stored bytes, including the set with one good pair and one bad one: a
    // command writes all its pairs or none.
    EXPECT_EQ(Stored(), stored);
  }
}

TEST_F(Qm4ctlTest, ExitCodesForUsageAndInput) {
  // "too short" is 9 bytes, the size the expected error names.
  WriteFile("short.bin", "too short");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;  // in standard output or error
  } cases[] = {
      {{"--help"}, 0, "Usage: qm4ctl"},
      {{"set", "--help"}, 0, "Usage: qm4ctl set"},
      {{"--version"}, 0, "qm4ctl 1.01"},
      {{"show", "--version"}, 0, "qm4ctl 1.01"},
      {{}, 1, "A subcommand is required"},
      {{"fly"}, 1, ""},
      {{"show", "--colour"}, 1, "--colour"},
      {{"--virtual=mouse.bin", "set"}, 1, "KEY=VALUE is required"},
      {{"--virtual=mouse.bin", "set", "polling_rate_hz"}, 1, "\"polling_rate_hz\" is not KEY=VALUE"},
      {{"--virtual=mouse.bin", "import", "missing.json"}, 1, "cannot read missing.json"},
      {{"--virtual=mouse.bin", "export"}, 1, "FILE is required"},
      {{"--virtual=mouse.bin", "export", "no/such/dir.json"}, 1, "cannot write no/such/dir.json"},
      {{"--virtual=short.bin", "show"}, 1, "short.bin holds 9 bytes; a virtual mouse's file holds 1024"},
  };
  // An empty says is found in any text, so for the unknown subcommand fly only the exit code is
  // checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    const Result result = Run(c.args);
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out + result.err, c.says)) << result.out << result.err;
  }
  // The refused file is left exactly as it was.
  EXPECT_EQ(Read("short.bin"), "too short");
}

TEST_F(Qm4ctlTest, BadVirtualMouseFilesAreRefusedWithTheirPath) {
  // kConfigBlockSize zero bytes make a file of the right size. The messages below name 1024 as
  // that size.
  WriteFile("good.bin", std::string(kConfigBlockSize, '\0'));
  WriteFile("long.bin", std::string(kConfigBlockSize + 1, '\0'));
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // A relative link, resolved from dir_, to the good file.
  fs::create_symlink("good.bin", dir_ / "link.bin");
  struct Case {
    std::string path;
    std::string says;  // empty when the file is a good one
  } cases[] = {
      {"folder", "the virtual mouse's file folder is a directory"},
      {"/", "the virtual mouse's file / is a directory"},
      {"fifo", "the virtual mouse's file fifo is a FIFO"},  // never waits for a writer
      {"/dev/zero", "the virtual mouse's file /dev/zero is a device"},
      {"/proc/self/mem", "the virtual mouse's file /proc/self/mem holds 0 bytes; a virtual mouse's file holds 1024"},
      {"long.bin", "the virtual mouse's file long.bin holds 1025 bytes; a virtual mouse's file holds 1024"},
      {"link.bin", ""},  // a symbolic link to a regular file of the right size is a user's own choice
  };
  // Standard error is compared whole: it must be exactly one line naming the path, with nothing on
  // standard output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Result result = Run({"--virtual=" + c.path, "show"});
    if (c.says.empty()) {
      EXPECT_EQ(result.code, 0) << result.err;
    } else {
      EXPECT_EQ(result.code, 1);
      EXPECT_EQ(result.err, "qm4ctl: " + c.says + "\n");
      EXPECT_EQ(result.out, "");
    }
  }
  // The FIFO was neither replaced nor removed, and the file one byte too long was not cut to size.
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_EQ(Read("long.bin"), std::string(kConfigBlockSize + 1, '\0'));
}

TEST_F(Qm4ctlTest, HostileProfilesAreRefusedWithAClearMessage) {
  RunVirtual({"info"});
  const ConfigBlock stored = Stored();
  // 1e400 is beyond the range of a double, so the message must name the key, the number and its
  // line and column.
  WriteFile("huge-number.json", R"({"format":"qm4-profile","version":1,"cpi_levels":[{"x":1e400,"y":1}]})");
  // 200000 bytes is more than the 65536-byte limit, which the message names along with the file's
  // size.
  WriteFile("nuls.json", std::string(200000, '\0'));
  // 30000 nested arrays, far past the 16 levels allowed.
  WriteFile("deep.json", std::string(30000, '[') + std::string(30000, ']'));
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string says;
  } cases[] = {
      {{"import", "huge-number.json"},
       "",
       "qm4ctl: huge-number.json: cpi_levels.1.x: the number 1e400 at line 1, column 56 is beyond the range of "
       "numbers; nothing written\n"},
      {{"import", "-"},
       R"({"format":"qm4-profile","version":1,"angle_tuning":-1e400})",
       "qm4ctl: standard input: angle_tuning: the number -1e400"},
      {{"import", "nuls.json"},
       "",
       "qm4ctl: nuls.json: 200000 bytes, more than a profile may hold (65536 bytes, 64 KiB; a profile is about "
       "1.5 KB)\n"},
      {{"import", "-"}, std::string(200000, ' '), "qm4ctl: standard input: more than a profile may hold (65536 bytes"},
      {{"import", "deep.json"}, "", "nested more than 16 levels deep"},
      {{"import", "."}, "", "qm4ctl: cannot read .: it is a directory\n"},
      {{"set", "cpi_levels.1=" + std::string(30000, '[')}, "", "qm4ctl: cpi_levels.1: expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back().substr(0, 40));
    const Result result = RunVirtual(c.args, c.input);
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
    // Each refusal leaves the stored bytes as they were.
    EXPECT_EQ(Stored(), stored);
  }
}

TEST_F(Qm4ctlTest, ExportReplacesTheFileWholeAndKeepsItsMode) {
  WriteFile("mine.json", "old contents");
  fs::permissions(dir_ / "mine.json", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A second name for the same inode. If export wrote into mine.json in place, before.json would
  // change as well.
  fs::create_hard_link(dir_ / "mine.json", dir_ / "before.json");
  fs::create_symlink("mine.json", dir_ / "link.json");

  // fresh.json does not exist yet. mine.json does, and link.json points to it.
  for (const char* name : {"mine.json", "link.json", "fresh.json"}) {
    SCOPED_TRACE(name);
    const Result result = RunVirtual({"export", name});
    EXPECT_EQ(result.code, 0) << result.err;
    // Read follows link.json to mine.json, so the link's target must hold the new profile.
    EXPECT_EQ(Read(name), RunVirtual({"show", "--json"}).out);
  }
  // A new file took the old one's place: a reader of the old one never saw it half written.
  EXPECT_EQ(Read("before.json"), "old contents");
  // The new file keeps the old one's mode, 0640.
  EXPECT_EQ(fs::status(dir_ / "mine.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  // umask has no read-only form, so it is set to 0 to get the current mask, which is then put
  // back.
  const mode_t mask = umask(0);
  umask(mask);
  // A new file gets 0666 minus the umask, for example 0644 under a 022 mask.
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir_ / "fresh.json").permissions()), 0666 & ~mask);
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // After the exports, no temporary file is left behind.
  EXPECT_EQ(names, (std::vector<std::string>{"before.json", "fresh.json", "link.json", "mine.json", "mouse.bin"}));

  // Something that is not a regular file is written in place, never replaced.
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  std::string piped;
  // The thread opens the FIFO for reading so that export's write can go through. join waits until
  // the reader reaches end of file.
  std::thread reader([&] { piped = Read("pipe"); });
  const Result result = RunVirtual({"export", "pipe"});
  reader.join();
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  EXPECT_EQ(piped, RunVirtual({"show", "--json"}).out);
}

// The virtual mouse's file is saved through a new temporary file of its own: a name planted beside it, even the
// one an older save used, is never written through.
TEST_F(Qm4ctlTest, SavingTheVirtualMouseNeverWritesThroughAPlantedLink) {
  ASSERT_EQ(RunVirtual({"show"}).code, 0);
  // 0640, to check below that the replaced file keeps this mode.
  fs::permissions(dir_ / "mouse.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFile("target.txt", "keep me");
  // Both planted names point to target.txt, so a save that wrote through either one would replace
  // "keep me".
  fs::create_symlink("target.txt", dir_ / "mouse.bin.tmp");
  fs::create_symlink("target.txt", dir_ / ".mouse.bin.tmp");

  const Result result = RunVirtual({"set", "polling_rate_hz=500"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(Read("target.txt"), "keep me");
  EXPECT_TRUE(Contains(RunVirtual({"show", "--json"}).out, "\"polling_rate_hz\": 500"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "mouse.bin"));
  EXPECT_EQ(fs::status(dir_ / "mouse.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The planted links stay where they are, and no other file is added.
  EXPECT_EQ(names, (std::vector<std::string>{".mouse.bin.tmp", "mouse.bin", "mouse.bin.tmp", "target.txt"}));
}

TEST_F(Qm4ctlTest, AFullStandardOutputFailsTheCommand) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show"}, {"show", "--json"}, {"export", "-"}, {"info"}}) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> withMouse = args;
    withMouse.insert(withMouse.begin(), "--virtual=mouse.bin");
    // /dev/full accepts the open and fails every write, so each command fails once it writes to
    // standard output.
    Program program(withMouse, dir_, "/dev/full");
    program.CloseInput();
    EXPECT_EQ(program.Finish(), 1);
    EXPECT_EQ(program.err, "qm4ctl: cannot write to standard output\n");
  }
}

TEST_F(Qm4ctlTest, ControlCharactersInEchoedTextAreEscaped) {
  // The JSON escapes in this key decode to ESC and BEL, so the key must be escaped again when it
  // is echoed.
  WriteFile("keys.json", "{\"format\": \"qm4-profile\", \"version\": 1, \"\\u001b]0;owned\\u0007\": 1}");
  // A file name that holds an ESC byte.
  WriteFile("bad\x1b[2J.json", "{");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"set", "\x1b[31mred=1"}, "qm4ctl: \\x1b[31mred: unknown key"},
      {{"set", "\x1b[31m"}, "\"\\x1b[31m\" is not KEY=VALUE"},
      {{"set",
        "buttons.left.function=\x9b"
        "31m"},
       "buttons.left.function: \"\\ufffd31m\" is not a function"},
      {{"import", "keys.json"}, "qm4ctl: keys.json: \\x1b]0;owned\\x07: unknown key"},
      {{"import", "missing\n.json"}, "qm4ctl: cannot read missing\\n.json"},
      {{"import", "bad\x1b[2J.json"}, "qm4ctl: bad\\x1b[2J.json: broken JSON"},
      {{"export", "no/such/\x1b[2J"}, "qm4ctl: cannot write no/such/\\x1b[2J"},
      {{"show", "\x1b[5m"}, "\\x1b[5m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const Result result = RunVirtual(c.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
    // No control byte other than newline, and no DEL, may reach standard error. Where char is
    // signed, bytes from 0x80 up are negative and so are not counted.
    EXPECT_TRUE(std::none_of(result.err.begin(), result.err.end(), [](char ch) {
      return (ch > 0 && ch < 0x20 && ch != '\n') || ch == 0x7F;
    })) << result.err;
  }
}

TEST_F(Qm4ctlTest, ImportKeepsTheMousesCarriedBytesUnlessAskedFor) {
  // Mouse A's profile, with its own unknown bytes, imported into mouse B.
  ConfigBlock mouseA = device::VirtualMouse::FactoryBlock();
  // Bytes 15 to 19 are the ones reported below as carried.reserved15. A and B differ only there
  // and in byte 5.
  std::copy_n(std::begin({0x01, 0x02, 0x03, 0x04, 0x05}), 5, mouseA.begin() + 15);
  mouseA[5] = 8;  // 1000 Hz
  Store(mouseA);
  ASSERT_EQ(RunVirtual({"export", "a.json"}).code, 0);
  ConfigBlock mouseB = device::VirtualMouse::FactoryBlock();
  std::copy_n(std::begin({0x11, 0x22, 0x33, 0x44, 0x55}), 5, mouseB.begin() + 15);
  Store(mouseB);

  // Without --with-carried, only byte 5 comes from A. B keeps its own bytes 15 to 19, and no
  // carried line is printed.
  Result result = RunVirtual({"import", "a.json"});
  EXPECT_EQ(result.code, 0) << result.err;
  ConfigBlock expected = mouseB;
  expected[5] = 8;
  EXPECT_EQ(Stored(), expected);
  EXPECT_FALSE(Contains(result.out, "carried")) << result.out;

  // With --with-carried, A's bytes replace B's and the change is printed in hex, so the stored
  // block is A's whole block.
  result = RunVirtual({"import", "--with-carried", "a.json"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "carried.reserved15: 11 22 33 44 55 -> 01 02 03 04 05\n")) << result.out;
  EXPECT_EQ(Stored(), mouseA);
}

TEST_F(Qm4ctlTest, WithoutTheMouseTheExitCodeIsTwo) {
  // Without --virtual, each command looks for a real mouse.
  for (const char* command : {"info", "show", "reset", "watch"}) {
    const Result result = Run({command});
    // Success means a real mouse answered, so the rest of the test cannot hold on this machine.
    if (result.code == 0) GTEST_SKIP() << "a QM4 mouse is attached to this machine";
    EXPECT_EQ(result.code, 2) << command;
    EXPECT_TRUE(Contains(result.err, "no QM4 mouse found")) << result.err;
  }
}

TEST_F(Qm4ctlTest, WatchEndsCleanlyOnInterruptAndTerminate) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Program program({"--virtual=mouse.bin", "watch"}, dir_);
    // The signal is sent only after watch says it is watching.
    ASSERT_TRUE(program.ReadUntil([](const std::string& err) { return Contains(err, "watching"); })) << program.err;
    program.Signal(signal);
    // Both signals end watch with exit code 0, not 128 plus the signal number, and with nothing on
    // standard output.
    EXPECT_EQ(program.Finish(), 0) << program.err;
    EXPECT_EQ(program.out, "");
  }
}

// Programs that share the virtual mouse's file as they share a mouse: every running `watch` prints another program's
// write as an event, whoever writes (this user, another user, a command without a runtime folder as under sudo) and
// whenever (the mouse idle, or held by another program while the write waits), and no write is lost or undone.
TEST_F(Qm4ctlTest, EveryWatchSeesEveryOtherProgramsWrite) {
  // Running as another user needs both root and setpriv, and asRoot checks both.
  const bool asRoot = geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0;
  struct Case {
    const char* name;
    std::vector<std::string> prefix;
    bool runtimeDir;
    bool heldMeanwhile;
  } cases[] = {
      {"this user, idle", {}, true, false},
      {"this user, while another program holds the mouse", {}, true, true},
      {"no runtime folder, idle", {}, false, false},
      {"no runtime folder, while another program holds the mouse", {}, false, true},
      {"another user, idle", {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"}, true, false},
      {"another user, while another program holds the mouse",
       {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"},
       true,
       true},
  };
  // Other users reach the folder and the file as they would reach the mouse's node (the udev rule's access).
  fs::permissions(dir_, fs::perms::all);
  // Creates mouse.bin once the directory is open to everyone.
  ASSERT_EQ(RunVirtual({"show"}).code, 0);
  // 0666, so the other user's writer can open the file too.
  fs::permissions(dir_ / "mouse.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  // rate switches between 500 and 1000 for each case that runs, so every write changes the stored
  // rate. The first write goes from 8000 to 500.
  int rate = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skipped cases leave rate alone, because the switch comes after this line.
    if (!c.prefix.empty() && !asRoot) continue;  // another user can be taken on only as root
    rate = rate == 1000 ? 500 : 1000;
    // Two programs watch, one of them in JSON.
    Program text({"--virtual=mouse.bin", "watch"}, dir_);
    Program json({"--virtual=mouse.bin", "watch", "--json"}, dir_);
    // Both watches have started before any write, so the write reaches them as an event.
    for (Program* watch : {&text, &json})
      ASSERT_TRUE(watch->ReadUntil([](const std::string& err) { return Contains(err, "watching"); })) << watch->err;
    std::optional<testing::LockHoldingProcess> holder;
    // The holder takes the mouse after the watches start and before the writer starts.
    if (c.heldMeanwhile) holder.emplace((dir_ / "mouse.bin").string());
    Program writer({"--virtual=mouse.bin", "set", "polling_rate_hz=" + std::to_string(rate)}, dir_, nullptr, c.prefix,
                   c.runtimeDir);
    if (holder) {
      // The writer must print its waiting message before the holder lets go, so in these cases the
      // write really does wait.
      ASSERT_TRUE(writer.ReadUntil([](const std::string& err) { return Contains(err, "waiting for"); })) << writer.err;
      holder->Release();
    }
    ASSERT_EQ(writer.Finish(), 0) << writer.err;
    const std::string line = "polling_rate_hz  " + std::to_string(rate) + "\n";
    const std::string field = "\"polling_rate_hz\":" + std::to_string(rate);
    EXPECT_TRUE(text.ReadOutUntil([&](const std::string& out) { return Contains(out, line); })) << text.out;
    // The text watch names the change as another program's, and the JSON watch does the same
    // through changed_by.
    EXPECT_TRUE(Contains(text.out, "another program changed the mouse's settings:\n")) << text.out;
    EXPECT_TRUE(json.ReadOutUntil([&](const std::string& out) { return Contains(out, field); })) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"changed_by\":\"another program\"")) << json.out;
    // A second program writes another setting after the first: both stay.
    const Result second = RunVirtual({"set", std::string("angle_snapping=") + (rate == 1000 ? "true" : "false")});
    EXPECT_EQ(second.code, 0) << second.err;
    const Result shown = RunVirtual({"show", "--json"});
    // The second write's value follows rate, so it also switches from case to case. Both the first
    // write's rate and the second write's setting remain.
    EXPECT_TRUE(Contains(shown.out, "\"polling_rate_hz\": " + std::to_string(rate))) << shown.out;
    EXPECT_TRUE(Contains(shown.out, std::string("\"angle_snapping\": ") + (rate == 1000 ? "true" : "false")))
        << shown.out;
    for (Program* watch : {&text, &json}) {
      // SIGTERM ends each watch with exit code 0.
      watch->Signal(SIGTERM);
      EXPECT_EQ(watch->Finish(), 0) << watch->err;
    }
  }
}

// One step of a run of commands on the test's mouse and configuration folder.
struct LibraryStep {
  std::vector<std::string> args;
  int code;
  std::string out;  // standard output, whole
  std::string err;  // part of standard error ("" for none at all)
};

class Qm4ctlLibraryTest : public Qm4ctlTest {
 protected:
  // Relative to dir_, since XDG_CONFIG_HOME points to dir_/config.
  const std::string profiles = "config/qm4-config/profiles/";
  const std::string rules = "config/qm4-config/rules.json";

  // Steps run in order on the same mouse and configuration, each in its own process. Standard
  // output is compared whole; standard error is matched by part, or must be empty.
  void RunSteps(const std::vector<LibraryStep>& steps) {
    for (const LibraryStep& step : steps) {
      std::string line;
      for (const std::string& arg : step.args)
        line += arg + " ";
      SCOPED_TRACE(line);
      const Result result = RunVirtual(step.args);
      EXPECT_EQ(result.code, step.code) << result.err;
      EXPECT_EQ(result.out, step.out);
      if (step.err.empty()) {
        EXPECT_EQ(result.err, "");
      } else {
        EXPECT_TRUE(Contains(result.err, step.err)) << result.err;
      }
    }
  }
};

TEST_F(Qm4ctlLibraryTest, SavesListsAndUsesProfilesThroughTheWritePath) {
  ConfigBlock fast = device::VirtualMouse::FactoryBlock();
  fast[5] = 8;  // 1000 Hz
  // The first list comes before any profile has been saved.
  RunSteps({
      {{"profile", "list"}, 0, "", "no profiles in "},
      {{"profile", "save", "Work"}, 0, "the mouse's settings saved as profile \"Work\"\n", ""},
      {{"set", "polling_rate_hz=1000"},
       0,
       "polling_rate_hz: 8000 -> 1000\nwritten and read back: the mouse holds the "
       "new settings\n",
       ""},
      {{"profile", "save", "Game"}, 0, "the mouse's settings saved as profile \"Game\"\n", ""},
      {{"profile", "list"}, 0, "Game  the mouse holds it\nWork\n", ""},
      {{"profile", "use", "--dry-run", "Work"}, 0, "polling_rate_hz: 1000 -> 8000\ndry run: nothing written\n", ""},
  });
  // The dry run left the 1000 Hz block stored.
  EXPECT_EQ(Stored(), fast);
  RunSteps({
      {{"profile", "use", "Work"},
       0,
       "polling_rate_hz: 1000 -> 8000\nwritten and read back: the mouse holds the new "
       "settings\n",
       ""},
  });
  EXPECT_EQ(Stored(), device::VirtualMouse::FactoryBlock());
  // A profile the mouse holds already is not written again.
  const fs::file_time_type written = fs::last_write_time(dir_ / "mouse.bin");
  RunSteps({
      {{"profile", "use", "Work"}, 0, "nothing to change: the mouse already holds these settings\n", ""},
      {{"profile", "list"}, 0, "Game\nWork  the mouse holds it\n", ""},
      {{"profile", "save", "Game"}, 1, "", "a profile named \"Game\" exists already (--force replaces it)"},
      {{"profile", "save", "--force", "Game"}, 0, "the mouse's settings saved as profile \"Game\"\n", ""},
      {{"profile", "list"}, 0, "Game  the mouse holds it\nWork  the mouse holds it\n", ""},
      {{"profile", "rename", "Game", "Work"}, 1, "", "a profile named \"Work\" exists already"},
      {{"profile", "rename", "Game", "Play"}, 0, "profile \"Game\" renamed to \"Play\"\n", ""},
      {{"profile", "delete", "Play"}, 0, "profile \"Play\" deleted\n", ""},
      {{"profile", "delete", "Play"}, 1, "", "no profile named \"Play\""},
      {{"profile", "use", "Play"}, 1, "", "profile \"Play\": no profile named \"Play\"; nothing written"},
  });
  // No step in between rewrote mouse.bin: not the use of a profile the mouse already holds, and
  // not any save, list, rename or delete.
  EXPECT_EQ(fs::last_write_time(dir_ / "mouse.bin"), written);
  // The library's files are profile files: what export writes.
  EXPECT_EQ(Read(profiles + "Work.json"), RunVirtual({"export", "-"}).out);
}

TEST_F(Qm4ctlLibraryTest, ABrokenProfileIsListedWithItsReasonAndNeverWritten) {
  RunVirtual({"profile", "save", "Good"});
  RunVirtual({"set", "polling_rate_hz=500"});
  const ConfigBlock stored = Stored();
  WriteFile(profiles + "Late.json",
            R"({"format": "qm4-profile", "version": 1, "polling_rate_hz": 1000, "buttons": {"back": {"filter": 26}}})");
  WriteFile(profiles + "Cut.json", "{\"format\": \"qm4-profile\",\n");
  fs::create_symlink(dir_ / profiles / "Good.json", dir_ / profiles / "Link.json");
  // The file name holds an ESC byte.
  WriteFile(profiles + "Red\x1b[31m.json", Read(profiles + "Good.json"));  // a terminal escape in a file name
  // Names are padded to the widest, "Red?[31m" at 8 characters, plus two spaces. The ESC byte is
  // listed as '?'. Good has no mark, since the mouse now holds 500 Hz.
  RunSteps({
      {{"profile", "list"},
       0,
       "Cut       broken: broken JSON at line 2, column 1: the text ends before the JSON value is complete\n"
       "Good\n"
       "Late      broken: buttons.back.filter: 26 is out of range; expected a whole number from 0 to 25 or a raw code "
       "from 0x00 to 0xFF\n"
       "Link      broken: Link.json is a symbolic link; only plain files are read\n"
       "Red?[31m  broken: its file name is not a profile name: a profile name may not hold control characters\n",
       ""},
      {{"profile", "use", "Late"}, 1, "", "profile \"Late\": buttons.back.filter: 26 is out of range"},
      {{"profile", "use", "Cut"}, 1, "", "profile \"Cut\": broken JSON at line 2"},
      {{"profile", "use", "Link"}, 1, "", "symbolic link"},
      {{"rule", "add", "firefox", "Late"}, 1, "", "profile \"Late\" is broken: buttons.back.filter"},
  });
  // None of the refused uses, nor the rule add, wrote to the mouse.
  EXPECT_EQ(Stored(), stored);
}

TEST_F(Qm4ctlLibraryTest, NamesAreCheckedBeforeTheMouseOrAnyFileIsTouched) {
  // Without --virtual and without a mouse: a bad name is exit code 1, never the missing mouse's 2.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"profile", "save", "../escape"}, "a profile name may not hold '/'"},
      {{"profile", "save", "/tmp/escape"}, "a profile name may not hold '/'"},
      {{"profile", "use", ".."}, "may not begin with a dot"},
      {{"profile", "use", ""}, "may not be empty"},
      {{"profile", "delete", "a\nb"}, "control characters"},
      {{"profile", "rename", "Work", "x/y"}, "'/'"},
      {{"profile", "save", std::string(65, 'x')}, "at most 64 bytes"},
      {{"rule", "add", "", "Work"}, "name the application for this rule (`qm4ctl rule apps` lists them)"},
      {{"rule", "add", "firefox", "../Work"}, "'/'"},
      {{"rule", "default", ".Work"}, "may not begin with a dot"},
      {{"profile", "save", "\xC2\xA0Work"}, "may not begin or end with a space"},
      {{"profile", "rename", "Work", "Work\xE3\x80\x80"}, "may not begin or end with a space"},
  };
  // The two-byte and three-byte spaces at either end of a name get the same message as an ASCII
  // space.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Run without --virtual. Checking the name only after looking for the mouse would give the
    // missing mouse's exit code 2 instead of 1.
    const Result result = Run(c.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // Afterwards dir_ holds at most the lock file, so no profile, rules file or mouse file was
  // created.
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir_))
    left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"qm4-config.lock"}) << left.front();
}

TEST_F(Qm4ctlLibraryTest, ProfileListAlignsByDisplayWidth) {
  // Two bytes per letter with diacritics, three bytes and two columns per CJK character: the marks line up on screen.
  for (const char* name : {"Plain",
                           "\xC3\x9Cn\xC3\xAF"
                           "code",
                           "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"})
    ASSERT_EQ(RunVirtual({"profile", "save", name}).code, 0) << name;
  // Padding counts columns, not bytes. The widest name, 7 columns in 9 bytes, gets two spaces;
  // Plain (5 columns) gets four; the CJK name (6 columns in 9 bytes) gets three. Every mark then
  // starts in the tenth column.
  RunSteps({{{"profile", "list"},
             0,
             "Plain    the mouse holds it\n"
             "\xC3\x9Cn\xC3\xAF"
             "code  the mouse holds it\n"
             "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E   the mouse holds it\n",
             ""}});
}

TEST_F(Qm4ctlLibraryTest, ProfileListWorksWithoutTheMouse) {
  RunVirtual({"profile", "save", "Work"});
  // Run without --virtual, after saving with the virtual mouse.
  const Result result = Run({"profile", "list"});
  // An empty standard error means a real mouse answered.
  if (result.err.empty()) GTEST_SKIP() << "a QM4 mouse is attached to this machine";
  // For list, the missing mouse is only a warning: exit code 0, with the profile listed unmarked.
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "Work\n");
  EXPECT_TRUE(Contains(result.err, "no QM4 mouse found")) << result.err;
  EXPECT_TRUE(Contains(result.err, "the profile the mouse holds is not marked")) << result.err;
}

TEST_F(Qm4ctlLibraryTest, RulesAreKeptInTheirFileAndFollowRenames) {
  RunVirtual({"profile", "save", "Work"});
  RunVirtual({"profile", "save", "Game"});
  // App names match regardless of case: Firefox replaces the firefox rule in its place, and
  // QM4-CONFIG removes qm4-config. Renaming a profile renames it in the rules. Deleting one leaves
  // rules naming it, listed as "(no such profile)".
  RunSteps({
      {{"rule", "list"}, 0, "", "no rules in "},
      {{"rule", "add", "firefox", "Web"}, 1, "", "no profile named \"Web\""},
      {{"rule", "add", "firefox", "Game"}, 0, "while firefox has focus, the mouse holds profile \"Game\"\n", ""},
      {{"rule", "add", "steam_app_730", "Game"},
       0,
       "while steam_app_730 has focus, the mouse holds profile \"Game\"\n",
       ""},
      {{"rule", "add", "Firefox", "Work"}, 0, "while Firefox has focus, the mouse holds profile \"Work\"\n", ""},
      {{"rule", "add", "qm4-config", "Work"},
       0,
       "while qm4-config has focus, the mouse holds profile \"Work\"\n",
       "qm4-config is this tool's own window, whose focus never switches the profile"},
      {{"rule", "remove", "QM4-CONFIG"}, 0, "rule for qm4-config removed\n", ""},
      {{"rule", "remove", "xterm"}, 1, "", "no rule for xterm"},
      {{"rule", "default", "Game"}, 0, "where no rule applies, the mouse holds profile \"Game\"\n", ""},
      {{"rule", "list"}, 0, "Firefox        Work\nsteam_app_730  Game\n(otherwise)    Game\n", ""},
      {{"profile", "rename", "Game", "Play"},
       0,
       "profile \"Game\" renamed to \"Play\"\nthe rules that named it now name \"Play\"\n",
       ""},
      {{"profile", "delete", "Work"}, 0, "profile \"Work\" deleted\n", "rules still name it (Firefox)"},
      {{"rule", "list"}, 0, "Firefox        Work  (no such profile)\nsteam_app_730  Play\n(otherwise)    Play\n", ""},
  });
  // --json prints the rules file byte for byte.
  EXPECT_EQ(RunVirtual({"rule", "list", "--json"}).out, Read(rules));
  EXPECT_EQ(Read(rules), R"({
  "format": "qm4-rules",
  "version": 1,
  "default": "Play",
  "rules": [
    {
      "app": "Firefox",
      "profile": "Work"
    },
    {
      "app": "steam_app_730",
      "profile": "Play"
    }
  ]
}
)");
  // default without a profile clears the default, which is stored as an empty string.
  RunSteps(
      {{{"rule", "default"}, 0, "no default profile: where no rule applies, the mouse keeps what it holds\n", ""}});
  EXPECT_TRUE(Contains(Read(rules), "\"default\": \"\""));
}

TEST_F(Qm4ctlLibraryTest, ABrokenRulesFileIsReportedAndLeftAsItIs) {
  RunVirtual({"profile", "save", "Game"});
  // The only rule lacks "profile".
  const std::string broken = R"({"format": "qm4-rules", "version": 1, "rules": [{"app": "firefox"}]})";
  WriteFile(rules, broken);
  // Every command that reads the rules or would rewrite them is refused, profile rename included.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"rule", "list"},
                                             {"rule", "add", "steam", "Game"},
                                             {"rule", "remove", "firefox"},
                                             {"rule", "default", "Game"},
                                             {"profile", "rename", "Game", "Play"}}) {
    SCOPED_TRACE(args[1]);
    const Result result = RunVirtual(args);
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(Contains(result.err, "the rules file is broken, so it is left as it is: ")) << result.err;
    EXPECT_TRUE(Contains(result.err, "rules.json: rule 1: \"profile\" is missing")) << result.err;
  }
  // The rules file and the profile are both left untouched.
  EXPECT_EQ(Read(rules), broken);
  EXPECT_TRUE(fs::exists(dir_ / profiles / "Game.json"));
}

TEST_F(Qm4ctlLibraryTest, RuleAppsListsTheInstalledApplicationsByIdAndName) {
  // The fixture's desktop entries live under dir_/apps. Its three data directories are passed
  // through the variables below.
  qm4::testing::DesktopEntries entries(dir_ / "apps");
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"XDG_DATA_HOME", {}}, {"XDG_DATA_DIRS", {}}, {"WAYLAND_DISPLAY", {}}, {"DBUS_SESSION_BUS_ADDRESS", {}}};
  // The values are saved so the test process gets its environment back. The child processes
  // inherit it through fork.
  for (Saved& one : saved) {
    if (const char* value = std::getenv(one.name)) one.value = value;
  }
  setenv("XDG_DATA_HOME", entries.places.dataDirs[0].c_str(), 1);
  setenv("XDG_DATA_DIRS", (entries.places.dataDirs[1] + ":" + entries.places.dataDirs[2]).c_str(), 1);
  // No WAYLAND_DISPLAY, and a bus address pointing at a socket that does not exist.
  unsetenv("WAYLAND_DISPLAY");
  // No agent answers: only the installed applications are listed.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
  const Result text = Run({"rule", "apps"});
  const Result json = Run({"rule", "apps", "--json"});
  // The variables are restored right after the two runs and before any check, so a failing ASSERT
  // cannot leave them changed.
  for (const Saved& one : saved) {
    if (one.value) {
      setenv(one.name, one.value->c_str(), 1);
    } else {
      unsetenv(one.name);
    }
  }
  EXPECT_EQ(text.code, 0) << text.err;
  // Sorted by the name column. The id column is padded to the widest id, org.example.Paint.
  EXPECT_EQ(text.out,
            "cat                Notes\n"
            "org.example.Paint  Paint\n"
            "true               Tool\n"
            "Navigator          Web Browser\n");
  ASSERT_EQ(json.code, 0) << json.err;
  const nlohmann::json list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), 4u);
  // Navigator's entry comes from browser.desktop and carries browser as another id. recent is
  // false, as no agent answered.
  EXPECT_EQ(list[3]["id"], "Navigator");
  EXPECT_EQ(list[3]["name"], "Web Browser");
  EXPECT_EQ(list[3]["desktop_file"], "browser.desktop");
  EXPECT_EQ(list[3]["other_ids"], nlohmann::json::array({"browser"}));
  EXPECT_EQ(list[3]["recent"], false);
}

}  // namespace
}  // namespace qm4::cli
