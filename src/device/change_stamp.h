// The mouse's change stamp: the configuration collection's own timestamps, which every program of every user that
// may write the mouse sets to now after each frame it delivers, and which inotify reports to every running program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qm4::device {

// One value of the stamp. The file's identity is part of it: a node made anew (a re-plug) or a file saved by a rename
// is another stamp even when its times match.
struct Stamp {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Stamp&) const = default;
};

// Reads and bumps the stamp of one mouse. Called only while the lock on the mouse is held, so a bump never races
// another program's read.
class ChangeStamp {
 public:
  virtual ~ChangeStamp() = default;
  // The stamp, or nothing when it cannot be known (then a writer reads the mouse before writing).
  virtual std::optional<Stamp> Read() = 0;
  // Marks a delivered frame: afterwards Read gives a value other than before.
  virtual void Bump() = 0;
};

// A stamp inside one process, for a mouse no other program reaches (the demo, the tests).
class MemoryChangeStamp final : public ChangeStamp {
 public:
  std::optional<Stamp> Read() override { return Stamp{0, count_, 0, 0}; }
  void Bump() override { ++count_; }

 private:
  std::int64_t count_ = 0;
};

// The timestamps of the file at path (the hidraw node, or a virtual mouse's file). Setting them to now needs only the
// right to write the file, as opening the mouse does, so every user who can change the mouse can bump it. The
// kernel's file times may be coarser than the time between two bumps; Bump waits out that grain, so the stamp always
// moves.
class FileChangeStamp final : public ChangeStamp {
 public:
  explicit FileChangeStamp(std::string path) : path_(std::move(path)) {}
  std::optional<Stamp> Read() override;
  void Bump() override;

 private:
  std::string path_;
};

// The stamp of the mouse the installed backend names (its lock path, see ConfigInterfaceLockPath), or the process's
// MemoryChangeStamp when it names none. Call on the thread that owns the configuration interface, with the lock held.
std::optional<Stamp> ReadMouseStamp();
void BumpMouseStamp();
// The stamp as this process's last BumpMouseStamp left it: a change notice that finds it so reports this process's own
// write, and no other program has bumped since.
std::optional<Stamp> LastOwnStamp();
// Replaces the stamp the two functions above use (tests); null restores the default and a fresh memory stamp.
void SetChangeStamp(ChangeStamp* stamp);

// Tells a running program that a stamp may have moved, through a descriptor its event loop polls. Qt-free; the window
// wraps fd() in a socket notifier, qm4ctl and the agent poll it.
class ChangeWatch {
 public:
  virtual ~ChangeWatch() = default;
  // Readable when a change may have come; -1 when the watch could not be made.
  virtual int fd() const = 0;
  // Watches the file at path from now on; empty stops watching. The same path again keeps the watch.
  virtual void Follow(const std::string& path) = 0;
  // Drains fd(); true when the followed file's times or contents may have changed since the last call.
  virtual bool TakeChanges() = 0;
};

// inotify on the followed file's folder, filtered to its name: attribute changes (a bump), a file closed after writing
// and a file renamed into place (a virtual mouse's file saved by another program). The folder rather than the file,
// so a file replaced by a rename or a node made anew stays watched.
std::unique_ptr<ChangeWatch> MakeInotifyChangeWatch();

// A watch inside one process: Notify() makes fd() readable (tests, the demo's panel standing in for another program).
class MemoryChangeWatch final : public ChangeWatch {
 public:
  MemoryChangeWatch();
  ~MemoryChangeWatch() override;
  MemoryChangeWatch(const MemoryChangeWatch&) = delete;
  MemoryChangeWatch& operator=(const MemoryChangeWatch&) = delete;
  int fd() const override { return fd_; }
  void Follow(const std::string& path) override { followed = path; }
  bool TakeChanges() override;
  void Notify();
  std::string followed;

 private:
  int fd_ = -1;
};

}  // namespace qm4::device
