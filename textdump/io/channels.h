// Where a run writes: the console, the output text, and the exit status (io/reports.h
// holds what the console is told). Every library is handed these; none owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/code_reports.h"
#include "io/file_identity.h"
#include "io/listing_file.h"
#include "io/sink.h"

// The output text named by OUT_TEXT: a ListingFile, or a Sink a caller hands in. While
// neither is open, what is written is dropped.
class OutputText final : public Sink {
 public:
  ~OutputText() override;  // closes
  // Closes the current file and opens path as a ListingFile. False when it cannot be
  // opened, or when path is a file the run has read (replacing it would lose it).
  bool open(const std::string& path);
  // Records a file the run reads, which no later open() takes. False when it is the file
  // that the open output text replaces: that text is then discarded, the input kept whole.
  [[nodiscard]] bool protectInput(std::optional<FileIdentity> input);
  // Closes the file without putting it in place: the file at its path stays as it was.
  void discard();
  // Forgets the recorded inputs, for a new run on the same state (the fuzz targets).
  void forgetInputs() { inputs_.clear(); }
  const std::vector<FileIdentity>& inputs() const { return inputs_; }
  // Closes the current file and sends what follows to target, which the caller keeps
  // alive: tests capture the text so, and the parallel pass writes into memory.
  void openTarget(Sink& target, const std::string& name);
  // Whether a file or a target is open.
  bool isOpen() const { return target_ != nullptr; }
  // Whether the text goes to a file opened by open(), which stores each LF as CR LF.
  bool writesFile() const { return file_ != nullptr && target_ == file_.get(); }
  // Only while writesFile(): flushes, then ListingFile::giveTranslated(bytes).
  void giveTranslated(std::string& bytes);
  // ListingFile::writeAside(pool) while writesFile(), else nothing; writeInPlace() ends it.
  void writeAside(WorkPool& pool) {
    if (writesFile()) file_->writeAside(pool);
  }
  void writeInPlace() {
    if (file_ != nullptr) file_->writeInPlace();
  }
  // Flushes and closes the file; false when any write to it failed.
  bool close();
  // The path of the file, or the name of the target; kept after close().
  const std::string& path() const { return path_; }

 protected:
  bool emit(std::string_view bytes) override;

 private:
  std::unique_ptr<ListingFile> file_;
  Sink* target_ = nullptr;
  std::string path_;
  std::vector<FileIdentity> inputs_;  // the files the run has read
};

// The channels of one run.
struct Channels {
  explicit Channels(Sink& console) : console(console) {}

  Sink& console;  // standard output: reports begin with a LF and end without one
  OutputText outText;
  int32_t exitStatus = 0;
  // --explain: a report of a missing code names place, the text being written.
  bool explain = false;
  ReportPlace place;
  CodeReportTally* tally = nullptr;  // when set, counts the reports of missing codes
  uint64_t missingCodes = 0;         // reports of missing codes so far

  void fail() { exitStatus = -1; }
  // Closes the output text; a failed write is reported once, naming the file.
  void closeOutText();
};
