/*
 * Reports ERROR_IO_DEVICE as the injected I/O error number on Windows.
 */
#include <windows.h>

#include "platform/runtime/fault_env.h"

namespace runtime::test {

int FaultEnv::InjectedError() { return ERROR_IO_DEVICE; }

}  // namespace runtime::test
