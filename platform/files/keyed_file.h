// Keyed record files: the suite's tables on disk. One instance is one thread's view of one
// file: its handle, its position in key order, its error state. The record buffer belongs
// to the caller (the catalogue), which declares the layout the file is opened with.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/key_entries.h"
#include "platform/files/keyed_file_types.h"
#include "platform/files/layout.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/env.h"

namespace files {

class KeyedFile {
 public:
  // `record` holds layout.length bytes; `memos` one buffer per memo of the layout, each of
  // the memo's size. Both outlive this object, and so does `env`: the file's lock file and
  // the file-system calls beside SQLite's own (size, identity, moving a new file into
  // place) go through it.
  KeyedFile(const RecordLayout& layout, uint8_t* record, std::span<uint8_t* const> memos = {},
            runtime::Env* env = runtime::Env::Default());
  ~KeyedFile();
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  // Every operation returns the error code it leaves in Code() (0 on success).
  // A new empty file, left closed; an existing one is replaced (5 while another has it open).
  int Create(std::string_view path);
  int Open(std::string_view path, int mode = kReadWriteDenyNone);
  // The checks of a file before a walk by one key rewrites every record. Each reads the whole
  // open file, and they may run at once on instances of it of their own, one per thread. 90
  // when the file fails, with a detail naming the file and the first fault found; the
  // instance then refuses every call but Close, so that nothing is written into the damaged
  // file.
  //
  // Every page parses and is used once, and the free list holds only unused pages, so that a
  // write does not give a page in use to new data.
  int CheckPages();
  // Every index set against the table's rows, each read once: an index must hold exactly one
  // entry per row, under the row's own key column, in order. A fault in the index of `key`,
  // the walk's, fails the check, since a walk by it could miss a record, meet one twice or
  // stop halfway. A fault in another does not, since the walk never reads it and the
  // conversion changes no key: *other_damage names the first damaged one (empty when none
  // is), and the file stays usable.
  int CheckIndexes(int key, std::string* other_damage);
  // CheckIndexes' two reads apart, so that they can be made at once on instances of their
  // own, one per thread: the rows' entries of every key, and every index's entries. Each
  // reads in a state of the file of its own, which KeyEntries::version names; IndexFinding
  // sets the two sides against each other when both were read in the same state.
  int ReadRowEntries(KeyEntries* rows);
  int ReadIndexEntries(KeyEntries* indexes);
  // The file was found damaged (a check, or a read that met a damaged page): every call
  // but Close fails. Also after an Open refused for damage (the file cut short, or not a
  // database), until the next Open.
  bool Damaged() const;
  // The driver's "Recover=" option: from now on an Open that another opener's share mode
  // refuses (5) waits up to `seconds` for that opener to close before it gives up.
  void SetRecover(int seconds);
  // Commits what is still grouped: after Close returns 0 every write is on disk. Writes are
  // otherwise committed in groups at least every 100 ms; a crash loses at most that group.
  // A group whose commit fails is rolled back whole: the error's detail says how many
  // writes went back.
  int Close();
  // Commits what is still grouped, as Close does, and stays open.
  int Commit();
  bool IsOpen() const;

  // Positions `key` (index into layout.keys) so that the next Next() returns the first
  // record whose key value is equal to or greater than the one in the record buffer.
  int Set(int key);
  // Positions `key` before its first record, whatever the buffer holds.
  int SetStart(int key);
  int Next();  // the following record in key order into the buffer; 33 past the end
  // After a failed Next or Eof: true when the walk can go on with Next, because the failure
  // was a commit of earlier writes or one damaged record that the position has stepped
  // past (the buffer then holds no record to write); false when the file cannot be read
  // on from here.
  bool PositionKnown() const;
  // After a failed Next or Get: true when the failure was one record whose bytes do not fit
  // the layout (90, as for a commit that was lost). The file holds the record so: every
  // read of it fails alike until the file is repaired or restored.
  bool RecordDamaged() const;
  // True when no further record follows the position, and also after any error (the error
  // stays in Code()), so that a walk's loop always ends.
  bool Eof();
  // The first record whose key equals the buffer's; 35 when none (the buffer is left as it
  // was). Positions `key` on that record, so that Next continues after it.
  int Get(int key);
  // Writes the buffer over the record last read or added; 89 when another instance changed
  // or deleted that record since.
  int Put();
  // Put, and while a run of a pass is open, `totals` (one value per name the run keeps) are
  // added to the run's sums in the same transaction as the record and its mark.
  int Put(std::span<const runtime::Int128> totals);
  // 40 when Put would duplicate a unique key; checks without writing.
  int CheckPut();
  int Add();      // a new record; 40 when a unique key would be duplicated
  int Delete();   // deletes the record last read; the position stays for Next
  int Records();  // number of records, or -1 with the error set

  // Whole-file lock between processes and threads, waiting up to `seconds`; 32 when
  // another holder keeps it. The operating system releases it when its holder dies.
  int Lock(int seconds);
  int Unlock();

  // A change that must land whole across several files: the class library holds one such
  // transaction on every file a cascade may write, and commits them only once every write
  // of the cascade has succeeded. Begin first commits this instance's open group, then
  // takes the file's exclusive lock (waiting as a write does; 32 when another station
  // keeps the file), so that the commit cannot be refused for a lock later. Until Commit
  // or Rollback the writes stay out of the grouped commits.
  int BeginTransaction();
  int CommitTransaction();
  int RollbackTransaction();

  // Next value of the key's last component for the record buffer's other components:
  // one more than the largest stored; a text component counts as a number ("10" after "9").
  // Writes it into the buffer.
  int NextAutoIncrement(int key);

  // Saved position and buffer, to restore after a lookup that must leave no trace.
  class State {
   public:
    ~State();

   private:
    friend class KeyedFile;
    struct Data;
    std::unique_ptr<Data> data_;
  };
  std::unique_ptr<State> Save() const;
  void Restore(const State& state, bool restore_buffer);

  // One attempt at the file's write turn, waiting a couple of seconds at most: 32 with a
  // detail naming the file when another station keeps it in a long write. On success the
  // write turn stays with this instance, as after a write.
  int CheckNotHeldByAnotherStation();

  // The progress of a pass that must touch every record once however often it is
  // interrupted (the conversion run). It lives inside the file: while a run of the pass is
  // open on this instance, Put marks the record done in the same transaction that writes
  // it, so that a record and its mark are committed, or lost, together.
  using Progress = PassProgress;
  int ReadProgress(Progress* progress);
  // Opens a run of the pass `pass`, started to replace the pass `replaces` (empty for
  // none), and commits it at once (32 when another station holds the file). A file marked
  // by `pass` goes on where it stood; the marks of `replaces` are dropped in the same
  // transaction, so that they count for nothing. A file marked by any other pass is
  // refused before anything is written, and *other_pass names that pass.
  //
  // While the run is open, a run of the same pass begun later elsewhere takes the file
  // over: this instance's next write is refused (32) and its run is closed.
  //
  // The run keeps a sum for each name in `totals`, which its Puts add to; the sums of
  // each run are stored apart and Progress adds those of the pass's runs, so that a pass
  // interrupted and continued counts every record it wrote once.
  int BeginProgress(std::string_view pass, std::string_view replaces, std::string* other_pass,
                    std::vector<std::string> totals = {});
  bool Marked() const;  // the record last read is marked done in the open pass
  // Closes the run: records its end and how many records are left unmarked (into *left),
  // and commits. Without an open run (it could not begin) only the count is made. *left is
  // -1 when it cannot be counted. The records are counted through the index of the key last
  // walked, which CheckIndexes proves against the rows, and without a walk from the rows.
  int EndProgress(int64_t* left);

  int Code() const;
  std::string_view Text() const;  // ErrorText(Code())
  // A sentence in Spanish for the user that names the file and the cause ("El archivo
  // C:/DATOS/BANCOS.VQF está dañado ..."); Text() when there is nothing more to say.
  std::string Detail() const;
  const std::string& Path() const;  // the file of the last Create or Open

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace files
