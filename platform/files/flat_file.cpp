/*
 * Keeps a file of fixed-length records through a runtime::File. Get, Put and Add all go through
 * Transfer, which turns a record number counted from 1 into a byte offset checked against the
 * file's current size. Each operation leaves its result through Done, so Code and Text report the
 * last one.
 */
#include "platform/files/flat_file.h"

#include "platform/files/errors.h"
#include "platform/files/keyed_file_types.h"

namespace files {

FlatFile::FlatFile(uint32_t record_length, uint8_t* record, runtime::Env* env)
    : length_(record_length), record_(record), env_(env) {}

FlatFile::~FlatFile() = default;

int FlatFile::Done(int code) { return code_ = code; }

int FlatFile::Create(std::string_view path) {
  if (IsOpen()) return Done(kFileAlreadyOpen);
  path_ = path;
  std::unique_ptr<runtime::File> file;
  if (const int code = env_->OpenFile(path_, true, &file, nullptr); code != kNoError)
    return Done(code);
  // Emptied only when nobody else has it open.
  int code = file->TakeSoleShare();
  // The created file is dropped on return rather than kept in file_, so IsOpen stays false and
  // Open must follow.
  if (code == kNoError) code = file->TruncateToEmpty();
  return Done(code);
}

int FlatFile::Open(std::string_view path, int mode) {
  if (IsOpen()) return Done(kFileAlreadyOpen);
  path_ = path;
  std::unique_ptr<runtime::File> file;
  if (const int code = env_->OpenFile(path_, false, &file, nullptr); code != kNoError)
    return Done(code);
  // Only kReadWriteDenyWrite asks for the denying share; every other mode is passed as false.
  if (const int code = file->TakeOpenShare(mode == kReadWriteDenyWrite); code != kNoError)
    return Done(code);
  file_ = std::move(file);
  return Done(kNoError);
}

int FlatFile::Close() {
  if (!IsOpen()) return Done(kFileNotOpen);
  const int code = file_->Close();
  file_.reset();
  return Done(code);
}

int64_t FlatFile::Records() {
  if (!IsOpen()) {
    Done(kFileNotOpen);
    return -1;
  }
  int64_t size = 0;
  if (Done(file_->Size(&size)) != kNoError) return -1;
  // For example, with length_ 100 and a 250-byte file, this gives 2.
  return size / length_;  // a partial last record does not count
}

int FlatFile::Get(int64_t number) { return Transfer(number, false, false); }
int FlatFile::Put(int64_t number) { return Transfer(number, true, false); }
int FlatFile::Add() { return Transfer(0, true, true); }

int FlatFile::Transfer(int64_t number, bool write, bool append) {
  const int64_t records = Records();
  // Records has already set code_ (kFileNotOpen or the size error), which is returned unchanged.
  if (records < 0) return code_;
  if (append) number = records + 1;
  // With 4 records of length 100, Add writes number 5 at offset 400, while Get(5) or Put(5) fails
  // here with kRecordNotFound.
  if (number < 1 || number > records + (append ? 1 : 0)) return Done(kRecordNotFound);
  const int64_t offset = (number - 1) * length_;
  return Done(write ? file_->WriteAt(record_, length_, offset)
                    : file_->ReadAt(record_, length_, offset));
}

std::string_view FlatFile::Text() const { return ErrorText(code_); }

}  // namespace files
