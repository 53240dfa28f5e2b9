/*
 * Returns gethostname's result, or empty on failure; the last buffer byte always stays zero.
 */
#include "platform/runtime/host_name.h"

#include <unistd.h>

namespace runtime {

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace runtime
