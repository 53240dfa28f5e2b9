#include "app/conversion_run.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/amount_conversion.h"
#include "app/control_totals.h"
#include "app/conversion_progress.h"
#include "app/conversion_tables.h"
#include "app/parameters_record.h"
#include "app/run_log_file.h"
#include "app/table_checks.h"
#include "app/table_remedies.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/modules.h"
#include "platform/files/errors.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/picture.h"

namespace app {
namespace {

// Progress lines during a table are told this far apart at least, so that showing them
// does not slow the run down; the first record of every table is always told.
constexpr auto kRepaintInterval = std::chrono::milliseconds(40);
// The clock is read for that every so many records only, not for each of millions.
constexpr int kRecordsPerClockRead = 16;

// The date and time that close the start and end lines: "10/12/2026" then "03:45PM".
std::string Now() {
  return runtime::FormatDate(runtime::Today(), "D06") + runtime::FormatTime(runtime::Clock(), "T3");
}

// The run itself: the tables one after the other, told to the report as it goes.
class ConversionRun {
 public:
  ConversionRun(const RunKind& kind, const runtime::Decimal& factor, ConversionReport& report)
      : kind_(kind), factor_(factor), report_(report) {}

  RunOutcome Run() {
    const bool logged = log_file_.Open();
    const std::string start = "Comienza el proceso de reconversión monetaria...." + Now();
    Status(start);
    AddLog(start);
    if (!logged) AddLog("**** " + log_file_.error());
    if (kind_.continued) {
      AddLog("Continúa la conversión que comenzó el " + PassStartText(kind_.pass) +
             ": los registros que ya convirtió no se tocan");
    }
    report_.Show();
    ConvierteTablas();
    ReportTotals();
    for (const std::string& line : left_lines_) AddLog(line);
    const std::string end = "*** Fin del Procesamiento " + Now();
    AddLog(end);
    Status(end);
    report_.Show();
    if (!Interrupted()) UpdateParameters();
    return Outcome();
  }

 private:
  // A table that the run did not convert whole, for the end message: what happened to it,
  // and what the person must do about it.
  struct Undone {
    const ConvertedTable* table;
    std::string what;
    std::string next_step;
  };

  void ConvierteTablas() {
    std::vector<TableChecks::Table> checked;
    for (const ConvertedTable& t : ConvertedTables()) {
      checked.push_back(
          {catalogue::DiskName(t.key.table), &catalogue::Def(t.key.table).layout, t.key.index});
    }
    TableChecks checks(std::move(checked));
    left_.assign(ConvertedTables().size(), -1);
    size_t i = 0;
    for (; i < ConvertedTables().size() && !Interrupted(); ++i) {
      table_number_ = i;
      first_error_.clear();
      damaged_records_ = 0;
      ConvertTable(ConvertedTables()[i], checks.Wait(i));
    }
    for (; i < ConvertedTables().size(); ++i) {
      undone_.push_back(
          {&ConvertedTables()[i], "la conversión se detuvo antes de llegar a esta tabla", ""});
    }
  }

  // `checked` is what the table's checks found, made ahead of the run (table_checks.h).
  void ConvertTable(const ConvertedTable& t, const TableChecks::Outcome& checked) {
    AddLog(t.header);
    if (t.header_to_status) Status(t.header);
    report_.Show();
    const catalogue::Table table = t.key.table;
    files::KeyedFile& file = *catalogue::FileOf(table);
    uint8_t* record = catalogue::RecordOf(table);
    // A table without a file logs as an empty table does, but is not converted: the
    // person is told to put its file in place if it has data. A file that cannot be opened
    // otherwise (held by another station, damaged, of another layout) is left for a later
    // run.
    if (file.Open(catalogue::DiskName(table), files::kReadWriteDenyNone) != files::kNoError) {
      FileError(t, file);
      if (file.Code() == files::kFileNotFound || file.Code() == files::kPathNotFound) {
        ArchivoVacio();
        Missing(t);
      } else {
        LeftUncounted(t, file.Damaged());
      }
      return;
    }
    if (!Sound(t, file, checked)) {
      file.Close();
      return;
    }
    // A table that another station keeps in a write, or that cannot be written at all (a
    // full disk, a file only to be read), is found here, once, and left for a later run:
    // each of its writes would otherwise wait or fail in vain.
    std::string other_pass;
    if (file.CheckNotHeldByAnotherStation() != files::kNoError ||
        file.BeginProgress(kind_.pass, kind_.replaces, &other_pass, TotalNames(t)) !=
            files::kNoError) {
      FileError(t, file);
      if (!other_pass.empty()) {
        StopForOtherPass(other_pass);
        file.Close();
        return;
      }
      CountLeft(t, file);
      if (file.Close() != files::kNoError) FileError(t, file);
      return;
    }
    // The walk starts at the start of the key, so that no record sorts below where it
    // begins; a table counts as empty only when the walk reached its end.
    bool empty = false;
    if (file.SetStart(t.key.index) == files::kNoError) {
      RecordTotals totals(t);
      empty = ConvertRecords(t, file, record, totals) == 0 && file.Code() == files::kNoError;
    } else {
      FileError(t, file);
    }
    CountLeft(t, file);
    if (empty) ArchivoVacio();
    if (file.Close() != files::kNoError) FileError(t, file);
  }

  // A damaged file is found before anything is written into it: a walk by an index that
  // does not follow the rows could miss a record, meet one twice or stop halfway, and a
  // write could give a page in use to new data. The checks made ahead of the run are taken;
  // when they could not read the file, it is checked here. A damaged index that the walk
  // does not read gets its line, and the table converts.
  bool Sound(const ConvertedTable& t, files::KeyedFile& file, const TableChecks::Outcome& checked) {
    std::string other_damage;
    switch (checked.verdict) {
      case TableChecks::Outcome::Verdict::kDamaged:
        ErrorLine(t, checked.detail);
        LeftUncounted(t, true);
        return false;
      case TableChecks::Outcome::Verdict::kUnchecked:
        if (file.CheckPages() != files::kNoError ||
            file.CheckIndexes(t.key.index, &other_damage) != files::kNoError) {
          FileError(t, file);
          LeftUncounted(t, file.Damaged());
          return false;
        }
        break;
      case TableChecks::Outcome::Verdict::kSound: other_damage = checked.other_damage; break;
    }
    if (!other_damage.empty()) ErrorLine(t, other_damage + kOtherIndexDamaged);
    return true;
  }

  // Reads the table in key order from where it stands and converts every record that the
  // pass has not converted yet; returns the number of records read. A record that cannot
  // be read gets its line and the walk goes on with the next one; a read that leaves the
  // position unknown ends the table. A failed read's buffer is never converted nor written.
  int ConvertRecords(const ConvertedTable& t, files::KeyedFile& file, uint8_t* record,
                     RecordTotals& totals) {
    int count = 0;
    for (;;) {
      if (Interrupted()) return count;
      if (file.Eof()) {
        if (file.Code() == files::kNoError) return count;
        FileError(t, file);
        if (file.PositionKnown()) continue;
        return count;
      }
      if (file.Next() != files::kNoError) {
        FileError(t, file);
        if (file.RecordDamaged()) ++damaged_records_;
        if (file.PositionKnown()) continue;
        return count;
      }
      ++count;
      if (file.Marked()) continue;
      const bool repaint = count == 1 || (count % kRecordsPerClockRead == 0 && RepaintDue());
      if (repaint) {
        Status("  --> Procesando " + t.progress(record));
        report_.ShowStatus();
      }
      if (!ConvertRecord(t, file, record, totals, repaint)) return count;
      report_.RecordDone();
    }
  }

  // Converts every amount of the record in the buffer and writes it back. A record with a
  // damaged amount is not written, so that it keeps all its values. False when the table
  // must end here: another station has taken the file, and every further write would wait
  // for it. The amounts' control totals are committed with the record.
  bool ConvertRecord(const ConvertedTable& t, files::KeyedFile& file, uint8_t* record,
                     RecordTotals& totals, bool repaint) {
    bool damaged = false;
    ConvertedAmount amount;
    for (size_t i = 0; i < t.amounts.size(); ++i) {
      if (ConvertAmountField(record + t.amounts[i].offset, t.amounts[i].digits, factor_, &amount)) {
        totals.Set(i, amount);
      } else {
        damaged = true;
      }
    }
    std::string error;
    if (damaged) {
      ++damaged_records_;
      error = "un monto del registro está dañado; el registro no se modificó";
    } else if (file.Put(totals.values()) != files::kNoError) {
      error = Cause(file);
    } else {
      return true;
    }
    NoteError(error);
    // The line ends in the record layer's Spanish account of the failure, which names the
    // file and its cause: the driver's English text alone tells the operator neither.
    const std::string line = t.error_prefix + t.record_text(record) + t.separator + error;
    Status(line);
    AddLog(line);
    if (repaint || RepaintDue()) report_.Show();
    return damaged || file.Code() != files::kFileLocked;
  }

  // Closes the table's run of the pass and keeps the line for the end of the log when
  // records are left unconverted. A continued run converts them, but for the damaged records
  // met, which it would meet damaged again.
  void CountLeft(const ConvertedTable& t, files::KeyedFile& file) {
    int64_t left = -1;
    if (file.EndProgress(&left) != files::kNoError) FileError(t, file);
    left_[table_number_] = left;
    if (left < 0) {
      LeftUncounted(t, file.Damaged() || damaged_records_ > 0);
      return;
    }
    if (left == 0) return;
    const int64_t damaged = std::min(damaged_records_, left);
    const std::string count = std::to_string(left);
    std::string line = left == 1 ? "**** Quedó sin convertir 1 registro"
                                 : "**** Quedaron sin convertir " + count + " registros";
    if (damaged == left) line += left == 1 ? " dañado" : " dañados";
    line += " de " + TableDescription(t);
    if (damaged == 0) {
      line += kConvertedLater;
    } else {
      if (damaged < left) {
        line += "; al ejecutar el proceso otra vez se convertirán todos menos " +
                (damaged == 1 ? std::string("el registro dañado")
                              : "los " + std::to_string(damaged) + " registros dañados");
      }
      line += DamagedFile(t);
    }
    left_lines_.push_back(line);
    undone_.push_back({&t,
                       WithFirstError(left == 1 ? "quedó sin convertir 1 registro"
                                                : "quedaron sin convertir " + count + " registros"),
                       damaged == 0 ? kRunAgain : Sentence(Restore(t))});
  }

  // The line for the end of the log of a table whose unconverted records are not known,
  // with what to do about them: about its damaged file, or about the cause it named.
  void LeftUncounted(const ConvertedTable& t, bool damaged) {
    left_lines_.push_back("**** Quedaron sin convertir registros de " + TableDescription(t) +
                          ", que no pudieron contarse" +
                          (damaged ? DamagedFile(t) : kConvertedLater));
    undone_.push_back({&t,
                       WithFirstError("quedaron sin convertir registros, que no pudieron contarse"),
                       damaged ? Sentence(Restore(t)) : kRunAgain});
  }

  // A table whose file is not there: none of it was converted, whether it has records or
  // not.
  void Missing(const ConvertedTable& t) {
    const std::string remedy = ThenContinue(PutMissingFileInPlace(t.key.table));
    left_lines_.push_back("**** Quedó sin convertir " + TableDescription(t) +
                          ": no se encontró su archivo; " + remedy);
    undone_.push_back({&t, "no se encontró su archivo", Sentence(remedy)});
  }

  // What to do about the table's damaged file, and its clause in a line of the log.
  static std::string Restore(const ConvertedTable& t) {
    return ThenContinue(RestoreDamagedFile(t.key.table));
  }
  static std::string DamagedFile(const ConvertedTable& t) {
    return "; el archivo está dañado: " + Restore(t);
  }

  // A failed open, positioning, read or close: the table's error prefix and the file
  // layer's account of it, which names the file.
  void FileError(const ConvertedTable& t, const files::KeyedFile& file) {
    ErrorLine(t, file.Detail());
  }

  // The file layer's account of its last failure; the driver's English text, when it has
  // nothing more to say, in parentheses after a sentence.
  static std::string Cause(const files::KeyedFile& file) {
    const std::string detail = file.Detail();
    if (detail != file.Text()) return detail;
    return "el archivo " + runtime::FileNameOf(file.Path()) + " dio un error (" + detail + ")";
  }

  // The table's error prefix and `detail`, in the log and the status line.
  void ErrorLine(const ConvertedTable& t, const std::string& detail) {
    NoteError(detail);
    const std::string line = t.error_prefix + detail;
    AddLog(line);
    Status(line);
    report_.Show();
  }

  // Another pass converted this table, or is converting it, at another station or with a
  // program that does not hold the suite: going on would divide its amounts once more.
  void StopForOtherPass(const std::string& other_pass) {
    stopped_ = true;
    left_lines_.push_back(
        "**** La conversión se detuvo aquí: otra conversión, que comenzó el " +
        PassStartText(other_pass) +
        ", convirtió o está convirtiendo estos datos. No se escribió nada más ni se "
        "actualizaron los parámetros; revise qué estación convirtió los datos antes de seguir");
    undone_.push_back(
        {&ConvertedTables()[table_number_],
         "otra conversión, que comenzó el " + PassStartText(other_pass) +
             ", convirtió o está convirtiendo estos datos, y la conversión se detuvo aquí",
         "Revise qué estación convirtió los datos antes de seguir."});
  }

  // True once the run must write nothing more: another pass was met, or the report says
  // why it must stop.
  bool Interrupted() {
    if (stopped_) return true;
    stop_reason_ = report_.StopReason();
    if (stop_reason_.empty()) return false;
    stopped_ = true;
    left_lines_.push_back("**** " + stop_reason_);
    return true;
  }

  // The first error met in the table being converted, for the end message.
  void NoteError(const std::string& detail) {
    if (first_error_.empty()) first_error_ = detail;
  }
  std::string WithFirstError(const std::string& what) const {
    return first_error_.empty() ? what : what + ". " + Sentence(first_error_);
  }
  static std::string Sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
      text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
  }

  // The control totals of the pass, as the tables' files keep them, into the totals file
  // and a line per table in the log on disk.
  void ReportTotals() {
    std::vector<TableTotals> tables;
    for (size_t i = 0; i < ConvertedTables().size(); ++i) {
      const ConvertedTable& t = ConvertedTables()[i];
      TableTotals totals = ReadTableTotals(t, kind_.pass);
      totals.left = left_[i];
      totals.note = Note(t);
      tables.push_back(std::move(totals));
    }
    for (const std::string& line : TotalsSummary(tables, factor_)) log_file_.Append(line);
    std::string error;
    if (!WriteTotalsFile(TotalsCsv(tables, factor_), &error)) {
      AddLog("**** " + error);
      totals_error_ = error;
    }
  }

  // What happened to a table the run did not convert whole, for its lines in the totals;
  // empty when it did.
  std::string Note(const ConvertedTable& t) const {
    std::string note;
    for (const Undone& u : undone_) {
      if (u.table == &t) note += (note.empty() ? "" : " ") + Sentence(u.what);
    }
    return note;
  }

  // A clean run is whole; a run that left anything undone says which tables, what happened
  // to each and what to do.
  RunOutcome Outcome() const {
    if (undone_.empty() && parameters_error_.empty() && totals_error_.empty() &&
        stop_reason_.empty())
      return {.whole = true, .undone = {}};
    size_t whole = ConvertedTables().size();
    std::string tables;
    const ConvertedTable* last = nullptr;
    for (const Undone& u : undone_) {
      if (u.table != last) --whole;
      last = u.table;
      const std::string file = runtime::FileNameOf(catalogue::DiskName(u.table->key.table));
      tables += "\n- " + TableDescription(*u.table) + " (" + file + "): " + Sentence(u.what);
      if (!u.next_step.empty()) tables += " " + u.next_step;
    }
    std::string text = "El proceso terminó, pero no convirtió todo: se convirtieron completas " +
                       std::to_string(whole) + " de las " +
                       std::to_string(ConvertedTables().size()) + " tablas.";
    if (!tables.empty()) text += "\n" + tables;
    if (!parameters_error_.empty()) text += "\n\n" + parameters_error_;
    if (!totals_error_.empty()) text += "\n\n" + Sentence(totals_error_);
    if (!stop_reason_.empty()) text += "\n\n" + Sentence(stop_reason_);
    text += "\n\nEl detalle está en " + std::string(kRunLogPath);
    text += totals_error_.empty()
                ? " y los totales de control, en " + std::string(kTotalsPath) + "."
                : ".";
    return {.whole = false, .undone = text};
  }

  void ArchivoVacio() {
    const std::string line = "   <--- ARCHIVO VACIO --->";
    AddLog(line);
    Status(line);
    report_.Show();
  }

  // PAR:RECONVERSION 0, the new factor and currency name in the parameters record. A
  // record that cannot be read is not written: the write would land on whatever record
  // was read last.
  void UpdateParameters() {
    files::KeyedFile& file = *catalogue::FileOf(catalogue::Table::ParameML);
    const bool read =
        OpenParametersFile() == files::kNoError && ReadParameters() == files::kNoError;
    if (read) {
      const bool stored = SetNewCurrency(factor_);
      // Committed now: a write that is lost later would go unreported.
      if (stored && file.Put() == files::kNoError && file.Commit() == files::kNoError) return;
    }
    Status("Ha ocurrido un error actualizando PARAMEML -->" + std::string(file.Text()));
    const std::string cause =
        !read && file.Code() == files::kRecordNotFound
            ? "no se encontró el registro de parámetros (" + std::string(file.Text()) + ")"
            : Cause(file);
    parameters_error_ = "No se actualizaron los parámetros (" + ParametersFileName() +
                        "): " + Sentence(cause) +
                        " Quite la causa y ejecute el proceso otra vez: escribirá " +
                        NewCurrencyText(factor_) + " sin dividir otra vez ningún monto.";
    AddLog("**** " + parameters_error_);
    report_.Show();
  }

  void AddLog(std::string_view line) {
    report_.Log(line);
    log_file_.Append(line);
  }
  void Status(std::string_view line) { report_.Status(line); }

  bool RepaintDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_repaint_ < kRepaintInterval) return false;
    last_repaint_ = now;
    return true;
  }

  // What to do about records left unconverted: a continued run converts them once the
  // cause is gone (another station, a full disk); in a damaged file it would meet the
  // damage again, so the file must be made whole first (table_remedies.h).
  static constexpr const char* kConvertedLater = "; al ejecutar el proceso otra vez se convertirán";
  // What the end message tells the person to do about a table left undone for a cause
  // that goes away.
  static constexpr const char* kRunAgain =
      "Quite la causa y ejecute el proceso otra vez: convertirá solo los registros que falten.";
  static constexpr const char* kOtherIndexDamaged =
      "; la conversión no lee ese índice y convierte la tabla, pero el archivo debe repararse con la reparación de "
      "archivos del sistema";

  const RunKind& kind_;
  const runtime::Decimal& factor_;
  ConversionReport& report_;
  RunLogFile log_file_;
  std::vector<std::string> left_lines_;  // the tables' unconverted records, for the end
  std::vector<Undone> undone_;           // the tables not converted whole, for the end message
  std::vector<int64_t> left_;            // by table: the records left; -1 when not known
  size_t table_number_ = 0;              // the table being converted
  std::string first_error_;              // of the table being converted
  int64_t damaged_records_ = 0;   // of the table being converted: met damaged, left unconverted
  std::string parameters_error_;  // why the parameters were not written; empty when they were
  std::string totals_error_;      // why the totals file was not written; empty when it was
  bool stopped_ = false;          // another pass was met: nothing more is written
  std::string stop_reason_;       // why the report stopped the run; empty when it did not
  std::chrono::steady_clock::time_point last_repaint_{};
};

}  // namespace

RunOutcome EjecutaReconversion(const RunKind& kind, const runtime::Decimal& factor,
                               ConversionReport& report) {
  return ConversionRun(kind, factor, report).Run();
}

}  // namespace app
