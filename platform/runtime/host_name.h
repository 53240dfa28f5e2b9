// The name this computer goes by on the network, for telling the users of a shared folder
// which station does what.
#pragma once

#include <string>

namespace runtime {

// UTF-8; empty when the system does not tell it.
std::string HostName();

}  // namespace runtime
