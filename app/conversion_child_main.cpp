// A second process for the conversion run's tests: a run that is killed at a chosen
// point or meets a failing disk, and the whole program.
//
//   conversion_child run FOLDER POINT [FAULT]   runs the conversion over the suite in
//       FOLDER (the files <label>.VQF, the log in FOLDER/CopiasREC), answering "Si", and
//       kills itself at POINT:  yield:N       after the Nth record
//                               status:TEXT   when the status line first shows a line
//                                             that starts with TEXT
//                               message:TEXT  when a message box shows TEXT
//       or, with POINT "end", runs to the end and exits with 0. Each record takes a
//       millisecond, as a repaint would, so that a table's writes span several commits.
//   conversion_child program FOLDER [FAULT]   the whole program in the suite FOLDER (its
//       program folder FOLDER/Dinarvex): logs in as DEMO, runs the conversion, closes its
//       window and leaves through the exit question, answering and printing as race does;
//       exits with the program's code.
//   conversion_child race FOLDER   a station that presses at the same moment as another:
//       "run FOLDER end", answering every box by what it asks ("Si" to run, to restore and
//       to leave, "No" to running again or continuing, the only button otherwise), and
//       printing the text of each box on a line of its own.
//   conversion_child backup-program FOLDER BUTTON   the whole program, answering and
//       printing as race does: logs in as DEMO, presses BUTTON of the backup window
//       (?BTN_COPIAR or ?BTN_RESTAURAR), closes it and leaves.
//   conversion_child startup FOLDER   the whole program, answering and printing as race
//       does: leaves at once.
//   conversion_child converted-once PRISTINE CONVERTED   compares two suite folders laid
//       out as the demo suite is, one untouched and one converted: every record of the
//       sixteen tables must be its untouched self with each amount converted once. Prints
//       a line for each table that differs and exits with 0 when none does.
//   FAULT is KIND FILE NTH: the files whose path ends with FILE meet KIND (full-disk,
//       write-error, sync-error, read-error or read-only) on their NTH write (or sync, or
//       read), on every one when NTH is 0.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/amount_conversion.h"
#include "app/conversion_tables.h"
#include "app/ejecuta_proceso.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/program_run.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/modules.h"
#include "catalogue/table_managers.h"
#include "platform/files/errors.h"
#include "platform/files/fault_vfs.h"
#include "platform/files/keyed_file.h"
#include "platform/files/test_walk.h"
#include "platform/runtime/test_support.h"
#include "platform/ui/headless/headless_backend.h"

namespace {

class DyingBackend : public ui::HeadlessBackend {
 public:
  explicit DyingBackend(std::string point) : point_(std::move(point)) {}

  void Show(ui::Window& window, int control) override {
    HeadlessBackend::Show(window, control);
    const ui::ShownWindow* shown = Shown("Dinarvex$Dinvx004");
    if (shown != nullptr && point_.starts_with("status:") &&
        shown->Control("?LOC:MENSABASE").text.starts_with(point_.substr(7))) {
      runtime::test::KillThisProcess();
    }
  }
  void Yield() override {
    HeadlessBackend::Yield();
    if (Is("yield:", std::to_string(yields()))) runtime::test::KillThisProcess();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int Message(const ui::MessageBox& box) override {
    if (Is("message:", box.text)) runtime::test::KillThisProcess();
    return HeadlessBackend::Message(box);
  }

 private:
  bool Is(const std::string& kind, const std::string& value) const {
    return point_ == kind + value;
  }
  std::string point_;
};

// Answers each box by what it asks, as a person who wants the job done once would, and
// prints its text (line ends as blanks) for the test to read what this station was told.
class AnsweringBackend : public DyingBackend {
 public:
  AnsweringBackend() : DyingBackend("end") {}

  int Message(const ui::MessageBox& box) override {
    std::string text = box.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    if (box.buttons.size() < 2) return 1;
    const bool wanted = box.text == "¿Desea ejecutar este proceso?" ||
                        box.text.starts_with("¿Seguro desea salir") ||
                        box.text.ends_with("¿Desea restaurar la copia?");
    return wanted ? 1 : 2;
  }
};

using files::test::FaultVfs;

// Installs the fault that argv[first..first+2] name; false when they name none.
bool SetFault(FaultVfs& vfs, int argc, char** argv, int first) {
  if (argc == first) return true;
  if (argc != first + 3) return false;
  const std::string kind = argv[first];
  FaultVfs::Fault fault;
  if (kind == "full-disk")
    fault = FaultVfs::Fault::kFullDisk;
  else if (kind == "write-error")
    fault = FaultVfs::Fault::kWriteError;
  else if (kind == "sync-error")
    fault = FaultVfs::Fault::kSyncError;
  else if (kind == "read-error")
    fault = FaultVfs::Fault::kReadError;
  else if (kind == "read-only")
    fault = FaultVfs::Fault::kReadOnly;
  else
    return false;
  const int nth = std::atoi(argv[first + 2]);
  if (nth == 0)
    vfs.Fail(argv[first + 1], fault);
  else
    vfs.FailNth(argv[first + 1], fault, nth);
  return true;
}

int Run(const std::filesystem::path& folder, const std::string& point, bool racing) {
  using catalogue::Table;
  app::ErrorManagerGlobal.emplace();
  catalogue::CatalogInit(*app::ErrorManagerGlobal);
  std::vector<Table> tables{Table::ParameML};
  for (const app::ConvertedTable& t : app::ConvertedTables()) tables.push_back(t.key.table);
  for (Table table : tables) {
    catalogue::SetDiskName(table,
                           (folder / (std::string(catalogue::Def(table).label) + ".VQF")).string());
  }
  std::filesystem::current_path(folder);
  if (catalogue::RelationManagerOf(Table::ParameML)->Open() != 0) return 1;
  std::optional<DyingBackend> dying;
  std::optional<AnsweringBackend> racing_screen;
  if (racing) {
    racing_screen.emplace().Click("?BTN_EJECUTAR");
  } else {
    dying.emplace(point).Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar");
  }
  app::EjecutaProceso();
  if (point == "end") return 0;
  return 2;  // the point was never reached
}

int Program(const std::filesystem::path& folder) {
  std::filesystem::current_path(folder / "Dinarvex");
  AnsweringBackend screen;
  screen.Type("?GLO:CODUSER", "DEMO")
      .Tab()
      .Type("?LOC:CLAVE", "demo123")
      .Tab()
      .Click("?BTN_INICIAR");
  screen.Click("?BTN_PROCESO").Click("?BTN_EJECUTAR").CloseBox();
  screen.Click("?SALIR");
  return app::RunProgram(&app::Main);
}

// The whole program that presses `button` of the backup window, or only starts and leaves
// when `button` is empty.
int BackupProgram(const std::filesystem::path& folder, const std::string& button) {
  std::filesystem::current_path(folder / "Dinarvex");
  AnsweringBackend screen;
  if (!button.empty()) {
    screen.Type("?GLO:CODUSER", "DEMO")
        .Tab()
        .Type("?LOC:CLAVE", "demo123")
        .Tab()
        .Click("?BTN_INICIAR");
    screen.Click("?BTN_BACKUP").Click(button).CloseBox();
  }
  screen.Click("?SALIR");
  return app::RunProgram(&app::Main);
}

}  // namespace

// The records of a table's file as bytes, sorted; empty when it cannot be opened.
std::vector<std::vector<uint8_t>> SortedRecords(catalogue::Table table,
                                                const std::filesystem::path& path) {
  std::vector<uint8_t> buffer(catalogue::Def(table).layout.length);
  files::KeyedFile file(catalogue::Def(table).layout, buffer.data());
  std::vector<std::vector<uint8_t>> records;
  if (file.Open(path.string()) != files::kNoError) return records;
  files::test::VisitRecords(file, 0, [&] { records.push_back(buffer); });
  file.Close();
  std::sort(records.begin(), records.end());
  return records;
}

int ConvertedOnce(const std::filesystem::path& pristine, const std::filesystem::path& converted) {
  app::ErrorManagerGlobal.emplace();
  catalogue::CatalogInit(*app::ErrorManagerGlobal);
  int differing = 0;
  for (const app::ConvertedTable& t : app::ConvertedTables()) {
    const auto disk =
        std::find_if(catalogue::DiskFiles().begin(), catalogue::DiskFiles().end(),
                     [&](const catalogue::DiskFile& d) { return d.table == t.key.table; });
    const char* area = disk->folder == catalogue::Folder::RutaDatosNomina         ? "DNom"
                       : disk->folder == catalogue::Folder::RutaDatosContabilidad ? "DCon01"
                                                                                  : "Dadm";
    std::vector<std::vector<uint8_t>> expected =
        SortedRecords(t.key.table, pristine / area / disk->file);
    for (std::vector<uint8_t>& record : expected) {
      for (const catalogue::FieldRef& f : t.amounts) {
        if (!app::ConvertAmountField(record.data() + f.offset, f.digits, app::GLO::FACTORC))
          return 2;
      }
    }
    std::sort(expected.begin(), expected.end());
    if (expected.empty() || SortedRecords(t.key.table, converted / area / disk->file) != expected) {
      std::printf("%s differs\n", disk->file);
      ++differing;
    }
  }
  return differing == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  FaultVfs vfs;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run" && argc >= 4 && SetFault(vfs, argc, argv, 4))
    return Run(argv[2], argv[3], false);
  if (mode == "program" && argc >= 3 && SetFault(vfs, argc, argv, 3)) return Program(argv[2]);
  if (mode == "race" && argc == 3) return Run(argv[2], "end", true);
  if (mode == "converted-once" && argc == 4) return ConvertedOnce(argv[2], argv[3]);
  if (mode == "backup-program" && argc == 4) return BackupProgram(argv[2], argv[3]);
  if (mode == "startup" && argc == 3) return BackupProgram(argv[2], "");
  std::fprintf(
      stderr,
      "usage: conversion_child run FOLDER POINT [FAULT] | program FOLDER [FAULT] | race FOLDER | "
      "converted-once PRISTINE CONVERTED | backup-program FOLDER BUTTON | startup FOLDER\n");
  return 64;
}
