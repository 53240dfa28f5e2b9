/*
 * Plans the record files a backup or restore script copies, holds them against other stations
 * while it runs, and checks the copies afterwards. PlanCopy walks the three data areas in a fixed
 * order, skipping empty paths but keeping each area's index. A backup copies each live file into
 * the staging area; a restore copies each backed-up file over the data folder. QuietFiles::Take
 * must run before MeasureSources, so that sizes come from files no one else writes. CopyFaults
 * then compares each target with that size and checks the targets that are whole.
 */
#include "app/backup_areas.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "app/backup_set.h"
#include "app/file_code_text.h"
#include "catalogue/catalogue.h"
#include "platform/files/errors.h"
#include "platform/files/file_check.h"
#include "platform/runtime/env.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

// The three areas in the scripts' order: the data folder and its folder in a backup.
struct Area {
  std::string data;
  const char* copies;
};

// Positions 0 to 2 of the result are the area index each PlannedCopy carries, matching
// kAreaFolders.
std::vector<Area> Areas(const DataAreas& areas) {
  return {{std::string(runtime::Clip(areas.administration)), kAreaFolders[0]},
          {std::string(runtime::Clip(areas.accounting)), kAreaFolders[1]},
          {std::string(runtime::Clip(areas.payroll)), kAreaFolders[2]}};
}

// The name must be longer than the ending, so ".vqf" alone is not one; the case-blind compare
// takes "A.VQF" and "a.Vqf" alike.
bool IsRecordFileName(std::string_view name) {
  constexpr std::string_view kEnding = ".vqf";
  return name.size() > kEnding.size() &&
         runtime::Upper(name.substr(name.size() - kEnding.size())) == runtime::Upper(kEnding);
}

// The names of the record files in `folder` (UTF-8, as every path here), sorted; none when
// the folder is missing.
std::vector<std::string> RecordFileNames(const std::string& folder) {
  runtime::Env* const env = runtime::Env::Default();
  std::vector<std::string> listed, names;
  env->ListFolder(folder, &listed);
  for (const std::string& name : listed) {
    // The kind check drops folders whose names end in ".vqf".
    if (IsRecordFileName(name) &&
        env->KindOf(runtime::JoinPath(folder, name)) == runtime::PathKind::kFile) {
      names.push_back(name);
    }
  }
  // Sorted so that PlanCopy can binary_search a restore's copies by name.
  std::sort(names.begin(), names.end());
  return names;
}

// Whether `bytes` more would fit on the disk that holds `file`'s folder; true when the disk
// does not say.
bool FitsOnDisk(const std::string& file, std::uintmax_t bytes) {
  const std::u8string folder = runtime::PathOf(file).parent_path().u8string();
  uint64_t available = 0;
  // A failed query answers true, so an unknown free space never reports a full disk.
  return runtime::Env::Default()->FreeSpace(std::string(folder.begin(), folder.end()),
                                            &available) != runtime::kNoError ||
         available >= bytes;
}

// The size of the file at `path`; nothing when it cannot be read.
std::optional<std::uintmax_t> SizeOf(const std::string& path) {
  runtime::Env* const env = runtime::Env::Default();
  int64_t size = 0;
  // A path that is a folder, or missing, gives no size rather than a wrong one.
  if (env->KindOf(path) != runtime::PathKind::kFile ||
      env->SizeOfFile(path, &size) != runtime::kNoError) {
    return std::nullopt;
  }
  return static_cast<std::uintmax_t>(size);
}

}  // namespace

CopyPlan PlanCopy(Direction direction, const DataAreas& areas, const std::string& backup_folder) {
  CopyPlan plan;
  const std::vector<Area> all = Areas(areas);
  for (size_t index = 0; index < all.size(); ++index) {
    const Area& area = all[index];
    // An empty area is skipped but keeps its index, so later areas still name their own folder.
    if (area.data.empty()) continue;
    if (direction == Direction::Backup) {
      const std::string copies = BackupSet(backup_folder).StagedArea(area.copies);
      for (const std::string& name : RecordFileNames(area.data)) {
        plan.quiet.push_back(runtime::JoinPath(area.data, name));
        plan.copies.push_back(
            {runtime::JoinPath(area.data, name), runtime::JoinPath(copies, name), 0, index});
      }
    } else {
      // A restore reads the backup's area folder itself, not the staging folder a backup writes
      // into.
      const std::string copies = runtime::JoinPath(backup_folder, area.copies);
      const std::vector<std::string> live = RecordFileNames(area.data);
      const std::vector<std::string> copied = RecordFileNames(copies);
      // A file the restore does not replace is held too: it must not change while the
      // others go back to their old state.
      std::set<std::string> quiet;
      for (const std::string& name : live) {
        quiet.insert(runtime::JoinPath(area.data, name));
        // copied is sorted by RecordFileNames; a live file with no copy makes RestoreRefusal
        // refuse the whole restore.
        if (!std::binary_search(copied.begin(), copied.end(), name)) {
          plan.without_copy.push_back(runtime::JoinPath(area.data, name));
        }
      }
      for (const std::string& name : copied) {
        plan.check_before.push_back(runtime::JoinPath(copies, name));
        plan.copies.push_back(
            {runtime::JoinPath(copies, name), runtime::JoinPath(area.data, name), 0, index});
        // The set merges a target that is also a live file, so each path is held once.
        quiet.insert(runtime::JoinPath(area.data, name));
      }
      plan.quiet.insert(plan.quiet.end(), quiet.begin(), quiet.end());
    }
  }
  return plan;
}

void CloseOwnRecordFiles() {
  for (size_t i = 0; i < catalogue::kTableCount; ++i) {
    files::KeyedFile* file = catalogue::FileOf(static_cast<catalogue::Table>(i));
    // Tables with no file object, or with a file already closed, are skipped.
    if (file != nullptr && file->IsOpen()) file->Close();
  }
}

std::string QuietFiles::Take(const std::vector<std::string>& paths) {
  // Clearing first drops any holds left from an earlier call, and each failure clears again, so a
  // refusal leaves nothing held.
  holds_.clear();
  for (const std::string& path : paths) {
    files::FileHold hold;
    const int rc = hold.Take(path);
    if (rc == files::kAccessDenied) {
      holds_.clear();
      return "El archivo " + path +
             " está abierto en otra estación.\nCierre los programas del sistema en todas las "
             "estaciones y vuelva a intentarlo.";
    }
    if (rc != files::kNoError) {
      holds_.clear();
      return "No se pudo reservar el archivo " + path + " (" + FileCodeText(rc) + ").";
    }
    std::string detail;
    // The journal is settled only after the hold is taken, so no other station writes the file
    // while it is settled.
    if (files::SettleLeftoverJournal(path, &detail) != files::kNoError) {
      holds_.clear();
      return detail;
    }
    holds_.push_back(std::move(hold));
  }
  return {};
}

void MeasureSources(std::vector<PlannedCopy>* copies) {
  for (PlannedCopy& copy : *copies) {
    // An unreadable source counts as 0 bytes, so CopyFaults then expects an empty target.
    copy.size = SizeOf(copy.source).value_or(0);
  }
}

std::vector<std::string> CopyFaults(const std::vector<PlannedCopy>& copies) {
  std::vector<std::string> lines;
  std::string full_folder;  // the folder of the first copy that no longer fits its disk
  for (const PlannedCopy& copy : copies) {
    const std::optional<std::uintmax_t> size = SizeOf(copy.target);
    const std::uintmax_t copied = size.value_or(0);
    // Only the first shortfall asks the disk, and copied < copy.size keeps the subtraction from
    // wrapping: a 10 MB source with 4 MB copied asks whether 6 MB more would fit.
    if (copied < copy.size && full_folder.empty() && !FitsOnDisk(copy.target, copy.size - copied)) {
      // The target path with its file name cut off.
      full_folder =
          copy.target.substr(0, copy.target.size() - runtime::FileNameOf(copy.target).size());
    }
    // A missing target, a size other than the measured source, or else the record check: only a
    // copy of full size is checked for damage.
    if (!size) {
      lines.push_back("ATENCIÓN: No se copió el archivo " + copy.source + " en " + copy.target +
                      ".");
    } else if (*size != copy.size) {
      lines.push_back("ATENCIÓN: El archivo " + copy.target + " tiene " + std::to_string(*size) +
                      " bytes y su original " + copy.source + " tiene " +
                      std::to_string(copy.size) + " bytes.");
    } else {
      std::vector<std::string> damaged = DamageLines({copy.target});
      lines.insert(lines.end(), damaged.begin(), damaged.end());
    }
  }
  // A disk that filled up is the cause of every copy it cut short: said once, first.
  if (!full_folder.empty()) {
    // Inserted after the loop, so the disk line comes before every line about a single file.
    lines.insert(lines.begin(), "ATENCIÓN: El disco de " + full_folder +
                                    " está lleno: no queda espacio para las copias.");
  }
  return lines;
}

std::vector<std::string> DamageLines(const std::vector<std::string>& paths) {
  std::vector<std::string> lines;
  for (const std::string& path : paths) {
    std::string detail;
    // Only files that fail add a line, carrying the checker's own detail.
    if (files::CheckRecordFile(path, &detail) != files::kNoError)
      lines.push_back("ATENCIÓN: " + detail);
  }
  return lines;
}

}  // namespace app
