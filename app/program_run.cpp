/*
 * Runs the program main between the module and first-thread start and end hooks, turning a
 * ProgramHalt into the exit code. Each further thread gets the next number and runs its body
 * between the thread hooks.
 */
#include "app/program_run.h"

#include <atomic>

#include "app/module_hooks.h"
#include "app/programa_principal.h"

namespace app {
namespace {

// Starts at 1, the first thread's number, so the first thread started through StartThread is
// numbered 2.
std::atomic<int> last_thread_number{1};

}  // namespace

int RunProgram(WindowProcedure main_window) {
  int code = 0;
  MainModuleInit();
  MainModuleThreadInit();
  try {
    ProgramaPrincipal(main_window);
  } catch (const ProgramHalt& halt) {
    code = halt.code;
  }
  MainModuleThreadKill();
  MainModuleKill();
  return code;
}

std::thread StartThread(std::function<void()> body) {
  const int number = ++last_thread_number;
  return std::thread([number, body = std::move(body)] {
    SetThreadNumber(number);
    MainModuleThreadInit();
    body();
    MainModuleThreadKill();
  });
}

}  // namespace app
