#include "platform/runtime/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

extern char** environ;

// The script does not run as this program's child. A guard process, a fork of this one
// that never execs, starts it and waits for it. The guard has a copy of every descriptor
// this program has, and with them the open-file-description locks it holds for the
// script (the record files' holds): they stay held for as long as the guard lives, and
// the guard lives until the script and everything it started are gone. The script runs
// in a process group of its own, which the guard kills when the script ends (whatever it
// left running) and when it is told to end: the guard watches a pipe and reads its end
// once nobody holds its write end any more.
//
// That write end is held by a relay, another fork, that stands between this program and
// the guard and watches a pipe whose write end only this program holds: once the program
// is gone, even by SIGKILL, the relay lets its own end go and waits for the guard. If the
// relay itself is killed, its end goes with it. So the script ends however the program
// ends: alone, with its process group (relay and guard leave that group, so that a closed
// session or a kill of the group ends the program but not them), with its children (the
// relay; the guard is the relay's child), or by its name (relay and guard go by names of
// their own).
//
// This program has threads, and a fork copies only the calling one: after the fork the
// relay, the guard and the script make only async-signal-safe calls, on what was made
// before it.

namespace runtime {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool IsWord(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// The words sh is started with for a command line (see command.h). The command
// processor reads its line without regard to case, and so does this.
std::vector<std::string> ShArguments(std::string_view line) {
  constexpr std::string_view kStart = "cmd.exe /c .\\";
  constexpr std::string_view kBatch = ".bat,";
  if (StartsWithNoCase(line, kStart)) {
    std::string_view rest = line.substr(kStart.size());
    size_t dot = rest.find('.');
    if (dot != std::string_view::npos && dot > 0 && StartsWithNoCase(rest.substr(dot), kBatch)) {
      std::string_view name = rest.substr(0, dot);
      std::string_view argument = rest.substr(dot + kBatch.size());
      if (IsWord(name) && IsWord(argument)) {
        std::vector<std::string> words{"sh", "./" + std::string(name) + ".sh"};
        if (!argument.empty()) words.emplace_back(argument);
        return words;
      }
    }
  }
  return {"sh", "-c", std::string(line)};
}

// The paths a program of that bare name is tried at, in the order of the folders of PATH
// (an empty entry is the current folder), as execvp tries them.
std::vector<std::string> SearchPaths(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> paths;
  for (size_t start = 0;;) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    paths.push_back(folder.empty() ? name : folder + "/" + name);
    if (end == folders.size()) return paths;
    start = end + 1;
  }
}

// What the guard and the script need, all made before the first fork.
struct Launch {
  std::vector<const char*> programs;  // where sh is tried
  std::vector<char*> argv;
  sigset_t caller_mask;  // the calling thread's, for the script
  sigset_t guard_wait;   // every signal blocked but SIGCHLD
  int watch;             // read end: end of file once this program is gone
  int report;            // write end: the errno of a script that did not start
  int link[2];           // the pipe from the relay to the guard
};

void WriteError(int fd, int error) {
  while (write(fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void StartScript(const Launch& launch) {
  setpgid(0, 0);
  sigprocmask(SIG_SETMASK, &launch.caller_mask, nullptr);
  // Tried at each path in turn, as execvp does; on success the report pipe closes unread.
  int error = ENOENT;
  bool denied = false;
  for (const char* program : launch.programs) {
    execve(program, launch.argv.data(), environ);
    if (errno == EACCES) {
      denied = true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      error = errno;
      break;
    }
  }
  WriteError(launch.report, error == ENOENT && denied ? EACCES : error);
  _exit(127);
}

void IgnoreSignal(int) {}

// The exit code of a process that ended with `status`, as sh reports it.
int ExitCodeOf(int status) {
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Leaves this program's process group and takes `name`. Every signal stays blocked (one
// sent to this program's group, such as a Ctrl-C, must not end a relay or guard and leave
// the script alone) but SIGCHLD while it waits, whose handler wakes the wait.
void Detach(const char* name) {
  setpgid(0, 0);
  prctl(PR_SET_NAME, name);
  struct sigaction on_child {};
  on_child.sa_handler = IgnoreSignal;
  sigaction(SIGCHLD, &on_child, nullptr);
}

// Waits until `child` ends or the pipe `watch` reads its end (nobody holds its write end
// any more). `child` is not reaped: while it is a zombie, its process group's id cannot go
// to another process.
void WaitForEither(pid_t child, int watch, const sigset_t& wait_mask) {
  siginfo_t ended{};
  for (;;) {
    if (waitid(P_PID, child, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child)
      return;
    pollfd end{watch, POLLIN, 0};
    // Nobody writes: a readable watch is its end.
    if (ppoll(&end, 1, nullptr, &wait_mask) > 0) return;
  }
}

// The guard: starts the script and ends its group when the script ends or the relay's
// pipe ends.
[[noreturn]] void Guard(const Launch& launch) {
  Detach("script-guard");
  close(launch.link[1]);
  // Whatever the script starts and leaves behind becomes the guard's child when its own
  // parent ends, so that the guard can wait for it.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t script = fork();
  if (script == 0) StartScript(launch);
  if (script < 0) {
    WriteError(launch.report, errno);
    _exit(127);
  }
  setpgid(script, script);  // as the script does: whichever runs first
  close(launch.report);
  WaitForEither(script, launch.link[0], launch.guard_wait);
  kill(-script, SIGKILL);
  // Every descendant is the guard's child by now or once its parent is gone: no child
  // left means they are all gone.
  int status = 0;
  for (;;) {
    int child_status = 0;
    const pid_t child = waitpid(-1, &child_status, 0);
    if (child == script) status = child_status;
    if (child < 0 && errno != EINTR) break;
  }
  _exit(ExitCodeOf(status));
}

// The relay: starts the guard, and tells it to end the script once this program is gone.
[[noreturn]] void Relay(const Launch& launch) {
  Detach("script-relay");
  const pid_t guard = fork();
  if (guard == 0) Guard(launch);
  if (guard < 0) {
    WriteError(launch.report, errno);
    _exit(127);
  }
  close(launch.link[0]);
  close(launch.report);
  WaitForEither(guard, launch.watch, launch.guard_wait);
  close(launch.link[1]);
  int status = 0;
  while (waitpid(guard, &status, 0) < 0) {
    if (errno != EINTR) _exit(127);
  }
  _exit(ExitCodeOf(status));
}

CommandResult NotStarted(int error) { return {kCommandNotStarted, std::strerror(error)}; }

// Opens each pipe, all or none, with O_CLOEXEC: no program started by this one, the script
// included, holds an end. The system's error when one cannot be made, and none is left
// open; else 0.
int OpenPipes(std::initializer_list<int*> pipes) {
  for (auto made = pipes.begin(); made != pipes.end(); ++made) {
    if (pipe2(*made, O_CLOEXEC) == 0) continue;
    const int error = errno;
    for (auto open = pipes.begin(); open != made; ++open) {
      close((*open)[0]);
      close((*open)[1]);
    }
    return error;
  }
  return 0;
}

}  // namespace

CommandResult RunCommand(std::string_view command_line) {
  std::vector<std::string> words = ShArguments(command_line);
  const std::vector<std::string> programs = SearchPaths(words[0]);
  Launch launch;
  for (const std::string& program : programs) launch.programs.push_back(program.c_str());
  for (std::string& word : words) launch.argv.push_back(word.data());
  launch.argv.push_back(nullptr);
  sigfillset(&launch.guard_wait);
  sigdelset(&launch.guard_wait, SIGCHLD);

  int watch[2];
  int report[2];
  if (const int error = OpenPipes({watch, report, launch.link}); error != 0)
    return NotStarted(error);
  launch.watch = watch[0];
  launch.report = report[1];

  // Signals stay blocked in the relay and the guard: none runs this program's handlers
  // there.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &launch.caller_mask);
  const pid_t relay = fork();
  if (relay == 0) {
    close(watch[1]);
    close(report[0]);
    Relay(launch);
  }
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &launch.caller_mask, nullptr);
  close(watch[0]);
  close(report[1]);
  close(launch.link[0]);
  close(launch.link[1]);

  int start_error = 0;
  if (relay < 0) {
    start_error = fork_error;
  } else {
    while (read(report[0], &start_error, sizeof start_error) < 0 && errno == EINTR) {
    }
  }
  close(report[0]);
  int status = 0;
  int wait_error = 0;
  while (relay > 0 && waitpid(relay, &status, 0) < 0) {
    if (errno != EINTR) {
      wait_error = errno;
      break;
    }
  }
  // Only now, with the relay gone, does the relay's watch end.
  close(watch[1]);
  if (start_error != 0) return NotStarted(start_error);
  if (wait_error != 0) return NotStarted(wait_error);
  return {ExitCodeOf(status), {}};
}

}  // namespace runtime
