// The table of kinds: every source kind is one row here and one reader file. The kind of a
// file is told by its extension alone: the text from the last '.' of the path to its end.
// A '.' in a folder name is never the last one of an image's path, since the rest would
// then hold a separator and match no extension.
#include <cstring>

#include "image_format.h"

extern const ImageReader kDcpReader;
extern const ImageReader kDimReader;
extern const ImageReader kD2fReader;
extern const ImageReader kHdmReader;
extern const ImageReader kFdiReader;
extern const ImageReader kD88Reader;
extern const ImageReader kNfdReader;

namespace {

// The dialog takes the kinds it always took; the containers came to the command line.
constexpr ImageKind kKinds[] = {
    {".dcp", &kDcpReader, true},  {".dcu", &kDcpReader, true},  {".dim", &kDimReader, true},
    {".d2f", &kD2fReader, true},  {".hdm", &kHdmReader, false}, {".fdi", &kFdiReader, false},
    {".d88", &kD88Reader, false}, {".nfd", &kNfdReader, false},
};

bool takes(const ImageKind& kind, FrontEnd frontEnd) {
  return frontEnd == FrontEnd::kCommandLine || kind.dialogTakes;
}

bool equalIgnoringCase(const char* text, const char* lowerCase) {
  for (; *text != '\0' && *lowerCase != '\0'; ++text, ++lowerCase) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *lowerCase) return false;
  }
  return *text == *lowerCase;
}

}  // namespace

ImageType ImageTypeOf(const char* path, FrontEnd frontEnd) {
  const char* extension = std::strrchr(path, '.');
  if (extension == nullptr) return kNotImage;
  for (const ImageKind& kind : kKinds) {
    if (takes(kind, frontEnd) && equalIgnoringCase(extension, kind.extension)) return &kind;
  }
  return kNotImage;
}

std::string convertedExtensions(FrontEnd frontEnd) {
  std::string list;
  for (const ImageKind& kind : kKinds) {
    if (!takes(kind, frontEnd) || !kind.reader->converts) continue;
    if (!list.empty()) list += ", ";
    list += kind.extension;
  }
  return list;
}
