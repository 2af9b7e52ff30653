// qm4ctl as a user runs it: the built program on --virtual=FILE, its output, its exit code and the stored bytes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/mouse_config.h"
#include "device/backends/virtual_mouse.h"
#include "support/lock_holding_process.h"

namespace qm4::cli {
namespace {

namespace fs = std::filesystem;

// A started qm4ctl with pipes to its standard input, output and error.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args, const fs::path& dir) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(QM4CTL_PATH)};
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(QM4CTL_PATH, argv.data());
      _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
    err_ = errPipe[0];
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    for (int fd : {in_, out_, err_}) {
      if (fd >= 0) close(fd);
    }
  }

  void Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  void CloseInput() {
    close(in_);
    in_ = -1;
  }
  void Signal(int signal) { kill(pid_, signal); }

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
    ReadUntil([](const std::string&) { return false; });
    return Wait();
  }

  std::string out;
  std::string err;

 private:
  static void Drain(const pollfd& fd, int& own, std::string& text) {
    if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) return;
    char buffer[4096];
    const ssize_t n = read(own, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else {
      close(own);
      own = -1;
    }
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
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
    std::string pattern = (fs::temp_directory_path() / "qm4ctl-test-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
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
  ConfigBlock Stored() const {
    const std::string bytes = Read("mouse.bin");
    ConfigBlock block{};
    EXPECT_EQ(bytes.size(), block.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    return block;
  }
  void Store(const ConfigBlock& block) const { WriteFile("mouse.bin", std::string(block.begin(), block.end())); }

  fs::path dir_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(Qm4ctlTest, AFreshFileIsTheFactoryMouseAndShowJsonPrintsItsProfile) {
  const Result result = RunVirtual({"show", "--json"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("{\n  \"format\": \"qm4-profile\",\n  \"version\": 1,\n", 0), 0u) << result.out;
  EXPECT_TRUE(Contains(result.out, "\"polling_rate_hz\": 8000"));
  EXPECT_EQ(Stored(), device::VirtualMouse::FactoryBlock());
  EXPECT_EQ(result.err, "");
}

TEST_F(Qm4ctlTest, EachCommandActsOnOneMouseAcrossRuns) {
  ConfigBlock changed = device::VirtualMouse::FactoryBlock();
  changed[5] = 8;                                                                 // 1000 Hz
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
         ConfigBlock b = changed;
         b[112] = 0xFB;
         return b;
       }()},
  };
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
  ConfigBlock withoutAngle = changed;
  Store(withoutAngle);
  EXPECT_EQ(RunVirtual({"show", "--json"}).out, Read("saved.json"));
}

TEST_F(Qm4ctlTest, WaitsForTheProgramHoldingTheMouseSaysWhichOnceAndLosesNoChange) {
  ASSERT_EQ(RunVirtual({"info"}).code, 0);
  std::optional<testing::LockHoldingProcess> holder(std::in_place, (dir_ / "mouse.bin").string());
  ASSERT_TRUE(holder->holding());
  const std::string says =
      "qm4ctl: waiting for qm4-holder (pid " + std::to_string(holder->pid()) + "), which is using the mouse...\n";
  // Two commands wait, each with a change of its own; each reads the file only once it has its turn.
  Program first({"--virtual=mouse.bin", "set", "polling_rate_hz=1000"}, dir_);
  Program second({"--virtual=mouse.bin", "set", "cpi_levels.2.x=1200"}, dir_);
  first.CloseInput();
  second.CloseInput();
  for (Program* program : {&first, &second})
    EXPECT_TRUE(program->ReadUntil([&](const std::string& err) { return Contains(err, says); })) << program->err;
  EXPECT_EQ(Stored(), device::VirtualMouse::FactoryBlock()) << "written while another program held the mouse";

  holder.reset();
  EXPECT_EQ(first.Finish(), 0) << first.err;
  EXPECT_EQ(second.Finish(), 0) << second.err;
  for (Program* program : {&first, &second}) {
    EXPECT_EQ(program->err, says);
    EXPECT_TRUE(Contains(program->out, "written and read back")) << program->out;
  }
  const ConfigBlock stored = Stored();
  EXPECT_EQ(stored[5], 8) << "the polling rate of one command was lost";
  EXPECT_EQ(stored[41], 0xB0) << "the level of the other command was lost";
  EXPECT_EQ(stored[42], 0x04) << "the level of the other command was lost";
}

TEST_F(Qm4ctlTest, DryRunPrintsTheChangesAndWritesNothing) {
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
    const fs::file_time_type before = fs::last_write_time(dir_ / "mouse.bin");
    const Result result = RunVirtual(c.args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.change + "dry run: nothing written\n");
    EXPECT_EQ(Stored(), device::VirtualMouse::FactoryBlock());
    EXPECT_EQ(fs::last_write_time(dir_ / "mouse.bin"), before);
  }
}

TEST_F(Qm4ctlTest, ARefusedImportOrSetLeavesTheStoredBytesAlone) {
  ConfigBlock stored = device::VirtualMouse::FactoryBlock();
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
    EXPECT_EQ(Stored(), stored);
  }
}

TEST_F(Qm4ctlTest, ExitCodesForUsageAndInput) {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    const Result result = Run(c.args);
    EXPECT_EQ(result.code, c.code) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out + result.err, c.says)) << result.out << result.err;
  }
  EXPECT_EQ(Read("short.bin"), "too short");
}

TEST_F(Qm4ctlTest, WithoutTheMouseTheExitCodeIsTwo) {
  for (const char* command : {"info", "show", "reset", "watch"}) {
    const Result result = Run({command});
    if (result.code == 0) GTEST_SKIP() << "a QM4 mouse is attached to this machine";
    EXPECT_EQ(result.code, 2) << command;
    EXPECT_TRUE(Contains(result.err, "no QM4 mouse found")) << result.err;
  }
}

TEST_F(Qm4ctlTest, WatchEndsCleanlyOnInterruptAndTerminate) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Program program({"--virtual=mouse.bin", "watch"}, dir_);
    ASSERT_TRUE(program.ReadUntil([](const std::string& err) { return Contains(err, "watching"); })) << program.err;
    program.Signal(signal);
    EXPECT_EQ(program.Finish(), 0) << program.err;
    EXPECT_EQ(program.out, "");
  }
}

}  // namespace
}  // namespace qm4::cli
