/*
 * POSIX builds separate path parts with a forward slash.
 */
#include "platform/runtime/paths.h"

namespace runtime {

const char kPathSeparator = '/';

}  // namespace runtime
