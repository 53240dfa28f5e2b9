/*
 * Keeps one set of prepared statements over the records table of an open keyed file and binds the
 * owner's record and memo buffers, which it reads through references and pointers at each call.
 * Prepare must run before the reads and writes. Lookups by key scan a half-open range of a key
 * column, from an encoded value up to RangeEnd. Writes check the stored data against the bytes
 * first read: Update and Remove through `data = ?`, and WriteInPlace by reading the blob back. The
 * free number functions read and write auto-increment key values in the field's own format.
 */
#include "platform/files/record_statements.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/text.h"

namespace files {
namespace {

// Memos are stored without their trailing NUL bytes; reading pads them back.
std::string_view TrimmedMemo(const uint8_t* memo, uint32_t size) {
  while (size > 0 && memo[size - 1] == 0) --size;
  // The view points into the caller's memo buffer, so it is valid only while that buffer is
  // unchanged, which lasts through the bind and step that use it.
  return {reinterpret_cast<const char*>(memo), size};
}

}  // namespace

int64_t ReadNumber(const FieldDecl& field, const uint8_t* record) {
  const uint8_t* p = record + field.offset;
  switch (field.type) {
    // Byte is unsigned (0..255); Short and Long are little-endian and signed, so bytes FF FF read
    // as -1.
    case FieldType::Byte: return *p;
    case FieldType::Short: return static_cast<int16_t>(p[0] | p[1] << 8);
    case FieldType::Long:
      return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                  uint32_t{p[3]} << 24);
    case FieldType::Real: {
      double value;
      std::memcpy(&value, p, sizeof value);
      // The conversion truncates toward zero, so 2.9 reads as 2 and -2.9 as -2.
      return static_cast<int64_t>(value);
    }
    default: {
      uint32_t i = 0;
      while (i < field.size && p[i] == ' ') ++i;
      int64_t value = 0;
      // Reading stops at the first non-digit or once the value reaches 2^58, so one more digit
      // cannot overflow int64. For example, "  42ab" reads as 42, and an all-blank text reads as
      // 0.
      for (; i < field.size && p[i] >= '0' && p[i] <= '9' && value < (int64_t{1} << 58); ++i) {
        value = value * 10 + (p[i] - '0');
      }
      return value;
    }
  }
}

void WriteNumber(const FieldDecl& field, uint8_t* record, int64_t value) {
  uint8_t* p = record + field.offset;
  switch (field.type) {
    case FieldType::Byte:
    case FieldType::Short:
    case FieldType::Long:
      // Stores the low field.size bytes, least significant first; higher bytes of `value` are
      // dropped.
      for (uint32_t i = 0; i < field.size; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
      break;
    case FieldType::Real: {
      const double real = static_cast<double>(value);
      std::memcpy(p, &real, sizeof real);
      break;
    }
    case FieldType::CString:
      runtime::WriteCStringField(p, field.size, std::to_string(value));
      break;
    default: runtime::WriteStringField(p, field.size, std::to_string(value)); break;
  }
}

bool IsText(FieldType type) { return type == FieldType::CString || type == FieldType::String; }

RecordStatements::RecordStatements(sqlite3* db, const RecordLayout& layout, const uint8_t* record,
                                   const std::vector<uint8_t*>& memos)
    : db_(db), layout_(layout), record_(record), memos_(memos) {
  for (const KeyDecl& key : layout_.keys) {
    // Each key column has 8 id bytes after the value bytes. A key over fields of sizes 4 and 10
    // gives 22.
    size_t length = 8;
    for (const KeyPart& part : key.parts) length += layout_.fields[part.field].size;
    column_lengths_.push_back(length);
  }
}

SqliteCode RecordStatements::Prepare() {
  std::string memo_columns;
  for (size_t m = 1; m <= layout_.memos.size(); ++m) memo_columns += ", memo" + std::to_string(m);
  SqliteCode rc = SqliteCode::kOk;
  // Once one prepare fails, the rest are skipped and that first error is returned.
  auto prepare = [&](Statement& s, const std::string& sql) {
    if (rc == SqliteCode::kOk) rc = s.Prepare(db_, sql);
  };
  prepare(max_id_, "SELECT coalesce(max(id), 0) FROM records");
  prepare(count_, "SELECT count(*) FROM records");
  // The `data = ?2` test deletes nothing when another writer changed the row since it was read;
  // Changes() then reports 0.
  prepare(remove_, "DELETE FROM records WHERE id = ?1 AND data = ?2");
  std::string insert_sql = "INSERT INTO records (id, data";
  // Parameter order: ?1 id, ?2 data, then one per key column, then one per memo. Insert binds in
  // this same order.
  std::string values = "?1, ?2";
  int index = 3;
  for (size_t k = 1; k <= layout_.keys.size(); ++k) {
    insert_sql += ", key" + std::to_string(k);
    values += ", ?" + std::to_string(index++);
  }
  for (size_t m = 1; m <= layout_.memos.size(); ++m) {
    insert_sql += ", memo" + std::to_string(m);
    values += ", ?" + std::to_string(index++);
  }
  prepare(insert_, insert_sql + ") VALUES (" + values + ")");
  for (size_t k = 1; k <= layout_.keys.size(); ++k) {
    const std::string column = "key" + std::to_string(k);
    // The columns come in the order id, data, the key's column, then the memos, which is the order
    // ReadRow expects (0, 1, 2, 3+m).
    const std::string select = "SELECT id, data, " + column + memo_columns + " FROM records WHERE ";
    // A deque lets each non-movable Statement be built in place, and the statements already added
    // keep their addresses.
    prepare(walk_.emplace_back(), select + column + " > ?1 ORDER BY " + column);
    prepare(first_in_range_.emplace_back(),
            select + column + " >= ?1 AND " + column + " < ?2 ORDER BY " + column + " LIMIT 1");
  }
  return rc;
}

SqliteCode RecordStatements::PrepareUpdate(uint64_t changed, Statement** out) {
  // The map keeps one statement per bitmask of changed keys. Its nodes do not move, so the pointer
  // handed out stays valid.
  Statement& s = updates_[changed];
  *out = &s;
  if (s.Prepared()) return SqliteCode::kOk;
  std::string sql = "UPDATE records SET data = ?1";
  // ?1 to ?3 are data, id and the data as read. With 2 memos and changed = 0b101: memo1=?4,
  // memo2=?5, key1=?6, key3=?7.
  int index = 4;
  for (size_t m = 1; m <= layout_.memos.size(); ++m) {
    sql += ", memo" + std::to_string(m) + " = ?" + std::to_string(index++);
  }
  for (size_t k = 0; k < layout_.keys.size(); ++k) {
    if ((changed >> k & 1) != 0) {
      sql += ", key" + std::to_string(k + 1) + " = ?" + std::to_string(index++);
    }
  }
  return s.Prepare(db_, sql + " WHERE id = ?2 AND data = ?3");
}

SqliteCode RecordStatements::FirstWithValue(size_t k, const std::string& value, Row* row) {
  Statement& s = first_in_range_[k];
  const std::string end = RangeEnd(k, value);
  s.Bind(1, value);
  s.Bind(2, end);
  const SqliteCode rc = s.Step();
  // The row is copied out before Reset, because the column views are invalid once the statement is
  // reset.
  if (rc == SqliteCode::kRow) ReadRow(s, row);
  s.Reset();
  return rc;
}

bool RecordStatements::KeyChanged(size_t k, const std::string& as_read) const {
  const auto* old_record = reinterpret_cast<const uint8_t*>(as_read.data());
  for (const KeyPart& part : layout_.keys[k].parts) {
    const FieldDecl& f = layout_.fields[part.field];
    // Compares only the bytes of the key's component fields, so a change elsewhere in the record
    // does not count.
    if (std::memcmp(old_record + f.offset, record_ + f.offset, f.size) != 0) return true;
  }
  return false;
}

SqliteCode RecordStatements::FindDuplicate(size_t k, const std::string& value, int64_t own_id,
                                           bool* taken) {
  *taken = false;
  const KeyDecl& key = layout_.keys[k];
  if ((key.flags & kDup) != 0) return SqliteCode::kOk;
  if ((key.flags & kOpt) != 0 && IsBlankKeyValue(layout_, key, record_)) return SqliteCode::kOk;
  Statement& s = first_in_range_[k];
  const std::string end = RangeEnd(k, value);
  s.Bind(1, value);
  s.Bind(2, end);
  const SqliteCode rc = s.Step();
  *taken = rc == SqliteCode::kRow && s.Int(0) != own_id;
  s.Reset();
  // Finding a row or no row both mean success here; the answer is in *taken.
  return rc == SqliteCode::kRow || rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

SqliteCode RecordStatements::LargestLastComponent(size_t k, int64_t* largest) {
  *largest = 0;
  const KeyDecl& decl = layout_.keys[k];
  const KeyPart& last = decl.parts.back();
  const FieldDecl& field = layout_.fields[last.field];
  // The key without its last component: its encoding from the buffer is the prefix that all
  // candidate records share.
  const KeyDecl leading{decl.name, decl.parts.first(decl.parts.size() - 1), decl.flags};
  const std::string prefix = EncodeKeyValue(layout_, leading, record_);
  const std::string column = "key" + std::to_string(k + 1);
  // Numbers: the largest is at one end of the prefix's range. Texts order "9" after "10",
  // so every record of the range is read.
  std::string sql = "SELECT data FROM records WHERE " + column + " >= ?1 AND " + column + " < ?2";
  if (!IsText(field.type)) {
    // For a descending component the encoding reverses the order, so the ascending scan gives the
    // largest first.
    sql += " ORDER BY " + column + (last.descending ? " ASC" : " DESC") + " LIMIT 1";
  }
  const std::string end = RangeEnd(k, prefix);  // bound without a copy: it outlives the steps
  Statement s;
  SqliteCode rc = s.Prepare(db_, sql);
  if (rc != SqliteCode::kOk) return rc;
  s.Bind(1, prefix);
  s.Bind(2, end);
  while ((rc = s.Step()) == SqliteCode::kRow) {
    const std::string_view data = s.Blob(0);
    // Every stored data blob must be exactly one record long before its field is read at a fixed
    // offset.
    if (data.size() != layout_.length) return SqliteCode::kCorrupt;
    *largest = std::max(*largest, ReadNumber(field, reinterpret_cast<const uint8_t*>(data.data())));
  }
  return rc == SqliteCode::kDone ? SqliteCode::kOk : rc;
}

SqliteCode RecordStatements::MaxId(int64_t* id) {
  const SqliteCode rc = max_id_.Step();
  *id = max_id_.Int(0);
  max_id_.Reset();
  return rc;
}

SqliteCode RecordStatements::Count(int64_t* count) {
  const SqliteCode rc = count_.Step();
  *count = count_.Int(0);
  count_.Reset();
  return rc;
}

SqliteCode RecordStatements::Insert(int64_t id, const std::vector<std::string>& columns) {
  Statement& s = insert_;
  s.Bind(1, id);
  s.Bind(2, record_, layout_.length);
  int index = 3;
  for (const std::string& column : columns) s.Bind(index++, column);
  // Memo parameters follow the key columns, which matches the insert's column list.
  BindMemos(s, index);
  const SqliteCode rc = s.Step();
  s.Reset();
  return rc;
}

SqliteCode RecordStatements::Update(uint64_t changed, int64_t id, const std::string& as_read,
                                    const std::vector<std::string>& columns) {
  Statement* update = nullptr;
  if (SqliteCode rc = PrepareUpdate(changed, &update); rc != SqliteCode::kOk) return rc;
  Statement& s = *update;
  s.Bind(1, record_, layout_.length);
  s.Bind(2, id);
  s.Bind(3, as_read);
  // BindMemos returns the first free index, and the key columns that changed are bound from there
  // in key order, matching PrepareUpdate.
  int index = BindMemos(s, 4);
  for (size_t k = 0; k < layout_.keys.size(); ++k) {
    if ((changed >> k & 1) != 0) s.Bind(index++, columns[k]);
  }
  const SqliteCode rc = s.Step();
  s.Reset();
  return rc;
}

SqliteCode RecordStatements::Remove(int64_t id, const std::string& as_read) {
  Statement& s = remove_;
  s.Bind(1, id);
  s.Bind(2, as_read);
  const SqliteCode rc = s.Step();
  s.Reset();
  return rc;
}

SqliteCode RecordStatements::WriteInPlace(int64_t id, const std::string& as_read, bool* held,
                                          bool* torn) {
  *held = true;
  *torn = false;
  // The handle is opened for writing once and then moved to each new row, which avoids opening it
  // again per record.
  SqliteCode rc{blob_ == nullptr ? sqlite3_blob_open(db_, "main", "records", "data", id, 1, &blob_)
                                 : sqlite3_blob_reopen(blob_, id)};
  if (rc != SqliteCode::kOk) {
    CloseBlob();
    *held = rc != SqliteCode::kError;  // ERROR: no such row
    return *held ? rc : SqliteCode::kOk;
  }
  stored_.resize(as_read.size());
  // A stored blob of another length cannot be the record as read, so nothing is written.
  if (sqlite3_blob_bytes(blob_) != static_cast<int>(stored_.size())) {
    *held = false;
    return SqliteCode::kOk;
  }
  rc = SqliteCode{sqlite3_blob_read(blob_, stored_.data(), static_cast<int>(stored_.size()), 0)};
  if (rc != SqliteCode::kOk) {
    CloseBlob();
    return rc;
  }
  *held = stored_ == as_read;
  // When the buffer equals what is stored, the write is skipped, so an unchanged record costs only
  // the read.
  if (!*held || std::memcmp(record_, stored_.data(), stored_.size()) == 0)
    return SqliteCode::kOk;  // nothing to write
  rc = SqliteCode{sqlite3_blob_write(blob_, record_, static_cast<int>(layout_.length), 0)};
  *torn = rc != SqliteCode::kOk;
  return rc;
}

void RecordStatements::CloseBlob() {
  sqlite3_blob_close(blob_);
  blob_ = nullptr;
}

int RecordStatements::BindMemos(Statement& s, int index) const {
  for (size_t m = 0; m < memos_.size(); ++m) {
    const std::string_view memo = TrimmedMemo(memos_[m], layout_.memos[m].size);
    // Memo bytes are bound without trailing NULs; reading pads them back.
    s.Bind(index++, memo.data(), memo.size());
  }
  return index;
}

void RecordStatements::ReadRow(const Statement& s, Row* row) const {
  row->id = s.Int(0);
  row->data = s.Blob(1);
  row->column = s.Blob(2);
  row->memos.resize(memos_.size());
  // Memo columns start at index 3, after id, data and the key column.
  for (size_t m = 0; m < memos_.size(); ++m) row->memos[m] = s.Blob(3 + static_cast<int>(m));
}

}  // namespace files
