// One conversion from its source to its xdf image: the kind's reader reads the head of the
// source, then the tracks are copied, and one writer makes the xdf of them. The image is
// written into a new file beside the output and takes the output's name only once the head
// has been accepted and the copy has succeeded (or when no file had that name): a refused
// or failed conversion leaves an earlier xdf alone, and a link at the output's name is
// replaced, never written through.
#include <cstring>
#include <string>
#include <utility>

#include "image_format.h"

const Text* failureReason = nullptr;

namespace {

int fail(const Text& reason) {
  failureReason = &reason;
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

// An open source and what its reader learnt from its head. The file is the caller's, so
// that the source can be closed before its image takes the xdf's name.
struct Source {
  PortFile& file;
  const ImageReader& reader;
  SourceLayout layout;
};

std::string outputPathOf(const char* path) {
  std::string output(path);
  output.replace(output.size() < 3 ? 0 : output.size() - 3, std::string::npos, "xdf");
  return output;
}

// Copies tracks 0 to 153 in order, where the stored ones follow the head back to back: a
// stored one from the source, any other as zeros. Neighbouring stored tracks go over in
// one copy.
int copyFlaggedTracks(PortFile source, PortFile output, const std::uint32_t* flags,
                      unsigned char* trackBuffer, const unsigned char* zeroBlock) {
  for (int track = 0; track < kTrackCount;) {
    if (flags[track] == 0) {
      if (!portWrite(output, zeroBlock, kTrackSize)) return fail(texts::kWriteError);
      ++track;
      continue;
    }
    int run = 1;
    while (track + run < kTrackCount && flags[track + run] != 0) ++run;
    int copied = 0;
    const PortCopy outcome = portCopyBlocks(source, output, run, trackBuffer, &copied);
    if (outcome == PortCopy::kReadFailed) return fail(texts::kReadError);
    if (outcome == PortCopy::kWriteFailed) return fail(texts::kWriteError);
    track += run;
  }
  return 0;
}

// Copies tracks 0 to 153 in order as the reader delivers them, unstored ones as zeros.
int copyDeliveredTracks(const Source& source, PortFile output, unsigned char* trackBuffer,
                        const unsigned char* zeroBlock) {
  for (int track = 0; track < kTrackCount; ++track) {
    bool stored = false;
    if (const Text* reason =
            source.reader.readTrack(source.file, source.layout, track, trackBuffer, stored)) {
      return fail(*reason);
    }
    if (!portWrite(output, stored ? trackBuffer : zeroBlock, kTrackSize)) {
      return fail(texts::kWriteError);
    }
  }
  return 0;
}

int copyTracks(const Source& source, PortFile output, unsigned char* trackBuffer,
               const unsigned char* zeroBlock) {
  if (source.reader.readTrack == nullptr) {
    return copyFlaggedTracks(source.file, output, source.layout.track, trackBuffer, zeroBlock);
  }
  return copyDeliveredTracks(source, output, trackBuffer, zeroBlock);
}

// The new file's name: the output's with "~" and two hex digits in place of its "xdf",
// so that it lies in the same folder and is never longer than the output's own path.
std::string temporaryPathOf(const std::string& outputPath, int attempt) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string path = outputPath;
  const std::size_t at = path.size() - 3;
  path[at] = '~';
  path[at + 1] = kHex[(attempt >> 4) & 0xF];
  path[at + 2] = kHex[attempt & 0xF];
  return path;
}

PortFile createTemporary(const std::string& outputPath, std::string& temporaryPath) {
  for (int attempt = 0; attempt < 256; ++attempt) {
    temporaryPath = temporaryPathOf(outputPath, attempt);
    bool nameTaken = false;
    const PortFile file = portCreateNew(temporaryPath.c_str(), &nameTaken);
    if (file != kNoFile || !nameTaken) return file;
  }
  return kNoFile;
}

// A finished image replaces whatever has the output's name; a failed one takes the name
// only while no file has it, so that the tracks before the failure can still be seen.
int putInPlace(const std::string& temporaryPath, const std::string& outputPath, int result,
               Notice& notice) {
  const PortNaming naming = portRename(temporaryPath.c_str(), outputPath.c_str(), result == 0);
  if (naming == PortNaming::kNamed) return result;
  portRemove(temporaryPath.c_str());
  if (naming == PortNaming::kNameTaken) return result;
  failureReason = nullptr;
  return notice.keep(outputPath, texts::kCannotCreate);
}

int writeImage(const char* path, const Source& source, unsigned char* trackBuffer, Notice& notice) {
  auto* zeroBlock = static_cast<unsigned char*>(portAllocate(kTrackSize));
  if (zeroBlock == nullptr) return notice.keep(path, texts::kCannotAllocate);
  std::memset(zeroBlock, 0, kTrackSize);
  int result = 1;
  const std::string outputPath = outputPathOf(path);
  std::string temporaryPath;
  const PortFile output = createTemporary(outputPath, temporaryPath);
  if (output == kNoFile) {
    notice.keep(outputPath, texts::kCannotCreate);
  } else {
    result = copyTracks(source, output, trackBuffer, zeroBlock);
    if (!portClose(output) && result == 0) result = fail(texts::kWriteError);
    // The xdf's name may be a hard link of the source, which Windows replaces only once
    // the source is closed.
    portClose(source.file);
    source.file = kNoFile;
    result = putInPlace(temporaryPath, outputPath, result, notice);
  }
  portFree(zeroBlock);
  return result;
}

int convertSource(const char* path, PortFile& file, const ImageReader& reader,
                  unsigned char* trackBuffer, Notice& notice) {
  Source source{file, reader, {}};
  source.layout.sourceSize = portSizeOf(file);
  if (const Text* reason = reader.readHead(file, source.layout)) return fail(*reason);
  return writeImage(path, source, trackBuffer, notice);
}

}  // namespace

int ConvertImage(const char* path, ImageType type, unsigned char* trackBuffer) {
  failureReason = nullptr;
  if (type == kNotImage) return fail(texts::kReadError);
  PortFile source = portOpenSource(path);
  if (source == kNoFile) return showFailure(path, texts::kCannotOpen);
  Notice notice;
  const int result = convertSource(path, source, *type->reader, trackBuffer, notice);
  if (source != kNoFile) portClose(source);
  if (notice.message != nullptr) showFailure(notice.path.c_str(), *notice.message);
  return result;
}
