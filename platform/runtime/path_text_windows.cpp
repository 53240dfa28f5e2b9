/*
 * Windows builds separate path parts with a backslash.
 */
#include "platform/runtime/path_text.h"

namespace runtime {

const char kPathSeparator = '\\';

}  // namespace runtime
