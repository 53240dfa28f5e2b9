// Paths as text, in the platform's own form ("\" between the parts on Windows, "/"
// elsewhere): built and taken apart without asking the disk, so that the Env itself may use
// them. What asks the disk is in paths.h.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

// The separator between a path's parts (path_text_posix.cpp, path_text_windows.cpp).
extern const char kPathSeparator;

// True when `path` has neither a drive nor a leading separator ("Datos/Adm"), so that it
// counts from some folder.
bool IsRelativePath(std::string_view path);

// The path that names the UTF-8 text to the standard library's files: on Windows that
// reaches the wide-character calls, so folder names outside the ANSI code page work.
std::filesystem::path PathOf(std::string_view utf8);

// CLIP(folder), the separator and the name: the form every data path is built in. An
// empty or all-blank folder gives the separator and the name, as the suite's paths do.
std::string JoinPath(std::string_view folder, std::string_view name);

// The last component of a path, after its last separator ("/" or "\\"): "IVPROSER.VQF".
std::string FileNameOf(std::string_view path);
// What comes before the last component, with its separator ("." for a bare name).
std::string FolderOf(std::string_view path);

}  // namespace runtime
