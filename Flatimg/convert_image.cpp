// One conversion from its source to its xdf image. The output is created only once the
// header has been accepted, so a refused source leaves an earlier xdf of that name alone;
// the source is read straight through, one header and then one block per stored track.
#include <cstring>
#include <string>
#include <utility>

#include "image_format.h"

char failureText[kFailureTextSize];

namespace {

void setFailure(const Text& reason) {
  std::strncpy(failureText, reason.cp932, kFailureTextSize - 1);
  failureText[kFailureTextSize - 1] = '\0';
}

int fail(const Text& reason) {
  setFailure(reason);
  return 1;
}

int showFailure(const char* path, const Text& message) {
  portShowFailure(path, message.cp932);
  return 1;
}

// A failure the user must see once the conversion's files are closed, so that while its
// message is open the source is free for others again.
struct Notice {
  std::string path;
  const Text* message = nullptr;
  int keep(std::string noticePath, const Text& noticeMessage) {
    path = std::move(noticePath);
    message = &noticeMessage;
    return 1;
  }
};

const ImageFormat* formatOf(ImageType type) {
  switch (type) {
    case kDcpImage:
      return &kDcpFormat;
    case kDimImage:
      return &kDimFormat;
    case kD2fImage:
      return &kD2fFormat;
    case kNotImage:
      break;
  }
  return nullptr;
}

std::string outputPathOf(const char* path) {
  std::string output(path);
  output.replace(output.size() < 3 ? 0 : output.size() - 3, std::string::npos, "xdf");
  return output;
}

// Copies tracks 0 to 153 in order: a stored one from the source, any other as zeros.
int copyTracks(PortFile source, PortFile output, const unsigned char* flags,
               unsigned char* trackBuffer, const unsigned char* zeroBlock) {
  for (int track = 0; track < kTrackCount; ++track) {
    const unsigned char* block = zeroBlock;
    if (flags[track] != 0) {
      std::uint32_t delivered = 0;
      if (!portRead(source, trackBuffer, kTrackSize, &delivered) || delivered != kTrackSize) {
        return fail(texts::kReadError);
      }
      block = trackBuffer;
    }
    if (!portWrite(output, block, kTrackSize)) return fail(texts::kWriteError);
  }
  return 0;
}

int writeImage(const char* path, PortFile source, const unsigned char* flags,
               unsigned char* trackBuffer, Notice& notice) {
  auto* zeroBlock = static_cast<unsigned char*>(portAllocate(kTrackSize));
  if (zeroBlock == nullptr) return notice.keep(path, texts::kCannotAllocate);
  std::memset(zeroBlock, 0, kTrackSize);
  int result = 1;
  const std::string outputPath = outputPathOf(path);
  const PortFile output = portCreateOutput(outputPath.c_str());
  if (output == kNoFile) {
    notice.keep(outputPath, texts::kCannotCreate);
  } else {
    result = copyTracks(source, output, flags, trackBuffer, zeroBlock);
    portClose(output);
  }
  portFree(zeroBlock);
  return result;
}

int convertSource(const char* path, PortFile source, const ImageFormat& format,
                  unsigned char* trackBuffer, Notice& notice) {
  unsigned char header[kLargestHeader] = {};
  std::uint32_t delivered = 0;
  if (!portRead(source, header, format.headerSize, &delivered) || delivered != format.headerSize) {
    return fail(texts::kReadError);
  }
  if (const Text* reason = format.checkHeader(header, portSizeOf(source))) return fail(*reason);
  return writeImage(path, source, header + kTrackFlagsOffset, trackBuffer, notice);
}

}  // namespace

int ConvertImage(const char* path, ImageType type, unsigned char* trackBuffer) {
  failureText[0] = '\0';
  const ImageFormat* format = formatOf(type);
  if (format == nullptr) return fail(texts::kReadError);
  const PortFile source = portOpenSource(path);
  if (source == kNoFile) return showFailure(path, texts::kCannotOpen);
  Notice notice;
  const int result = convertSource(path, source, *format, trackBuffer, notice);
  portClose(source);
  if (notice.message != nullptr) showFailure(notice.path.c_str(), *notice.message);
  return result;
}
