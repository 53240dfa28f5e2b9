#include "app/backup_set.h"

#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

#include "app/file_code_text.h"
#include "platform/files/errors.h"
#include "platform/runtime/paths.h"

namespace app {
namespace {

// The mark as it is written beside the staged copies, before it takes its own name.
constexpr const char* kMarkBeingWritten = "CopiaCompleta.nueva";

void Failed(int rc, const std::string& what, std::string* detail) {
  *detail = what + " (" + FileCodeText(rc) + ")";
}

// "dd/mm/yyyy hh:mm", with ":ss" after it or not.
bool IsMarkDate(std::string_view text) {
  constexpr std::string_view kShape = "00/00/0000 00:00:00";
  if (text.size() != kShape.size() && text.size() != kShape.size() - 3) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// Syncs and closes a file just opened (rc is the open's code); the first failure's code.
int SyncAndClose(int rc, std::unique_ptr<runtime::File> file) {
  if (rc == files::kNoError) rc = file->Sync();
  if (file != nullptr && file->Close() != files::kNoError && rc == files::kNoError)
    rc = files::kFileSystemError;
  return rc;
}

}  // namespace

std::string MarkDate(std::time_t when) {
  const std::tm* local = std::localtime(&when);
  if (local == nullptr) return {};
  char text[20];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", local);
  return text;
}

BackupSet::BackupSet(std::string folder, runtime::Env* env)
    : folder_(std::move(folder)), env_(env) {}

bool BackupSet::Exists(const std::string& path) const {
  return env_->KindOf(path) != runtime::PathKind::kMissing;
}
bool BackupSet::IsFolder(const std::string& path) const {
  return env_->KindOf(path) == runtime::PathKind::kFolder;
}

std::string BackupSet::In(const std::string& name) const {
  return runtime::JoinPath(folder_, name);
}
std::string BackupSet::Staging() const { return In(kStagingFolder); }
std::string BackupSet::StagedArea(const char* area) const {
  return runtime::JoinPath(Staging(), area);
}

bool BackupSet::Promoting() const { return Exists(runtime::JoinPath(Staging(), kCompletionMark)); }

std::optional<std::string> BackupSet::CompleteDate() const {
  if (Promoting()) return std::nullopt;
  std::unique_ptr<runtime::SequentialFile> mark;
  if (env_->OpenForReading(In(kCompletionMark), &mark) != files::kNoError) return std::nullopt;
  std::string text;
  char buffer[64];
  for (size_t done = 0; mark->Read(buffer, sizeof buffer, &done) == files::kNoError && done > 0;) {
    text.append(buffer, done);
    if (text.size() > 256) break;  // no mark this program wrote
  }
  return text.substr(0, text.find_first_of("\r\n"));
}

int BackupSet::MarkComplete(const std::string& date, std::string* detail) {
  for (const char* area : kAreaFolders) {
    const std::string staged = StagedArea(area);
    if (!IsFolder(staged)) {
      *detail = "No existe la carpeta " + staged;
      return files::kPathNotFound;
    }
    // The script's copies may still lie in the system's cache: after a power cut a renamed
    // folder would hold files that were never written.
    std::vector<std::string> names;
    env_->ListFolder(staged, &names);
    for (const std::string& name : names) {
      const std::string path = runtime::JoinPath(staged, name);
      if (env_->KindOf(path) != runtime::PathKind::kFile) continue;
      std::unique_ptr<runtime::File> copy;
      const int opened = env_->OpenFile(path, false, &copy, nullptr);
      if (const int rc = SyncAndClose(opened, std::move(copy)); rc != files::kNoError) {
        Failed(rc, "No se pudo asegurar en el disco la copia " + path, detail);
        return rc;
      }
    }
  }
  // Written whole under another name first, so that a mark is never found half written.
  const std::string temporary = runtime::JoinPath(Staging(), kMarkBeingWritten);
  const std::string text = date + "\r\n";
  std::unique_ptr<runtime::File> mark;
  int rc = env_->OpenFile(temporary, true, &mark, nullptr);
  if (rc == files::kNoError) rc = mark->TruncateToEmpty();
  if (rc == files::kNoError) rc = mark->WriteAt(text.data(), text.size(), 0);
  rc = SyncAndClose(rc, std::move(mark));
  if (rc == files::kNoError)
    rc = env_->MoveOver(temporary, runtime::JoinPath(Staging(), kCompletionMark));
  if (rc != files::kNoError) {
    env_->RemoveFile(temporary, nullptr);
    Failed(rc,
           "No se pudo escribir la marca de copia completa " +
               runtime::JoinPath(Staging(), kCompletionMark),
           detail);
  }
  return rc;
}

int BackupSet::RollForward(std::string* detail) {
  const std::string staged_mark = runtime::JoinPath(Staging(), kCompletionMark);
  if (!Exists(staged_mark)) return files::kNoError;
  const auto old = [&](const char* area) {
    return runtime::JoinPath(Staging(), std::string(area) + ".anterior");
  };
  for (const char* area : kAreaFolders) {
    const std::string staged = StagedArea(area);
    if (!IsFolder(staged)) continue;  // promoted already
    const std::string current = In(area);
    if (Exists(current)) {
      env_->RemoveTree(old(area));
      if (const int rc = env_->RenameFolder(current, old(area)); rc != files::kNoError) {
        Failed(rc, "No se pudo mover la carpeta " + current + " a " + old(area), detail);
        return rc;
      }
    }
    if (const int rc = env_->RenameFolder(staged, current); rc != files::kNoError) {
      Failed(rc, "No se pudo mover la carpeta " + staged + " a " + current, detail);
      return rc;
    }
  }
  // The old backup goes before the mark moves, so that the promotion ends with the mark:
  // a job that ends right after it has little left to be cut short in.
  for (const char* area : kAreaFolders) env_->RemoveTree(old(area));
  if (const int rc = env_->MoveOver(staged_mark, In(kCompletionMark)); rc != files::kNoError) {
    Failed(rc, "No se pudo mover la marca " + staged_mark + " a " + In(kCompletionMark), detail);
    return rc;
  }
  env_->RemoveTree(Staging());
  return files::kNoError;
}

void BackupSet::DropStaging() { env_->RemoveTree(Staging()); }

std::string DateWords(const std::string& mark_date) {
  if (!IsMarkDate(mark_date)) return {};
  return "del " + mark_date.substr(0, 10) + " a las " + mark_date.substr(11);
}

}  // namespace app
