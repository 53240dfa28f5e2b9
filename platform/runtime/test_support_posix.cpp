/*
 * Test helpers for POSIX: environment variables, process liveness, killing the current process,
 * and ChildProcess, which spawns a program in a process group of its own with its standard output
 * and error joined into one pipe. ChildProcess can read that pipe, wait for the program, or end it
 * in one of the ways Endings lists; the ways that reach other processes read the process tree from
 * /proc. Each of Kill, End and Wait reaps the child and sets process_ to -1, so later calls to any
 * of them do nothing. The destructor kills the child and then closes the pipe's read end.
 */
#include "platform/runtime/test_support.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

extern char** environ;

namespace runtime::test {

void SetEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironment(const std::string& name) { unsetenv(name.c_str()); }

const char* TemporaryFolderVariable() { return "TMPDIR"; }

bool UnderWine() { return false; }

int64_t ProcessId() { return getpid(); }

// Signal 0 only checks that the process exists. EPERM means it exists but belongs to another user;
// errno is read only when kill failed.
bool ProcessRuns(int64_t id) { return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM; }

void KillThisProcess() {
  raise(SIGKILL);
  std::_Exit(kKilledExitCode);  // not reached: SIGKILL cannot be caught
}

namespace {

// Every process's parent, from /proc.
std::map<pid_t, pid_t> Parents() {
  // Maps each process id to its parent's id, from one pass over /proc taken at one moment.
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  // With the error code, an unreadable /proc gives an empty map instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": the name may hold blanks and brackets.
    const size_t close = line.rfind(')');
    // A process that ended after the listing leaves an empty line and is skipped here.
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    // Parsing starts after the last ")". In "12 (a) b) S 7 ...", that gives state 'S' and parent
    // 7.
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2)
      parents[std::stoi(name)] = parent;
  }
  return parents;
}

// The first line of /proc/<pid>/comm, or empty if the process is gone.
std::string NameOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Walks up the parent chain from pid. For example, with {30:20, 20:10, 10:1}, Descends(30, 10)
// passes 20 and finds 10. The walk stops at pid 1 or 0 or at an id not in the map, and pid itself
// never counts as its own ancestor.
bool Descends(pid_t pid, pid_t ancestor, const std::map<pid_t, pid_t>& parents) {
  for (auto it = parents.find(pid); it != parents.end(); it = parents.find(it->second)) {
    if (it->second == ancestor) return true;
    if (it->second <= 1) return false;
  }
  return false;
}

}  // namespace

std::vector<Ending> Endings() {
  return {Ending::kKill,
          Ending::kTerminate,
          Ending::kHangUp,
          Ending::kKillGroup,
          Ending::kTerminateGroup,
          Ending::kHangUpGroup,
          Ending::kKillWithChildren,
          Ending::kKillByName};
}

const char* EndingName(Ending how) {
  switch (how) {
    case Ending::kKill: return "SIGKILL to the program";
    case Ending::kTerminate: return "SIGTERM to the program";
    case Ending::kHangUp: return "SIGHUP to the program";
    case Ending::kKillGroup: return "SIGKILL to its process group";
    case Ending::kTerminateGroup: return "SIGTERM to its process group";
    case Ending::kHangUpGroup: return "SIGHUP to its process group";
    case Ending::kKillWithChildren: return "SIGKILL to the program and its children";
    case Ending::kKillByName: return "SIGKILL to every process of its name";
  }
  // Reached only for a value outside the enum.
  return "?";
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder) {
  int out[2];
  // Without a pipe the constructor returns before spawning anything.
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  // The child keeps only the write end, as both stdout and stderr.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // posix_spawn needs mutable char*, so the words are copied; argv[0] is used as a path, without a
  // PATH search.
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // A group of its own, so that a test can end the group without ending itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's group id equal to its pid, which is what kill(-pid) in End relies
  // on.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) process_ = pid;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Once the parent's write end is closed, read returns 0 after every holder of the write end has
  // closed it.
  close(out[1]);
  output_ = out[0];
}

ChildProcess::~ChildProcess() {
  Kill();
  if (output_ >= 0) close(static_cast<int>(output_));
}

bool ChildProcess::Started() const { return process_ > 0; }

// Blocks until output arrives; returns 0 at end of output or on error.
size_t ChildProcess::ReadSome(char* buffer, size_t size) {
  const ssize_t n = read(static_cast<int>(output_), buffer, size);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void ChildProcess::Kill() {
  if (process_ <= 0) return;
  kill(static_cast<pid_t>(process_), SIGKILL);
  // Reaping leaves no zombie behind.
  waitpid(static_cast<pid_t>(process_), nullptr, 0);
  process_ = -1;
}

void ChildProcess::End(Ending how) {
  if (process_ <= 0) return;
  const pid_t pid = static_cast<pid_t>(process_);
  switch (how) {
    case Ending::kKill: kill(pid, SIGKILL); break;
    case Ending::kTerminate: kill(pid, SIGTERM); break;
    case Ending::kHangUp: kill(pid, SIGHUP); break;
    // A negative pid sends to the whole group set up in the constructor.
    case Ending::kKillGroup: kill(-pid, SIGKILL); break;
    case Ending::kTerminateGroup: kill(-pid, SIGTERM); break;
    case Ending::kHangUpGroup: kill(-pid, SIGHUP); break;
    // Only direct children of the program, as listed in one /proc pass.
    case Ending::kKillWithChildren: {
      std::vector<pid_t> targets{pid};
      for (const auto& [child, parent] : Parents()) {
        if (parent == pid) targets.push_back(child);
      }
      for (pid_t target : targets) kill(target, SIGKILL);
      break;
    }
    // Targets every descendant of this test process that has the program's name, including ones
    // the program did not start.
    case Ending::kKillByName: {
      const std::string name = NameOf(pid);
      const std::map<pid_t, pid_t> parents = Parents();
      std::vector<pid_t> targets{pid};
      for (const auto& [other, parent] : parents) {
        if (Descends(other, getpid(), parents) && NameOf(other) == name) targets.push_back(other);
      }
      for (pid_t target : targets) kill(target, SIGKILL);
      break;
    }
  }
  // Blocks until the child exits, including after SIGTERM or SIGHUP if the child keeps running.
  waitpid(pid, nullptr, 0);
  process_ = -1;
}

int ChildProcess::Wait() {
  if (process_ <= 0) return -1;
  int status = 0;
  waitpid(static_cast<pid_t>(process_), &status, 0);
  process_ = -1;
  // This follows the shell convention: killed by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace runtime::test
