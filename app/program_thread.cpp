#include "app/program_thread.h"

namespace app {
namespace {

thread_local int this_thread_number = 1;  // the thread that runs main() is the first

}  // namespace

int ThreadNumber() { return this_thread_number; }
void SetThreadNumber(int number) { this_thread_number = number; }

void Halt(int code) { throw ProgramHalt{code}; }

}  // namespace app
