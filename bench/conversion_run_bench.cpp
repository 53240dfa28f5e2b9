// The conversion run over a generated suite, beside three references run in the same
// process on the same records:
//
// - walk and rewrite with real changes: every record of the 16 tables read in key order,
//   each converted amount's digits replaced by their nine's complement (so that every byte
//   of every amount changes, as a conversion of these amounts changes them) and written
//   back; no conversion. What the run costs beyond this is the conversion's own. It runs
//   before and after the run, and the ratio takes the mean of the two.
// - flat file rewritten in place: the same records one after the other in one flat file,
//   each read, changed the same way and written back in file order, the file made durable
//   every 100 ms like a write group. What the disk and the operating system cost.
// - walk and rewrite unchanged: every record written back as read. SQLite writes no page
//   whose content did not change, so this measures reading and the B-tree's search, not
//   writing; kept for comparison with earlier figures.
//
// The run, with the first reference before and after it, makes a round, on a fresh copy of
// the suite; there are three rounds, and the ratio given is their median, beside each
// round's. On a machine whose disk is shared with others, one phase's syncs can take a
// fifth longer than the same phase's a minute later, and a single round reads that as the
// conversion's cost. The other two references run once, after the rounds, on the last
// round's copy.
//
// The run checks each table's file whole before it writes into it (KeyedFile::CheckPages and
// CheckIndexes), on threads of its own ahead of the conversion (app/table_checks.h). What the
// checks cost the run is the time it waited for them, given with its share of the run; the checks
// are also timed alone, one table after the other, for the work they do.
//
// Also the peak resident memory of the run. With --fltk (under an X server, e.g. xvfb-run)
// two more copies of the suite are then converted one after the other, headless and under
// the real windows, so that both runs meet the same files and the same machine; the time
// spent updating controls and yielding to FLTK (which paints) is given beside them.
//
//   conversion_run_bench [detmov_records] [--fltk]   (default 1000000: 1,401,200 records)
//
// DetMovML gets the given count, CpdocuML a fifth of it, InventML and Movbanco a tenth,
// every other table 100 records. The files lie in a new folder under $TMPDIR (or /tmp),
// removed at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/conversion_tables.h"
#include "app/ejecuta_proceso.h"
#include "app/globals.h"
#include "app/table_checks.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/modules.h"
#include "catalogue/table_managers.h"
#include "platform/files/commit_groups.h"
#include "platform/library/field_value.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/test_support.h"
#include "platform/ui/fltk/fltk_backend.h"
#include "platform/ui/headless/headless_backend.h"
#include "platform/ui/window.h"

namespace {

namespace fs = std::filesystem;
using catalogue::Table;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

int RecordsOf(Table table, int detmov) {
  switch (table) {
    case Table::DetMovML: return detmov;
    case Table::CpdocuML: return detmov / 5;
    case Table::InventML:
    case Table::Movbanco: return detmov / 10;
    default: return 100;
  }
}

// Record i, from 1 up: numbers i, texts "<i>", amounts growing with i. The parameters record
// is then the one the run reads and updates (control "1"). Each record is also appended to
// the flat file `flat` (when it is open).
void Generate(Table table, int count, int flat) {
  const files::RecordLayout& layout = catalogue::Def(table).layout;
  std::vector<uint8_t> record(layout.length);
  files::KeyedFile file(layout, record.data());
  const std::string path = catalogue::DiskName(table);
  if (file.Create(path) != 0 || (!file.IsOpen() && file.Open(path) != 0)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), file.Detail().c_str());
    std::exit(1);
  }
  for (int i = 1; i <= count; ++i) {
    library::ClearRecord(layout, record.data());
    for (const files::FieldDecl& f : layout.fields) {
      if (f.type == files::FieldType::Long || f.type == files::FieldType::Short) {
        library::SetFieldNumber(f, record.data(), i);
      } else if (f.type == files::FieldType::CString || f.type == files::FieldType::String) {
        library::SetFieldText(f, record.data(), std::to_string(i));
      } else if (f.type == files::FieldType::Decimal && f.places == 2 && f.digits >= 11) {
        const runtime::Decimal amount = runtime::Decimal::FromUnits(12345678 + i * 37, 2);
        (void)runtime::StoreDecimalField(record.data() + f.offset, f.digits, f.places, amount);
      }
    }
    if (file.Add() != 0) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), file.Detail().c_str());
      std::exit(1);
    }
    if (flat >= 0 &&
        write(flat, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
      std::perror("flat file");
      std::exit(1);
    }
  }
  file.Close();
}

// Replaces every digit of the table's converted amounts by its nine's complement; the sign
// half-byte stays.
void ChangeAmounts(const app::ConvertedTable& t, uint8_t* record) {
  for (const catalogue::FieldRef& f : t.amounts) {
    uint8_t* field = record + f.offset;
    const size_t size = runtime::DecimalFieldSize(f.digits);
    for (size_t i = 0; i + 1 < size; ++i) field[i] = static_cast<uint8_t>(0x99 - field[i]);
    field[size - 1] =
        static_cast<uint8_t>((0x90 - (field[size - 1] & 0xF0)) | (field[size - 1] & 0x0F));
  }
}

// Every record of every table read in key order and written back, with its amounts changed
// or as read.
long WalkAndRewrite(bool change) {
  long records = 0;
  for (const app::ConvertedTable& t : app::ConvertedTables()) {
    const files::RecordLayout& layout = catalogue::Def(t.key.table).layout;
    std::vector<uint8_t> record(layout.length);
    files::KeyedFile file(layout, record.data());
    file.Open(catalogue::DiskName(t.key.table));
    file.SetStart(t.key.index);
    while (!file.Eof() && file.Next() == 0) {
      if (change) ChangeAmounts(t, record.data());
      if (file.Put() != 0) {
        std::fprintf(stderr, "%s: %s\n", file.Path().c_str(), file.Detail().c_str());
        std::exit(1);
      }
      ++records;
    }
    if (file.Close() != 0) std::exit(1);
  }
  return records;
}

// The checks that the run makes of each table, over the 16 tables one after the other.
double CheckEveryTable() {
  const Clock::time_point start = Clock::now();
  for (const app::ConvertedTable& t : app::ConvertedTables()) {
    const files::RecordLayout& layout = catalogue::Def(t.key.table).layout;
    std::vector<uint8_t> record(layout.length);
    files::KeyedFile file(layout, record.data());
    std::string other_damage;
    if (file.Open(catalogue::DiskName(t.key.table)) != 0 || file.CheckPages() != 0 ||
        file.CheckIndexes(t.key.index, &other_damage) != 0 || !other_damage.empty()) {
      std::fprintf(stderr, "%s: %s\n", file.Path().c_str(), file.Detail().c_str());
      std::exit(1);
    }
    file.Close();
  }
  return Seconds(start);
}

// The flat file's records, table by table in the run's order, each read, changed and
// written back in place; made durable every commit interval and at the end.
long FlatRewriteInPlace(int flat, const std::vector<int>& counts) {
  long records = 0;
  off_t offset = 0;
  Clock::time_point synced = Clock::now();
  for (size_t i = 0; i < app::ConvertedTables().size(); ++i) {
    const app::ConvertedTable& t = app::ConvertedTables()[i];
    std::vector<uint8_t> record(catalogue::Def(t.key.table).layout.length);
    const auto length = static_cast<ssize_t>(record.size());
    for (int n = 0; n < counts[i]; ++n, offset += length, ++records) {
      if (pread(flat, record.data(), record.size(), offset) != length) std::exit(1);
      ChangeAmounts(t, record.data());
      if (pwrite(flat, record.data(), record.size(), offset) != length) std::exit(1);
      if (Clock::now() - synced >= files::kCommitInterval) {
        if (fdatasync(flat) != 0) std::exit(1);
        synced = Clock::now();
      }
    }
  }
  if (fdatasync(flat) != 0) std::exit(1);
  return records;
}

// The peak resident memory since the last ResetPeakMemory, in MB, from the kernel's
// high-water mark (which clear_refs resets).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  }
  return -1;
}

// The real windows driven as a person would drive them: the run button, "Si" and "Aceptar",
// then the close box. Times the control updates and the yields.
class ScriptedFltkBackend : public ui::FltkBackend {
 public:
  double show_seconds = 0, yield_seconds = 0;

  ui::Input NextInput(ui::Window& window) override {
    Poll(window);  // lets the window appear
    if (clicked_) return {};
    clicked_ = true;
    const auto& controls = window.description().controls;
    for (size_t i = 0; i < controls.size(); ++i) {
      if (controls[i].name == "?BTN_EJECUTAR")
        return {ui::Input::Kind::Click, static_cast<int>(i + 1), {}, {}, 0};
    }
    return {};
  }
  int Message(const ui::MessageBox& /*box*/) override { return 1; }
  void Show(ui::Window& window, int control) override {
    const Clock::time_point start = Clock::now();
    FltkBackend::Show(window, control);
    show_seconds += Seconds(start);
  }
  void Yield() override {
    const Clock::time_point start = Clock::now();
    FltkBackend::Yield();
    yield_seconds += Seconds(start);
  }

 private:
  bool clicked_ = false;
};

// Sets every table's disk name to its file in `dir`.
void UseSuiteIn(const fs::path& dir) {
  catalogue::SetDiskName(Table::ParameML, (dir / "ParameML.VQF").string());
  for (const app::ConvertedTable& t : app::ConvertedTables()) {
    catalogue::SetDiskName(
        t.key.table, (dir / (std::string(catalogue::Def(t.key.table).label) + ".VQF")).string());
  }
}

// The run as the user starts it, on the backend installed last.
double TimedRun() {
  catalogue::RelationManagerOf(Table::ParameML)->Open();
  const Clock::time_point running = Clock::now();
  app::EjecutaProceso();
  const double seconds = Seconds(running);
  catalogue::RelationManagerOf(Table::ParameML)->Close();
  // The run opens the parameters file for itself and leaves it open, as the program keeps
  // it; closed here, so that the next run reads its own suite's parameters.
  if (catalogue::FileOf(Table::ParameML)->IsOpen()) catalogue::FileOf(Table::ParameML)->Close();
  return seconds;
}

// A copy of the suite's record files in `from` into a new folder `to`, on disk before
// anything is timed, so that no commit of a run pays for the copy.
void CopySuite(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    if (e.path().extension() != ".VQF") continue;
    fs::copy_file(e.path(), to / e.path().filename());
    const int fd = open((to / e.path().filename()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) std::exit(1);
    close(fd);
  }
}

// One round: the reference with changes, the run and the reference again, on the suite in
// the folder set last. Each starts once what the one before wrote is on the disk (sync), so
// that none pays for another's writes.
struct Round {
  double before = 0, run = 0, after = 0, waited = 0, peak_mb = 0;
  long changed_before = 0, changed_after = 0;
  int yields = 0;
  bool ran = false;  // the run was asked for, and ended as a person saw it end
  double ratio() const { return run / ((before + after) / 2); }
};
Round TimedRound() {
  Round r;
  sync();
  Clock::time_point start = Clock::now();
  r.changed_before = WalkAndRewrite(true);
  r.before = Seconds(start);
  {
    ui::HeadlessBackend screen;
    screen.Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar");
    const double waited = app::SecondsWaitedForChecks();
    ResetPeakMemory();
    sync();
    r.run = TimedRun();
    r.peak_mb = PeakMemoryMb();
    r.waited = app::SecondsWaitedForChecks() - waited;
    r.yields = screen.yields();
    r.ran = screen.ScriptDone() && screen.errors().empty();
  }
  sync();
  start = Clock::now();
  r.changed_after = WalkAndRewrite(true);
  r.after = Seconds(start);
  return r;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int detmov = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const bool fltk = argc > 2 && std::string(argv[2]) == "--fltk";
  constexpr int kRounds = 3;
  const runtime::test::TestFolder folder;
  const fs::path dir = folder.path();
  fs::current_path(dir);  // the run writes its log file under the working folder
  app::ErrorManagerGlobal.emplace();
  catalogue::CatalogInit(*app::ErrorManagerGlobal);

  long records = 0;
  const Clock::time_point generating = Clock::now();
  const std::string flat_path = (dir / "flat.dat").string();
  const int flat = open(flat_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (flat < 0) {
    std::perror(flat_path.c_str());
    return 1;
  }
  const fs::path suite = dir / "suite";
  fs::create_directories(suite);
  UseSuiteIn(suite);
  Generate(Table::ParameML, 1, -1);
  std::vector<int> counts;
  for (const app::ConvertedTable& t : app::ConvertedTables()) {
    counts.push_back(RecordsOf(t.key.table, detmov));
    Generate(t.key.table, counts.back(), flat);
    records += counts.back();
  }
  if (fdatasync(flat) != 0) return 1;
  uintmax_t bytes = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(suite)) {
    if (e.path().extension() == ".VQF") bytes += e.file_size();
  }
  std::printf(
      "suite: %ld records in 16 tables, %.2f GB of record files (flat file %.2f GB), generated in %.1f s\n",
      records, bytes / 1e9, fs::file_size(flat_path) / 1e9, Seconds(generating));

  const auto line = [](const char* what, double seconds, long n) {
    std::printf("%-44s %7.1f s  %6.2f us/record  (%ld records)\n", what, seconds, seconds * 1e6 / n,
                n);
  };
  bool complete = true;
  std::vector<double> ratios, shares;
  double peak_mb = 0;
  const fs::path copy = dir / "copy";
  for (int round = 1; round <= kRounds; ++round) {
    fs::remove_all(copy);
    CopySuite(suite, copy);
    UseSuiteIn(copy);
    const Round r = TimedRound();
    complete = complete && r.ran && r.changed_before == records && r.changed_after == records;
    ratios.push_back(r.ratio());
    shares.push_back(100 * r.waited / r.run);
    peak_mb = std::max(peak_mb, r.peak_mb);
    std::printf("round %d of %d, on a fresh copy:\n", round, kRounds);
    line("  walk and rewrite, amounts changed, before:", r.before, r.changed_before);
    line("  conversion run:", r.run, records);
    line("    of it waiting for the checks of the tables:", r.waited, records);
    line("  walk and rewrite, amounts changed, after:", r.after, r.changed_after);
    std::printf(
        "  ratio run / walk and rewrite (mean): %.2f; checks' share %.1f%%; peak %.1f MB (%d yields)\n",
        r.ratio(), shares.back(), r.peak_mb, r.yields);
  }

  // The last round's copy, converted, serves the rest: none of it depends on the amounts.
  const double checking = CheckEveryTable();

  Clock::time_point start = Clock::now();
  const long flat_records = FlatRewriteInPlace(flat, counts);
  const double flat_seconds = Seconds(start);
  close(flat);

  sync();
  start = Clock::now();
  const long changed = WalkAndRewrite(true);
  const double changing = Seconds(start);

  start = Clock::now();
  const long unchanged = WalkAndRewrite(false);
  const double unchanging = Seconds(start);

  line("the checks alone, one table after the other:", checking, records);
  line("walk and rewrite, amounts changed:", changing, changed);
  line("flat file rewritten in place:", flat_seconds, flat_records);
  line("walk and rewrite, unchanged (no writes):", unchanging, unchanged);
  std::printf("ratio run / walk and rewrite with changes (median of %d rounds):  %.2f\n", kRounds,
              Median(ratios));
  std::printf("share of the checks in the run (median of the rounds):  %.1f%%\n", Median(shares));
  std::printf("ratio walk and rewrite / flat in place:     %.2f\n", changing / flat_seconds);
  std::printf("peak resident memory of the run (highest round):  %.1f MB\n", peak_mb);

  if (fltk) {
    const fs::path headless_copy = dir / "headless", fltk_copy = dir / "fltk";
    CopySuite(suite, headless_copy);
    CopySuite(suite, fltk_copy);
    UseSuiteIn(headless_copy);
    double headless = 0;
    {
      ui::HeadlessBackend screen;
      screen.Click("?BTN_EJECUTAR").Answer("Si").Answer("Aceptar");
      sync();
      headless = TimedRun();
    }
    UseSuiteIn(fltk_copy);
    ScriptedFltkBackend windows;
    sync();
    const double shown = TimedRun();
    line("conversion run of a copy, headless:", headless, records);
    line("conversion run of a copy, under FLTK:", shown, records);
    std::printf(
        "  of it updating controls %.1f s (%.1f%%), yielding and painting %.1f s (%.1f%%)\n",
        windows.show_seconds, 100 * windows.show_seconds / shown, windows.yield_seconds,
        100 * windows.yield_seconds / shown);
    std::printf("ratio run under FLTK / headless run (copies): %.2f\n", shown / headless);
  }

  catalogue::CatalogKill();
  app::ErrorManagerGlobal.reset();
  return complete && changed == records && flat_records == records && unchanged == records ? 0 : 1;
}
