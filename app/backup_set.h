// The backups in the backup folder CopiasREC, as one backup replaces another.
//
// The complete backup lies in the area folders Dadm, DCon01 and DNom beside its completion
// mark, CopiaCompleta.txt, which holds its date ("05/03/2026 14:07"). The backup script
// copies into the staging folder .nueva (.nueva/Dadm, ...), which the previous complete
// backup never shares. Once every staged copy is checked, the program writes the mark into
// the staging folder (MarkComplete) and promotes the staged backup by renames
// (RollForward): each area folder of the old backup goes into the staging folder and the
// staged one takes its place; then the old backup is removed, the mark takes the old
// mark's place and the empty staging folder goes. A promotion cut short is finished by the
// next RollForward, which the program makes before every backup and restore. So at every
// instant either the previous complete backup or the new one can be found: the first
// while the staging folder holds no mark, the second once it does.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "platform/runtime/env.h"

namespace app {

// The area folders of a backup, in the scripts' order.
inline constexpr const char* kAreaFolders[] = {"Dadm", "DCon01", "DNom"};
inline constexpr const char* kStagingFolder = ".nueva";
inline constexpr const char* kCompletionMark = "CopiaCompleta.txt";

// The mark's text for a backup made at `when`, local time: "05/03/2026 14:07:31". Marks
// written before the seconds were kept read "05/03/2026 14:07".
std::string MarkDate(std::time_t when);
// "del 05/03/2026 a las 14:07:31" for such a text; empty for a text of another shape.
std::string DateWords(const std::string& mark_date);

class BackupSet {
 public:
  // `folder` is the backup folder; every change on the disk goes through `env`.
  explicit BackupSet(std::string folder, runtime::Env* env = runtime::Env::Default());

  // The text of the complete backup's mark, none when there is no complete backup. A
  // promotion still to be finished counts as none.
  std::optional<std::string> CompleteDate() const;
  // True while a marked staging folder waits for its promotion to be finished.
  bool Promoting() const;
  // The staging folder, and an area's folder in it.
  std::string Staging() const;
  std::string StagedArea(const char* area) const;

  // Makes every staged copy durable, then writes the mark with `date` into the staging
  // folder, beside the three area folders that must be there. On failure nothing is
  // marked, and `detail` says why.
  int MarkComplete(const std::string& date, std::string* detail);
  // Promotes a marked staging folder, or finishes its promotion; nothing when the staging
  // folder holds no mark. On failure `detail` says why, and the next call goes on.
  int RollForward(std::string* detail);
  // Removes the staging folder of a backup that is not to be promoted.
  void DropStaging();

 private:
  std::string In(const std::string& name) const;
  bool Exists(const std::string& path) const;
  bool IsFolder(const std::string& path) const;

  const std::string folder_;
  runtime::Env* const env_;
};

}  // namespace app
