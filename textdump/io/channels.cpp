#include "io/channels.h"

#include "io/reports.h"

OutputText::~OutputText() {
  close();
}

bool OutputText::open(const std::string& path) {
  close();
  path_ = path;
  auto file = std::make_unique<CrlfFileSink>(path);
  if (!file->isOpen()) return false;
  file_ = std::move(file);
  target_ = file_.get();
  resetGood();
  return true;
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
  if (file_ != nullptr) ok = file_->close() && ok;
  file_.reset();
  target_ = nullptr;
  return ok;
}

bool OutputText::emit(std::string_view bytes) {
  if (target_ == nullptr) return true;
  target_->pass(bytes);
  return target_->good();
}

void Channels::closeOutText() {
  if (!outText.isOpen()) return;
  std::string path = outText.path();
  if (!outText.close()) {
    reportCannotWriteText(console, path);
    console.flush();
    fail();
  }
}
