// One conversion from its source to its xdf image: the kind's reader reads the head of the
// source, then the tracks are copied, and one writer makes the xdf of them. The image is
// written into a new file beside the output and takes the output's name only once the head
// has been accepted and the copy has succeeded and been synced (or when no file had that
// name and the copy stopped short): a refused or failed conversion leaves an earlier xdf
// alone, a link at the output's name is replaced, never written through, and a file that
// holds every track but failed at its end never takes the name.
#include <cstring>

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
// message is open the source is free for others again. path outlives the conversion's files.
struct Notice {
  const char* path = nullptr;
  const Text* message = nullptr;
  int keep(const char* noticePath, const Text& noticeMessage) {
    path = noticePath;
    message = &noticeMessage;
    return 1;
  }
};

// An open source and what its reader learnt from its head.
struct Source {
  PortFile file;
  const ImageReader& reader;
  SourceLayout layout;
};

// The zero block and the names of the output and of its new file, in one allocation, so that
// memory is had once, before anything is written, and a failure to have it allocates nothing.
struct Scratch {
  unsigned char* zeroBlock;
  char* outputPath;
  char* temporaryPath;
};

// path ends in its kind's extension, so its last three bytes are the extension's.
bool allocateScratch(const char* path, Scratch& scratch) {
  const std::size_t length = std::strlen(path);
  auto* block = static_cast<unsigned char*>(portAllocate(kTrackSize + 2 * (length + 1)));
  if (block == nullptr) return false;
  std::memset(block, 0, kTrackSize);
  scratch.zeroBlock = block;
  scratch.outputPath = reinterpret_cast<char*>(block + kTrackSize);
  scratch.temporaryPath = scratch.outputPath + length + 1;
  std::memcpy(scratch.outputPath, path, length + 1);
  std::memcpy(scratch.outputPath + length - 3, "xdf", 3);
  std::memcpy(scratch.temporaryPath, scratch.outputPath, length + 1);
  return true;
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
void nameTemporary(const Scratch& scratch, int attempt) {
  static constexpr char kHex[] = "0123456789abcdef";
  char* at = scratch.temporaryPath + std::strlen(scratch.temporaryPath) - 3;
  at[0] = '~';
  at[1] = kHex[(attempt >> 4) & 0xF];
  at[2] = kHex[attempt & 0xF];
}

PortFile createTemporary(const Scratch& scratch) {
  for (int attempt = 0; attempt < 256; ++attempt) {
    nameTemporary(scratch, attempt);
    bool nameTaken = false;
    const PortFile file = portCreateNew(scratch.temporaryPath, &nameTaken);
    if (file != kNoFile || !nameTaken) return file;
  }
  return kNoFile;
}

// How the new file ends: complete, stopped short within the copy (the tracks before the
// failure, worth seeing where no file has the name), or failed after holding every track,
// which must never pass for an image.
enum class Ending { kComplete, kStoppedShort, kFailedWhole };

// Syncs and closes the new file after the copy's result; on a failure its reason is kept
// and *ending says which.
int finishOutput(PortFile output, int copyResult, Ending* ending) {
  *ending = copyResult == 0 ? Ending::kComplete : Ending::kStoppedShort;
  int result = copyResult;
  if (result == 0 && !portSync(output)) {
    result = fail(texts::kWriteError);
    *ending = Ending::kFailedWhole;
  }
  if (!portClose(output) && result == 0) {
    result = fail(texts::kWriteError);
    *ending = Ending::kFailedWhole;
  }
  return result;
}

// A finished image replaces whatever has the output's name; one that stopped short takes the
// name only while no file has it, so that the tracks before the failure can still be seen.
int putInPlace(const Scratch& scratch, Ending ending, int result, Notice& notice) {
  if (ending == Ending::kFailedWhole) {
    portRemove(scratch.temporaryPath);
    return result;
  }
  const PortNaming naming =
      portRename(scratch.temporaryPath, scratch.outputPath, ending == Ending::kComplete);
  if (naming == PortNaming::kNamed) return result;
  portRemove(scratch.temporaryPath);
  if (naming == PortNaming::kNameTaken) return result;
  failureReason = nullptr;
  return notice.keep(scratch.outputPath, texts::kCannotCreate);
}

int writeImage(const char* path, const Source& source, unsigned char* trackBuffer,
               const Scratch& scratch, Notice& notice) {
  // Replacing the output's name would take the source with it.
  if (portIsNamed(source.file, scratch.outputPath) && !portIsNamed(source.file, path)) {
    return notice.keep(scratch.outputPath, texts::kCannotCreate);
  }
  const PortFile output = createTemporary(scratch);
  if (output == kNoFile) return notice.keep(scratch.outputPath, texts::kCannotCreate);
  Ending ending = Ending::kComplete;
  const int copyResult = copyTracks(source, output, trackBuffer, scratch.zeroBlock);
  const int result = finishOutput(output, copyResult, &ending);
  return putInPlace(scratch, ending, result, notice);
}

int convertSource(const char* path, PortFile file, const ImageReader& reader,
                  unsigned char* trackBuffer, Scratch& scratch, Notice& notice) {
  Source source{file, reader, {}};
  source.layout.sourceSize = portSizeOf(file);
  if (const Text* reason = reader.readHead(file, source.layout)) return fail(*reason);
  if (!allocateScratch(path, scratch)) return notice.keep(path, texts::kCannotAllocate);
  return writeImage(path, source, trackBuffer, scratch, notice);
}

}  // namespace

int ConvertImage(const char* path, ImageType type, unsigned char* trackBuffer) {
  failureReason = nullptr;
  if (type == kNotImage) return fail(texts::kReadError);
  const PortFile source = portOpenSource(path);
  if (source == kNoFile) return showFailure(path, texts::kCannotOpen);
  Notice notice;
  Scratch scratch{};
  const int result = convertSource(path, source, *type->reader, trackBuffer, scratch, notice);
  portClose(source);
  if (notice.message != nullptr) showFailure(notice.path, *notice.message);
  portFree(scratch.zeroBlock);
  return result;
}
