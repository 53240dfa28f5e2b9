// The paths the program asks the disk about: the current folder, the short and long forms
// of an existing path. They ask the Env. Paths as text are in path_text.h, which this
// includes.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/path_text.h"

namespace runtime {

// The current folder, absolute.
std::string CurrentFolder();

// SHORTPATH: the short (8.3) form of an existing path; the empty path stands for the
// current folder. Where the platform has no short forms, or the path has none, the path
// itself.
std::string ShortPath(std::string_view path);

// LONGPATH: the full long form of an existing path, with "." and ".." resolved, as a
// person would write it; the empty path stands for the current folder. A path that does
// not exist comes back in full form as far as it can be resolved.
std::string LongPath(std::string_view path);

// The long form of an absolute path's existing part, each short component spelled out:
// the platform's piece of LongPath; where the platform has no short forms, the path
// itself.
std::string LongForm(std::string_view absolute_path);

}  // namespace runtime
