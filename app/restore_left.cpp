/*
 * Keeps a restore's record as lines of file identity, tab and path, and reads it back to split the
 * recorded files into replaced and waiting. RecordRestoreTargets writes the whole record to a
 * temporary file and moves it over the old one. ReadRestoreLeft rebuilds each line from the file's
 * current identity: a line that no longer matches means the name now names another file. The
 * remaining functions act on that split by checking, moving or removing the NAME.rest copies, or
 * by wording the replaced files for the user.
 */
#include "app/restore_left.h"

#include <optional>
#include <string_view>

#include "app/file_code_text.h"
#include "app/parameters_record.h"
#include "platform/files/errors.h"
#include "platform/files/file_check.h"
#include "platform/runtime/env.h"
#include "platform/runtime/paths.h"

namespace app {
namespace {

constexpr const char* kRecordName = "RESTAURACION.LST";
constexpr const char* kCopyEnding = ".rest";
// At most this many files are named in a text; the rest are counted.
constexpr size_t kNamesTold = 8;

std::string RecordPath() { return BesideParameters(kRecordName); }

// One line a file: its identity ("-" when it was missing), a tab, its path.
std::string Line(const std::string& path) {
  runtime::FileIdentity identity{};
  // A file that cannot be identified gets "-". It therefore reads back as waiting only while it
  // still cannot be identified.
  if (runtime::Env::Default()->IdentityOf(path, &identity) != runtime::kNoError)
    return "-\t" + path + "\n";
  return std::to_string(identity.volume) + ":" + std::to_string(identity.file) + "\t" + path + "\n";
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // find gives npos for a last line with no newline, and min clamps that to the text's end.
    const size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    // Skips the newline. The clamp lets a last line without one empty the text and end the loop.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

std::string RecordRestoreTargets(const std::vector<PlannedCopy>& copies, bool repeating) {
  runtime::Env* const env = runtime::Env::Default();
  const std::string path = RecordPath();
  std::string text;
  // A repeat whose earlier record cannot be read writes nothing and reports success, so nothing is
  // written over what the earlier restore left.
  if (repeating && runtime::ReadFileBytes(env, path, &text) != runtime::kNoError) return {};
  for (const PlannedCopy& copy : copies) {
    // A target already listed keeps its first identity, matched by its tab and newline. A target
    // planned twice is therefore written once.
    if (text.find("\t" + copy.target + "\n") == std::string::npos) text += Line(copy.target);
  }
  const std::string temporary = path + ".nueva";
  int rc = runtime::WriteFileBytes(env, temporary, text, nullptr);
  // The record changes only by the move, so a failed write leaves the old record whole.
  if (rc == runtime::kNoError) rc = env->MoveOver(temporary, path);
  if (rc == runtime::kNoError) return {};
  env->RemoveFile(temporary, nullptr);
  return "No se pudo escribir " + path + " (" + FileCodeText(rc) + ")";
}

void ForgetRestoreTargets() { runtime::Env::Default()->RemoveFile(RecordPath(), nullptr); }

RestoreLeft ReadRestoreLeft() {
  RestoreLeft left;
  runtime::Env* const env = runtime::Env::Default();
  std::string text;
  // With no readable record, known stays false and both lists stay empty.
  if (runtime::ReadFileBytes(env, RecordPath(), &text) != runtime::kNoError) return left;
  left.known = true;
  for (std::string_view line : Lines(text)) {
    const size_t tab = line.find('\t');
    // Lines without a tab are skipped.
    if (tab == std::string_view::npos) continue;
    // A recorded line equal to the one built now means the name still names the same file, so the
    // file is waiting. Otherwise it was replaced.
    const std::string path(line.substr(tab + 1));
    (Line(path) == std::string(line) + "\n" ? left.waiting : left.replaced).push_back(path);
  }
  return left;
}

bool CopiesBesideReady(const RestoreLeft& left) {
  for (const std::string& path : left.waiting) {
    std::string detail;
    // Fails at the first waiting file whose copy fails the record-file check. With no waiting
    // files the result is true.
    if (files::CheckRecordFile(path + kCopyEnding, &detail) != files::kNoError) return false;
  }
  return true;
}

std::string ReplacedWords(const RestoreLeft& left) {
  std::string names;
  // For example, 10 replaced and 30 waiting name the first eight files and then add " y 2 más",
  // giving "10 de los 40 archivos de datos (...)".
  for (size_t i = 0; i < left.replaced.size() && i < kNamesTold; ++i)
    names += (i == 0 ? "" : ", ") + runtime::FileNameOf(left.replaced[i]);
  if (left.replaced.size() > kNamesTold)
    names += " y " + std::to_string(left.replaced.size() - kNamesTold) + " más";
  return std::to_string(left.replaced.size()) + " de los " +
         std::to_string(left.replaced.size() + left.waiting.size()) + " archivos de datos (" +
         names + ")";
}

std::string FinishWithCopiesBeside(const RestoreLeft& left) {
  runtime::Env* const env = runtime::Env::Default();
  for (const std::string& path : left.waiting) {
    // Stops at the first failed move. The waiting files before it are already replaced, and the
    // record is left as it was.
    if (const int rc = env->MoveOver(path + kCopyEnding, path); rc != runtime::kNoError)
      return "No se pudo poner " + path + kCopyEnding + " en lugar de " + path + " (" +
             FileCodeText(rc) + ")";
  }
  return {};
}

void RemoveCopiesBeside(const RestoreLeft& left) {
  // Removes the copies of both lists, ignoring failures, including copies that were already moved
  // into place.
  for (const std::vector<std::string>* paths : {&left.replaced, &left.waiting}) {
    for (const std::string& path : *paths)
      runtime::Env::Default()->RemoveFile(path + kCopyEnding, nullptr);
  }
}

}  // namespace app
