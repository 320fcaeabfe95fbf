// File names are cut from code page 932 paths character by character: the second byte of
// a double-byte character may be 0x5C, and such a byte is part of the name, not a folder
// separator ("ソ" is 0x83 0x5C). In other paths, UTF-8 among them, no byte of a character
// is a '/' or '\\', but a cut by code page 932 rules could take one for a second byte.
#include "flatimg.h"

namespace {

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

const char* fileNameOf(const char* path, PathBytes bytes) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (bytes == PathBytes::kCodePage932 && isLeadByte(static_cast<unsigned char>(*at))) {
      if (at[1] == '\0') break;
      ++at;
    } else if (*at == '\\' || *at == '/') {
      name = at + 1;
    }
  }
  return name;
}
