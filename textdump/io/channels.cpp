#include "io/channels.h"

OutputText::~OutputText() { close(); }

bool OutputText::open(const std::string& path) {
  close();
  path_ = path;
  auto file = std::make_unique<CrlfFileSink>(path);
  if (!file->isOpen()) return false;
  file_ = std::move(file);
  resetGood();
  return true;
}

bool OutputText::close() {
  if (file_ == nullptr) return true;
  flush();
  bool ok = good() && file_->close();
  file_.reset();
  return ok;
}

bool OutputText::emit(std::string_view bytes) {
  if (file_ == nullptr) return true;
  file_->put(bytes);
  file_->flush();
  return file_->good();
}

void Channels::closeOutText() {
  if (!outText.isOpen()) return;
  std::string path = outText.path();
  if (!outText.close()) {
    console.put("\nERROR - cannot write TEXT ");
    console.put(path);
    console.flush();
    fail();
  }
}
