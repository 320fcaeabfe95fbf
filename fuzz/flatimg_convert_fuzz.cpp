// Fuzzes the image conversion with sources built from the input, so that every check of
// every kind is passed or failed at will: the input picks the kind, the media type, the
// signature, the track flags, how the file ends (whole, cut inside a track, with bytes to
// spare, or of the size that stores every track) and what already has the output's name
// (nothing, an earlier image, a link to the source, a folder...). Each run is then checked
// against what the conversion must do: its result and reason, the image it leaves, a
// source that is never written, and no file left behind that was not there before.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "flatimg.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t kDcpHeader = 162;
constexpr std::size_t kDimHeader = 256;
constexpr std::size_t kD2fHeader = 128;
constexpr std::size_t kXdfSize = kTrackSize * kTrackCount;

enum class Ending { kWhole, kCut, kSpare, kEveryTrack };
enum class Earlier { kNone, kImage, kSymlinkToSource, kHardLinkOfSource, kFolder, kDangling };

// This process's own folder, so that parallel workers never share a file.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "flatimg-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void empty() const {
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(root_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  std::string path(const std::string& name) const { return (root_ / name).string(); }

 private:
  fs::path root_;
};

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Into a buffer that keeps its memory from run to run: fresh pages for every megabyte
// would cost more than the conversion itself.
const Bytes& readFile(const std::string& path, Bytes& into) {
  into.clear();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return into;
  into.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
  return into;
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "flatimg_convert_fuzz: %s\n", what);
  std::abort();
}

// The bytes of the k-th stored track: the seed's pattern behind the track's number, so
// that no two are alike and a misplaced one shows.
class Tracks {
 public:
  explicit Tracks(unsigned char seed) : pattern_(kTrackSize) {
    for (std::size_t i = 0; i < kTrackSize; ++i) {
      pattern_[i] = static_cast<unsigned char>(seed + i * 11 + i / 509);
    }
  }
  void fill(unsigned char* at, std::size_t k) const {
    std::memcpy(at, pattern_.data(), kTrackSize);
    at[0] = static_cast<unsigned char>(k);
  }

 private:
  Bytes pattern_;
};

// Runs the conversion with standard error out of the way when a message is expected.
int convertQuietly(const std::string& path, bool quiet) {
  static unsigned char trackBuffer[kTrackSize];
  const int saved = quiet ? ::dup(STDERR_FILENO) : -1;
  if (quiet) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  const int result =
      ConvertImage(path.c_str(), ImageTypeOf(path.c_str(), FrontEnd::kCommandLine), trackBuffer);
  if (quiet) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder;
  static const char* const kExtensions[] = {"dcp", "DCU", "dim", "d2f", "Dim", "dcu"};
  FuzzedDataProvider input(data, size);
  const std::string extension = input.PickValueInArray(kExtensions);
  const ImageType type = ImageTypeOf(("x." + extension).c_str(), FrontEnd::kCommandLine);
  const bool isDcp = type == ImageTypeOf("x.dcp", FrontEnd::kCommandLine) ||
                     type == ImageTypeOf("x.dcu", FrontEnd::kCommandLine);
  const bool isDim = type == ImageTypeOf("x.dim", FrontEnd::kCommandLine);
  const bool isD2f = type == ImageTypeOf("x.d2f", FrontEnd::kCommandLine);
  const std::size_t headerSize = isDcp ? kDcpHeader : (isDim ? kDimHeader : kD2fHeader);
  const auto ending =
      input.PickValueInArray({Ending::kWhole, Ending::kCut, Ending::kSpare, Ending::kEveryTrack});
  const auto earlier =
      input.PickValueInArray({Earlier::kNone, Earlier::kImage, Earlier::kSymlinkToSource,
                              Earlier::kHardLinkOfSource, Earlier::kFolder, Earlier::kDangling});
  const bool mediaAsMade = input.ConsumeBool();
  const bool signatureAsMade = input.ConsumeBool();
  const auto media = input.ConsumeIntegral<unsigned char>();
  const auto seed = input.ConsumeIntegral<unsigned char>();
  const auto amount = input.ConsumeIntegralInRange<std::size_t>(0, 2 * kTrackSize);

  // The header: its media type and signature as the kind wants them unless told
  // otherwise, a flag byte per track from the input's bits, the rest the input's bytes.
  Bytes header(headerSize, 0);
  const Bytes flagBits = input.ConsumeBytes<unsigned char>((kTrackCount + 7) / 8);
  const Bytes rest = input.ConsumeRemainingBytes<unsigned char>();
  for (std::size_t i = 0; i < rest.size() && i < headerSize; ++i) header[i] = rest[i];
  std::vector<int> stored;
  for (int t = 0; t < kTrackCount && 1 + static_cast<std::size_t>(t) < headerSize; ++t) {
    const std::size_t byte = static_cast<std::size_t>(t) / 8;
    const bool set = byte < flagBits.size() && ((flagBits[byte] >> (t % 8)) & 1) != 0;
    header[1 + t] = set ? static_cast<unsigned char>(1 + (rest.empty() ? 0 : rest[0] % 255)) : 0;
    if (set) stored.push_back(t);
  }
  header[0] = mediaAsMade ? (isDcp ? 1 : 0) : media;
  if (isDim && signatureAsMade) std::memcpy(header.data() + 171, "DIFC", 4);

  // The file: the header, its stored tracks, and its ending.
  static Bytes source;
  source.assign(header.begin(), header.end());
  std::size_t storedCount = stored.size();
  if (isDcp && ending == Ending::kEveryTrack) storedCount = kTrackCount;
  source.resize(headerSize + storedCount * kTrackSize);
  const Tracks tracks(seed);
  for (std::size_t k = 0; k < storedCount; ++k) {
    tracks.fill(source.data() + headerSize + k * kTrackSize, k);
  }
  if (ending == Ending::kCut) source.resize(source.size() - std::min(amount, source.size()));
  if (ending == Ending::kSpare) source.insert(source.end(), amount, seed);

  folder.empty();
  const std::string sourcePath = folder.path("image." + extension);
  const std::string outputPath = folder.path("image.xdf");
  writeFile(sourcePath, source);
  const Bytes earlierImage = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  std::error_code made;  // a file system without links cannot play those runs
  switch (earlier) {
    case Earlier::kNone:
      break;
    case Earlier::kImage:
      writeFile(outputPath, earlierImage);
      break;
    case Earlier::kSymlinkToSource:
      fs::create_symlink(sourcePath, outputPath, made);
      break;
    case Earlier::kHardLinkOfSource:
      fs::create_hard_link(sourcePath, outputPath, made);
      break;
    case Earlier::kFolder:
      fs::create_directory(outputPath, made);
      break;
    case Earlier::kDangling:
      fs::create_symlink(folder.path("nowhere"), outputPath, made);
      break;
  }
  if (made) return 0;
  const std::set<std::string> namesBefore = folder.names();

  // What the conversion must do, worked out from the file as made.
  const Text* reason = nullptr;
  bool copies = false;
  if (isD2f || source.size() < headerSize) {
    reason = &texts::kReadError;
  } else if (isDim && std::memcmp(source.data() + 171, "DIFC", 4) != 0) {
    reason = &texts::kNotDim;
  } else if (source[0] != (isDcp ? 1 : 0)) {
    reason = &texts::kUnsupported;
  } else {
    copies = true;
    if (isDcp && source.size() == kDcpHeader + kXdfSize) {
      stored.clear();
      for (int t = 0; t < kTrackCount; ++t) stored.push_back(t);
    }
  }
  const std::size_t available = copies ? (source.size() - headerSize) / kTrackSize : 0;
  const bool complete = copies && available >= stored.size();
  if (copies && !complete) reason = &texts::kReadError;
  const bool refusedName = complete && earlier == Earlier::kFolder;

  const int result = convertQuietly(sourcePath, refusedName);

  static Bytes found;
  require(readFile(sourcePath, found) == source, "the source was written");
  require(result == (complete && !refusedName ? 0 : 1), "wrong result");
  require(failureReason == (refusedName ? nullptr : reason), "wrong reason");
  std::set<std::string> namesAfter = namesBefore;
  if (copies && !refusedName) namesAfter.insert("image.xdf");
  require(folder.names() == namesAfter, "files were left behind or lost");
  static Bytes xdf;
  if (complete && !refusedName) {
    xdf.assign(kXdfSize, 0);
    for (std::size_t k = 0; k < stored.size(); ++k) {
      tracks.fill(xdf.data() + static_cast<std::size_t>(stored[k]) * kTrackSize, k);
    }
    require(!fs::is_symlink(outputPath) && readFile(outputPath, found) == xdf, "wrong image");
  } else if (copies && earlier == Earlier::kNone) {
    // The tracks before the one that could not be read.
    xdf.assign(static_cast<std::size_t>(stored[available]) * kTrackSize, 0);
    for (std::size_t k = 0; k < available; ++k) {
      tracks.fill(xdf.data() + static_cast<std::size_t>(stored[k]) * kTrackSize, k);
    }
    require(readFile(outputPath, found) == xdf, "wrong tracks before the failure");
  } else if (earlier == Earlier::kImage) {
    require(readFile(outputPath, found) == earlierImage, "an earlier image was replaced");
  } else if (earlier == Earlier::kSymlinkToSource || earlier == Earlier::kDangling) {
    require(fs::is_symlink(outputPath), "a link was replaced");
  }
  return 0;
}
