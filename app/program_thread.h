// What the runtime gives the program's own code, below the runtime itself (program_run.h),
// which runs that code: the type of a window procedure, the calling thread's number, and
// the ordered end of the program from anywhere in it.
#pragma once

namespace app {

using WindowProcedure = void (*)();

// THREAD(): the calling thread's number; 1 for the program's first thread.
int ThreadNumber();
// Gives the calling thread its number: the runtime does so when it starts a thread.
void SetThreadNumber(int number);

// What HALT throws, and RunProgram catches.
struct ProgramHalt {
  int code;
};

// HALT(code): ends the program in order from anywhere in the program main: the first
// thread's end and the module's end still run. Implemented by unwinding to RunProgram.
[[noreturn]] void Halt(int code);

}  // namespace app
