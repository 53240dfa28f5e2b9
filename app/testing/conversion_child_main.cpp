// A second process for the conversion run's tests: a run that is killed at a chosen
// point or meets a failing disk, and the whole program.
//
//   conversion_child run FOLDER POINT [FAULT]   runs the conversion window over the suite
//       in FOLDER, laid out as the demo suite is, from its program folder FOLDER/Dinarvex
//       (the log in its CopiasREC), answering "Si", with no login and no main window, and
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
//   conversion_child station FOLDER BUTTON [POINT]   the whole program, answering and
//       printing as race does: logs in as DEMO, presses BUTTON (?BTN_COPIAR or
//       ?BTN_RESTAURAR of the backup window, ?BTN_EJECUTAR of the conversion window),
//       closes the window and leaves; with BUTTON "-", leaves at once. It stops at POINT:
//                               message:TEXT  killed when a box shows TEXT
//                               list:TEXT     killed when a list of the backup window
//                                             first shows a line that starts with TEXT
//                               wait:TEXT     prints "waiting" and waits to be killed when
//                                             a box starts with TEXT, the box left open
//                               rename:N      killed at the Nth rename of a file or folder
//                                             made through the Env
//                               pace:MS       each record takes MS milliseconds, not one
//                               continue      not a stop: "Si" to continuing a conversion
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
#include "app/testing/suite_folder.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/modules.h"
#include "catalogue/table_managers.h"
#include "platform/files/errors.h"
#include "platform/files/fault_vfs.h"
#include "platform/files/keyed_file.h"
#include "platform/files/test_walk.h"
#include "platform/runtime/env.h"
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
    const ui::ShownWindow* backup = Shown("Dinarvex$Dinvx003");
    if (backup != nullptr && point_.starts_with("list:")) {
      for (const char* list : {"?LIST1", "?LIST2"}) {
        const std::vector<std::string>& rows = backup->Control(list).rows;
        if (!rows.empty() && rows[0].starts_with(point_.substr(5)))
          runtime::test::KillThisProcess();
      }
    }
  }
  void Yield() override {
    HeadlessBackend::Yield();
    if (Is("yield:", std::to_string(yields()))) runtime::test::KillThisProcess();
    const int pace = point_.starts_with("pace:") ? std::atoi(point_.c_str() + 5) : 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(pace));
  }
  int Message(const ui::MessageBox& box) override {
    StopAt(box);
    return HeadlessBackend::Message(box);
  }

 protected:
  // Dies, or waits to be killed, when the point is this box.
  void StopAt(const ui::MessageBox& box) {
    if (Is("message:", box.text)) runtime::test::KillThisProcess();
    if (point_.starts_with("wait:") && box.text.starts_with(point_.substr(5))) {
      std::printf("waiting\n");
      std::fflush(stdout);
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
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
  explicit AnsweringBackend(std::string point = "end")
      : DyingBackend(point), continues_(point == "continue") {}

  int Message(const ui::MessageBox& box) override {
    StopAt(box);
    std::string text = box.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    if (box.buttons.size() < 2) return 1;
    const bool wanted =
        box.text == "¿Desea ejecutar este proceso?" ||
        box.text.starts_with("¿Seguro desea salir") ||
        box.text.ends_with("¿Desea restaurar la copia?") ||
        (continues_ && box.text.ends_with("¿Desea continuarla? Solo se convertirán los "
                                          "registros que aún no se convirtieron."));
    return wanted ? 1 : 2;
  }

 private:
  const bool continues_;  // answers "Si" to continuing a conversion left unfinished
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
  std::filesystem::current_path(folder / "Dinarvex");
  if (!app::test::StartUpInProgramFolder().empty()) return 1;
  catalogue::CatalogInit(*app::ErrorManagerGlobal);
  if (catalogue::RelationManagerOf(catalogue::Table::ParameML)->Open() != 0) return 1;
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

// An Env that ends this process at its Nth rename of a file or folder.
class DyingRenames : public runtime::EnvWrapper {
 public:
  explicit DyingRenames(int nth) : EnvWrapper(runtime::Env::Platform()), left_(nth) {}

  int MoveOver(const std::string& temporary, const std::string& path) override {
    Count();
    return EnvWrapper::MoveOver(temporary, path);
  }
  int RenameFolder(const std::string& from, const std::string& to) override {
    Count();
    return EnvWrapper::RenameFolder(from, to);
  }

 private:
  void Count() {
    if (--left_ == 0) runtime::test::KillThisProcess();
  }
  int left_;
};

// The whole program that presses `button` ("-": none; it only starts and leaves), stopping
// at `point`.
int Station(const std::filesystem::path& folder, const std::string& button,
            const std::string& point) {
  std::filesystem::current_path(folder / "Dinarvex");
  std::optional<DyingRenames> renames;
  if (point.starts_with("rename:")) {
    renames.emplace(std::atoi(point.c_str() + 7));
    runtime::Env::Install(&*renames);
  }
  AnsweringBackend screen(point);
  if (button != "-") {
    screen.Type("?GLO:CODUSER", "DEMO")
        .Tab()
        .Type("?LOC:CLAVE", "demo123")
        .Tab()
        .Click("?BTN_INICIAR");
    screen.Click(button == "?BTN_EJECUTAR" ? "?BTN_PROCESO" : "?BTN_BACKUP")
        .Click(button)
        .CloseBox();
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
  if (mode == "station" && (argc == 4 || argc == 5))
    return Station(argv[2], argv[3], argc == 5 ? argv[4] : "end");
  std::fprintf(
      stderr,
      "usage: conversion_child run FOLDER POINT [FAULT] | program FOLDER [FAULT] | race FOLDER | "
      "converted-once PRISTINE CONVERTED | station FOLDER BUTTON [POINT]\n");
  return 64;
}
