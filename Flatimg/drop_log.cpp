// The log line of one dropped file, the same for the dialog and the command line: the
// name, then either the not-an-image text, or ": Working..." and the outcome.
#include "flatimg.h"

int logDroppedFile(const char* fullPath, const char* fileName, FrontEnd frontEnd,
                   unsigned char* trackBuffer, LogSink& log) {
  const ImageType type = ImageTypeOf(fullPath, frontEnd);
  log.name(fileName);
  if (type == kNotImage) {
    log.text(texts::kNotImageLine);
    log.endLine();
    return 0;
  }
  log.text(texts::kWorking);
  log.show();
  const int result = ConvertImage(fullPath, type, trackBuffer);
  if (result == 0) {
    log.text(texts::kOk);
  } else if (failureReason != nullptr) {
    log.text(*failureReason);
  }
  log.endLine();
  return result;
}

void logDropEnd(LogSink& log) {
  log.text(texts::kComplete);
  log.endLine();
  log.text(texts::kSeparator);
  log.endLine();
}
