// Where the words of a run go: the console, the output text, and the exit status, which
// a problem turns to -1 (io/reports.h holds what the console is told). Each room is
// handed these; none of them owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/file_identity.h"
#include "io/sink.h"

// The output text named by OUT_TEXT, written with CR LF line ends. While no file is
// open, what is written is dropped (the script reader stops a run before that happens).
class OutputText final : public Sink {
 public:
  ~OutputText() override;
  // Closes the current file, then creates or empties path. False when it cannot be opened,
  // or when path is one of the files the run reads (emptying it would destroy it).
  bool open(const std::string& path);
  // A file that the run has read from: no later open() may take it as the output text.
  // When it is the output text itself, opened before, it is first cut where the writing
  // has reached, so that the reading finds none of the old bytes.
  void protectInput(std::optional<FileIdentity> input);
  // Back to no protected inputs, for a new run on the same state (the fuzz targets make
  // millions of runs on one).
  void forgetInputs() { inputs_.clear(); }
  const std::vector<FileIdentity>& inputs() const { return inputs_; }
  // Closes the current file and sends what follows to target, which the caller keeps
  // alive (tests capture the text this way, before the CR LF translation of a file).
  void openTarget(Sink& target, const std::string& name);
  bool isOpen() const { return target_ != nullptr; }
  // Whether the text goes to a file opened by open(), which stores each LF as CR LF.
  bool writesFile() const { return file_ != nullptr && target_ == file_.get(); }
  // Only while writesFile(): writes bytes already in the file's form (translateLineEnds)
  // behind what is buffered, taking the string itself (see CrlfFileSink::giveTranslated).
  void giveTranslated(std::string& bytes);
  // Flushes and closes the file; false when any write to it failed.
  bool close();
  const std::string& path() const { return path_; }

 protected:
  bool emit(std::string_view bytes) override;

 private:
  std::unique_ptr<CrlfFileSink> file_;
  Sink* target_ = nullptr;
  std::string path_;
  std::optional<FileIdentity> fileIdentity_;  // of the file open() found there
  std::vector<FileIdentity> inputs_;
};

struct Channels {
  explicit Channels(Sink& console) : console(console) {}

  Sink& console;  // standard output: reports begin with a LF and end without one
  OutputText outText;
  int32_t exitStatus = 0;

  void fail() { exitStatus = -1; }
  // Closes the output text; a failed write is reported once, naming the file.
  void closeOutText();
};
