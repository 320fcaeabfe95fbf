// The kind of a file is told by its extension alone: the text from the last '.' of the
// path to its end. A '.' in a folder name is never the last one of an image's path,
// since the rest would then hold a separator and match no extension.
#include <cstring>

#include "flatimg.h"

namespace {

bool equalIgnoringCase(const char* text, const char* lowerCase) {
  for (; *text != '\0' && *lowerCase != '\0'; ++text, ++lowerCase) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *lowerCase) return false;
  }
  return *text == *lowerCase;
}

}  // namespace

ImageType ImageTypeOf(const char* path) {
  static const struct {
    const char* extension;
    ImageType type;
  } kExtensions[] = {
      {".dcp", kDcpImage}, {".dcu", kDcpImage}, {".dim", kDimImage}, {".d2f", kD2fImage}};
  const char* extension = std::strrchr(path, '.');
  if (extension == nullptr) return kNotImage;
  for (const auto& known : kExtensions) {
    if (equalIgnoringCase(extension, known.extension)) return known.type;
  }
  return kNotImage;
}
