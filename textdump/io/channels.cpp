/*
 * Sends buffered text to one target at a time, a file opened by path or a borrowed sink, and
 * refuses a file that would replace a known input. Inputs can be registered before or after
 * opening, so open() and protectInput() both compare identities. Switching targets closes the
 * previous one first.
 */
#include "io/channels.h"

#include <algorithm>
#include <new>

#include "io/reports.h"

OutputText::~OutputText() {
  try {
    close();
  } catch (const std::bad_alloc&) {
    // Out of memory while closing: a destructor must not throw.
  }
}

bool OutputText::open(const std::string& path) {
  close();
  path_ = path;
  auto file = std::make_unique<ListingFile>(path);
  if (!file->isOpen()) return false;
  // Checked before the file becomes the target, so a refusal leaves nothing open.
  if (std::find(inputs_.begin(), inputs_.end(), file->replaced()) != inputs_.end()) {
    file->discard();
    return false;
  }
  file_ = std::move(file);
  target_ = file_.get();
  resetGood();
  return true;
}

bool OutputText::protectInput(std::optional<FileIdentity> input) {
  if (!input.has_value()) return true;
  if (writesFile() && input == file_->replaced()) {
    discard();
    return false;
  }
  if (std::find(inputs_.begin(), inputs_.end(), *input) == inputs_.end()) inputs_.push_back(*input);
  return true;
}

void OutputText::discard() {
  if (file_ != nullptr) file_->discard();
  file_.reset();
  target_ = nullptr;
}

void OutputText::openTarget(Sink& target, const std::string& name) {
  close();
  path_ = name;
  target_ = &target;
  resetGood();
}

bool OutputText::close() {
  if (target_ == nullptr) return true;
  flush();
  target_->flush();
  bool ok = good() && target_->good();
  // file_->close() stands first so that it runs even after an earlier failure.
  if (file_ != nullptr) ok = file_->close() && ok;
  file_.reset();
  target_ = nullptr;
  return ok;
}

void OutputText::giveTranslated(std::string& bytes) {
  // Buffered text precedes these bytes, which bypass the buffer; file_ must be set.
  flush();
  file_->giveTranslated(bytes);
}

bool OutputText::emit(std::string_view bytes) {
  // Without a target, text is dropped and counts as success.
  if (target_ == nullptr) return true;
  target_->pass(bytes);
  return target_->good();
}

void Channels::closeOutText() {
  if (!outText.isOpen()) return;
  const std::string& path = outText.path();  // close() keeps it
  if (!outText.close()) {
    reportCannotWriteText(console, path);
    console.flush();
    fail();
  }
}
