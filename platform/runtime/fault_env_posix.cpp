/*
 * Reports EIO as the injected I/O error number on POSIX.
 */
#include <cerrno>

#include "platform/runtime/fault_env.h"

namespace runtime::test {

int FaultEnv::InjectedError() { return EIO; }

}  // namespace runtime::test
