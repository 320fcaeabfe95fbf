// Fuzzes the image conversion with sources built from the input, so that every check of
// every kind is passed or failed at will: the input picks the kind, the media type, the
// signature, the track flags, the geometry of an FDI, the sectors of a D88 track (their
// order, sizes and numbers), the revision and entries of an NFD (their order, gaps, retry
// copies, special-read entries, one flaw, or bytes of its header at random), how the file
// ends (whole, cut inside a track, with bytes to spare, or of the size that stores every
// track) and what already has the output's name (nothing, an earlier image, a
// write-protected one, a link to the source, a folder, a FIFO...) and whether the source is
// itself a link to the output. Each run is then checked
// against what the conversion must do: its result and reason, the image it leaves, a
// source that is never written, and no file left behind that was not there before. The
// files lie in memory (memory_port.h): a run makes no system call.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "flatimg.h"
#include "memory_port.h"
#include "nfd_image.h"

namespace {

using Bytes = std::vector<unsigned char>;
using memory_port::append;
using memory_port::Entry;

constexpr std::size_t kDcpHeader = 162;
constexpr std::size_t kDimHeader = 256;
constexpr std::size_t kD2fHeader = 128;
constexpr std::size_t kFdiFields = 32;
constexpr std::size_t kD88Header = 0x2B0;
constexpr std::size_t kD88SectorHeader = 16;
constexpr std::size_t kSector = 1024;
constexpr std::size_t kXdfSize = kTrackSize * kTrackCount;

// The code that builds a source from the input, and works out what its conversion must do,
// gives the fuzzer nothing to learn from: the conversion's own branches guide it. Without
// their coverage checks, these loops over every byte of a disk cost a third as much.
#define FUZZ_UNCOVERED __attribute__((no_sanitize("coverage"), noinline))

enum class Earlier {
  kNone,
  kImage,
  kWriteProtected,
  kSymlinkToSource,
  kHardLinkOfSource,
  kFolder,
  kFifo,
  kDangling,
  kSourceLinksToIt  // the source's name is a link to the output, which holds the source
};

std::set<std::string> names() {
  std::set<std::string> found;
  for (const auto& [name, entry] : memory_port::folder()) found.insert(name);
  return found;
}

// The bytes of the file a name holds itself (not through a link); nullptr for none.
const Bytes* bytesAt(const std::string& name) {
  const auto found = memory_port::folder().find(name);
  if (found == memory_port::folder().end() || found->second.kind != Entry::Kind::kFile) {
    return nullptr;
  }
  return found->second.bytes.get();
}

bool isLink(const std::string& name) {
  const auto found = memory_port::folder().find(name);
  return found != memory_port::folder().end() && found->second.kind == Entry::Kind::kLink;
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
  FUZZ_UNCOVERED explicit Tracks(unsigned char seed) : pattern_(kTrackSize) {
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

// A source as made, and what its conversion must do.
struct Made {
  Bytes source;
  const Text* reason = nullptr;  // nullptr for a complete image
  bool copies = false;           // the head is taken: an image is begun
  Bytes xdf;                     // with copies: the image of the whole source
  std::size_t tracksBefore = 0;  // with copies that fail: the tracks before the failure
  bool anyOutcome = false;       // a header changed at random: only what holds for every run
};

// The one Made of the process, emptied for the next source. Its buffers keep their memory
// from run to run: fresh pages for every megabyte cost more than the conversion itself.
Made& freshMade() {
  static Made made;
  made.source.clear();
  made.reason = nullptr;
  made.copies = false;
  made.xdf.clear();
  made.tracksBefore = 0;
  made.anyOutcome = false;
  return made;
}

enum class Ending { kWhole, kCut, kSpare, kEveryTrack };

void endAs(Bytes& source, Ending ending, std::size_t amount, unsigned char seed) {
  if (ending == Ending::kCut) source.resize(source.size() - std::min(amount, source.size()));
  if (ending == Ending::kSpare) source.insert(source.end(), amount, seed);
}

// The disk that the containers hold: track t is the t-th block of the seed's pattern.
FUZZ_UNCOVERED const Bytes& rawDisk(const Tracks& tracks) {
  static Bytes disk(kXdfSize);
  for (std::size_t t = 0; t < static_cast<std::size_t>(kTrackCount); ++t) {
    tracks.fill(disk.data() + t * kTrackSize, t);
  }
  return disk;
}

void putLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t littleEndianAt(const Bytes& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// DCP/DCU, DIM and D2F: a header of flags, then the stored tracks back to back.
FUZZ_UNCOVERED Made& makeFlagged(FuzzedDataProvider& input, bool isDcp, bool isDim, Ending ending,
                                 std::size_t amount, const Tracks& tracks, unsigned char seed) {
  const std::size_t headerSize = isDcp ? kDcpHeader : (isDim ? kDimHeader : kD2fHeader);
  const bool mediaAsMade = input.ConsumeBool();
  const bool signatureAsMade = input.ConsumeBool();
  const auto media = input.ConsumeIntegral<unsigned char>();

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
  Made& made = freshMade();
  Bytes& source = made.source;
  append(source, header.data(), header.size());
  std::size_t storedCount = stored.size();
  if (isDcp && ending == Ending::kEveryTrack) storedCount = kTrackCount;
  source.resize(headerSize + storedCount * kTrackSize);
  for (std::size_t k = 0; k < storedCount; ++k) {
    tracks.fill(source.data() + headerSize + k * kTrackSize, k);
  }
  endAs(source, ending, amount, seed);

  // What the conversion must do, worked out from the file as made.
  if (!isDcp && !isDim) {
    made.reason = &texts::kReadError;
    return made;
  }
  if (source.size() < headerSize) {
    made.reason = &texts::kReadError;
  } else if (isDim && std::memcmp(source.data() + 171, "DIFC", 4) != 0) {
    made.reason = &texts::kNotDim;
  } else if (source[0] != (isDcp ? 1 : 0)) {
    made.reason = &texts::kUnsupported;
  }
  if (made.reason != nullptr) return made;
  made.copies = true;
  if (isDcp && source.size() == kDcpHeader + kXdfSize) {
    stored.clear();
    for (int t = 0; t < kTrackCount; ++t) stored.push_back(t);
  }
  made.xdf.assign(kXdfSize, 0);
  for (std::size_t k = 0; k < stored.size(); ++k) {
    tracks.fill(made.xdf.data() + static_cast<std::size_t>(stored[k]) * kTrackSize, k);
  }
  const std::size_t available = (source.size() - headerSize) / kTrackSize;
  if (available < stored.size()) {
    made.reason = &texts::kReadError;
    made.tracksBefore = static_cast<std::size_t>(stored[available]);
  }
  return made;
}

// HDM: the raw disk, taken only at its own size.
FUZZ_UNCOVERED Made& makeHdm(Ending ending, std::size_t amount, const Tracks& tracks,
                             unsigned char seed) {
  Made& made = freshMade();
  append(made.source, rawDisk(tracks).data(), kXdfSize);
  endAs(made.source, ending, amount, seed);
  if (made.source.size() != kXdfSize) {
    made.reason = &texts::kUnsupported;
    return made;
  }
  made.copies = true;
  append(made.xdf, made.source.data(), made.source.size());
  return made;
}

// FDI: eight fields, each as a 2HD disk has it or the input's, a header size of 32 or
// 4,096 or the input's, then the raw disk.
FUZZ_UNCOVERED Made& makeFdi(FuzzedDataProvider& input, Ending ending, std::size_t amount,
                             const Tracks& tracks, unsigned char seed) {
  const std::uint32_t sizes[] = {32, 4096, input.ConsumeIntegralInRange<std::uint32_t>(0, 8192)};
  const std::uint32_t headerSize = sizes[input.ConsumeIntegralInRange<int>(0, 2)];
  std::uint32_t fields[8] = {0, 0x90, headerSize, kXdfSize, 1024, 8, 2, 77};
  for (std::uint32_t& field : fields) {
    if (!input.ConsumeBool()) field = input.ConsumeIntegralInRange<std::uint32_t>(0, 1100);
  }
  const Bytes rest = input.ConsumeRemainingBytes<unsigned char>();
  Made& made = freshMade();
  Bytes& source = made.source;
  source.assign(std::max<std::size_t>(headerSize, kFdiFields), 0);
  for (std::size_t i = kFdiFields; i < source.size() && i - kFdiFields < rest.size(); ++i) {
    source[i] = rest[i - kFdiFields];
  }
  for (std::size_t i = 0; i < 8; ++i) putLittleEndian(source, 4 * i, fields[i], 4);
  source.resize(fields[2] >= kFdiFields ? fields[2] : source.size());
  const Bytes& disk = rawDisk(tracks);
  append(source, disk.data(), disk.size());
  endAs(source, ending, amount, seed);

  if (source.size() < kFdiFields) {
    made.reason = &texts::kReadError;
    return made;
  }
  const std::uint32_t dataAt = littleEndianAt(source, 8, 4);
  if (littleEndianAt(source, 16, 4) != 1024 || littleEndianAt(source, 20, 4) != 8 ||
      littleEndianAt(source, 24, 4) != 2 || littleEndianAt(source, 28, 4) != 77 ||
      dataAt < kFdiFields) {
    made.reason = &texts::kUnsupported;
    return made;
  }
  if (dataAt >= source.size()) {
    made.reason = &texts::kReadError;  // a header that leaves no data
    return made;
  }
  made.copies = true;
  made.xdf = disk;
  const std::size_t available = source.size() > dataAt ? (source.size() - dataAt) / kTrackSize : 0;
  if (available < static_cast<std::size_t>(kTrackCount)) {
    made.reason = &texts::kReadError;
    made.tracksBefore = available;
  }
  return made;
}

enum class D88Flaw {
  kNone,
  kMissing,
  kDoubled,
  kSizeCode,
  kDataSize,
  kCount,
  kNumber,
  kCylinder,
  kHead,
  kPastDisk
};

// D88: the raw disk's tracks, each one's sectors in an order of the input's, tracks left
// unformatted as the input's bits say, stored first to last or last to first, and one flaw
// in one track's sectors (or a formatted track past the disk's 154).
FUZZ_UNCOVERED Made& makeD88(FuzzedDataProvider& input, Ending ending, std::size_t amount,
                             const Tracks& tracks, unsigned char seed) {
  const bool mediaAsMade = input.ConsumeBool();
  const auto media = input.ConsumeIntegral<unsigned char>();
  const bool lastFirst = input.ConsumeBool();
  const auto rotation = input.ConsumeIntegralInRange<std::size_t>(0, 7);
  const std::size_t stride = 2 * input.ConsumeIntegralInRange<std::size_t>(0, 3) + 1;
  const bool flawless = input.ConsumeBool();
  const auto flaw =
      flawless ? D88Flaw::kNone
               : input.PickValueInArray({D88Flaw::kMissing, D88Flaw::kDoubled, D88Flaw::kSizeCode,
                                         D88Flaw::kDataSize, D88Flaw::kCount, D88Flaw::kNumber,
                                         D88Flaw::kCylinder, D88Flaw::kHead, D88Flaw::kPastDisk});
  const auto flawed = input.ConsumeIntegralInRange<std::size_t>(0, kTrackCount - 1);
  const Bytes unformattedBits = input.ConsumeRemainingBytes<unsigned char>();

  const Bytes& disk = rawDisk(tracks);
  constexpr std::size_t kTable = 164;
  static std::vector<std::vector<std::pair<unsigned, std::size_t>>> sectors(kTable);  // R, at
  for (auto& track : sectors) track.clear();
  Made& made = freshMade();
  made.xdf.assign(kXdfSize, 0);
  for (std::size_t t = 0; t < static_cast<std::size_t>(kTrackCount); ++t) {
    const std::size_t byte = t / 8;
    if (byte < unformattedBits.size() && ((unformattedBits[byte] >> (t % 8)) & 1) != 0 &&
        t != flawed) {
      continue;
    }
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t r = (rotation + i * stride) % 8 + 1;
      sectors[t].emplace_back(static_cast<unsigned>(r), t * kTrackSize + (r - 1) * kSector);
    }
    std::memcpy(made.xdf.data() + t * kTrackSize, disk.data() + t * kTrackSize, kTrackSize);
  }
  if (flaw == D88Flaw::kPastDisk) sectors[kTrackCount] = sectors[flawed];

  Bytes& source = made.source;
  source.assign(kD88Header, 0);
  source[0x1B] = mediaAsMade ? 0x20 : media;
  std::vector<std::size_t> order;
  for (std::size_t t = 0; t < kTable; ++t) order.push_back(lastFirst ? kTable - 1 - t : t);
  for (const std::size_t t : order) {
    if (sectors[t].empty()) continue;
    putLittleEndian(source, 0x20 + 4 * t, static_cast<std::uint32_t>(source.size()), 4);
    for (std::size_t i = 0; i < sectors[t].size(); ++i) {
      const bool isFlawed = t == flawed && i == sectors[t].size() / 2;
      if (isFlawed && flaw == D88Flaw::kMissing) continue;
      unsigned r = sectors[t][i].first;
      if (isFlawed && flaw == D88Flaw::kDoubled) r = sectors[t][0].first;
      if (isFlawed && flaw == D88Flaw::kNumber) r = seed % 2 == 0 ? 0 : 9 + seed % 200;
      const std::size_t dataSize = isFlawed && flaw == D88Flaw::kDataSize ? 512 : kSector;
      static Bytes head(kD88SectorHeader);
      std::fill(head.begin(), head.end(), 0);
      head[0] =
          static_cast<unsigned char>(t / 2 + (isFlawed && flaw == D88Flaw::kCylinder ? 1 : 0));
      head[1] = static_cast<unsigned char>(t % 2 ^ (isFlawed && flaw == D88Flaw::kHead ? 1 : 0));
      head[2] = static_cast<unsigned char>(r);
      head[3] = isFlawed && flaw == D88Flaw::kSizeCode ? 2 : 3;
      const std::size_t count = (t == flawed && flaw == D88Flaw::kMissing)
                                    ? 7
                                    : (isFlawed && flaw == D88Flaw::kCount ? 9 : 8);
      putLittleEndian(head, 4, static_cast<std::uint32_t>(count), 2);
      putLittleEndian(head, 14, static_cast<std::uint32_t>(dataSize), 2);
      append(source, head.data(), head.size());
      append(source, disk.data() + sectors[t][i].second, dataSize);
    }
  }
  putLittleEndian(source, 0x1C, static_cast<std::uint32_t>(source.size()), 4);
  endAs(source, ending, amount, seed);

  // What the conversion must do, read back from the file as made: the header, then every
  // track's sector headers, which must all be there, then the tracks' data in order.
  if (source.size() < kD88Header) {
    made.reason = &texts::kReadError;
    return made;
  }
  made.reason = &texts::kUnsupported;
  if (source[0x1B] != 0x20) return made;
  for (std::size_t t = kTrackCount; t < kTable; ++t) {
    if (littleEndianAt(source, 0x20 + 4 * t, 4) != 0) return made;
  }
  for (std::size_t t = 0; t < static_cast<std::size_t>(kTrackCount); ++t) {
    const std::size_t at = littleEndianAt(source, 0x20 + 4 * t, 4);
    unsigned seen = 0;
    for (std::size_t i = 0; at != 0 && i < 8; ++i) {
      const std::size_t headAt = at + i * (kD88SectorHeader + kSector);
      if (headAt + kD88SectorHeader > source.size()) {
        made.reason = &texts::kReadError;
        return made;
      }
      const unsigned r = source[headAt + 2];
      if (source[headAt] != t / 2 || source[headAt + 1] != t % 2 || source[headAt + 3] != 3 ||
          littleEndianAt(source, headAt + 4, 2) != 8 ||
          littleEndianAt(source, headAt + 14, 2) != kSector || r < 1 || r > 8 ||
          (seen & (1u << r)) != 0) {
        return made;
      }
      seen |= 1u << r;
    }
  }
  made.reason = nullptr;
  made.copies = true;
  for (std::size_t t = 0; t < static_cast<std::size_t>(kTrackCount); ++t) {
    const std::size_t at = littleEndianAt(source, 0x20 + 4 * t, 4);
    if (at != 0 && at + 8 * (kD88SectorHeader + kSector) > source.size()) {
      made.reason = &texts::kReadError;
      made.tracksBefore = t;
      break;
    }
  }
  return made;
}

enum class NfdFlaw {
  kNone,
  kSignature,
  kHeaderSize,
  kOffset,
  kPastHeader,
  kSizeCode,
  kNumber,
  kDoubled,
  kCylinder,
  kHead,
  kPastDisk,
  kPoke
};

// The departures of an NFD from the plain layout of the raw disk: those that the xdf
// shows as zeros, those it must not show, and one flaw.
struct NfdPlan {
  bool r1;
  bool emptyBlocks;
  std::vector<int> order;
  NfdFlaw flaw;
  std::size_t flawed;        // a formatted track: the one the flaw is in
  std::size_t missingTrack;  // kTrackCount for none
  int missingR;
  std::size_t retryTrack, retrySector, retries;
  std::size_t specialTrack, specialCount, specialSize, specialRetries;
  Bytes pokes;  // offset, offset, value: three bytes each
  // A set bit leaves its track out, and so do the tracks past the bits, the flawed one
  // aside: most inputs make a small file, whose making and reading cost a fraction of a
  // whole disk's, and the fuzzer still reaches one by twenty bytes.
  Bytes unformattedBits;
};

FUZZ_UNCOVERED NfdPlan planNfd(FuzzedDataProvider& input) {
  NfdPlan plan{};
  plan.r1 = input.ConsumeBool();
  plan.emptyBlocks = input.ConsumeBool();
  const auto rotation = input.ConsumeIntegralInRange<int>(0, 7);
  const int stride = 2 * input.ConsumeIntegralInRange<int>(0, 3) + 1;
  for (int i = 0; i < 8; ++i) plan.order.push_back((rotation + i * stride) % 8 + 1);
  plan.flaw =
      input.ConsumeBool()
          ? NfdFlaw::kNone
          : input.PickValueInArray({NfdFlaw::kSignature, NfdFlaw::kHeaderSize, NfdFlaw::kOffset,
                                    NfdFlaw::kPastHeader, NfdFlaw::kSizeCode, NfdFlaw::kNumber,
                                    NfdFlaw::kDoubled, NfdFlaw::kCylinder, NfdFlaw::kHead,
                                    NfdFlaw::kPastDisk, NfdFlaw::kPoke});
  plan.flawed = input.ConsumeIntegralInRange<std::size_t>(0, kTrackCount - 1);
  plan.missingTrack = input.ConsumeIntegralInRange<std::size_t>(0, kTrackCount);
  plan.missingR = input.ConsumeIntegralInRange<int>(1, 8);
  plan.retryTrack = input.ConsumeIntegralInRange<std::size_t>(0, kTrackCount - 1);
  plan.retrySector = input.ConsumeIntegralInRange<std::size_t>(0, 7);
  plan.retries = input.ConsumeIntegralInRange<std::size_t>(0, 3);
  plan.specialTrack = input.ConsumeIntegralInRange<std::size_t>(0, 163);
  plan.specialCount = input.ConsumeIntegralInRange<std::size_t>(0, 2);
  plan.specialSize = input.ConsumeIntegralInRange<std::size_t>(0, 5000);
  plan.specialRetries = input.ConsumeIntegralInRange<std::size_t>(0, 2);
  plan.pokes = input.ConsumeBytes<unsigned char>(3 * input.ConsumeIntegralInRange<int>(1, 4));
  plan.unformattedBits = input.ConsumeRemainingBytes<unsigned char>();
  return plan;
}

// The tracks of the raw disk, kept with their memory from run to run as the sources are.
// A run takes out what its plan leaves out and gives it back once its file is made
// (restoreTracks), and frees what it added: one that ends holding more memory than it began
// with makes libFuzzer look for a leak, which costs more than the run.
struct KeptTracks {
  std::vector<NfdTrack> tracks;
  std::vector<std::vector<NfdSector>> unformatted = std::vector<std::vector<NfdSector>>(164);
  NfdSector missing;
  std::ptrdiff_t missingAt = -1;
};

KeptTracks& keptTracks() {
  static KeptTracks kept;
  return kept;
}

// The tracks as planned, and into xdf the disk they hold. The zeros go in by memset: fill_n
// went a byte at a time under the sanitizer, and took a fifth of the target's time.
FUZZ_UNCOVERED std::vector<NfdTrack>& nfdTracks(const NfdPlan& plan, const Bytes& disk,
                                                Bytes& xdf) {
  KeptTracks& kept = keptTracks();
  std::vector<NfdTrack>& nfd = kept.tracks;
  nfdTracksOf(disk, plan.order, nfd);
  append(xdf, disk.data(), disk.size());
  for (std::size_t t = 0; t < static_cast<std::size_t>(kTrackCount); ++t) {
    const std::size_t byte = t / 8;
    const bool unformatted =
        byte >= plan.unformattedBits.size() || ((plan.unformattedBits[byte] >> (t % 8)) & 1) != 0;
    if (unformatted && t != plan.flawed) {
      nfd[t].sectors.swap(kept.unformatted[t]);
      std::memset(xdf.data() + t * kTrackSize, 0, kTrackSize);
    }
  }
  if (plan.missingTrack != plan.flawed && plan.missingTrack < nfd.size()) {
    std::vector<NfdSector>& sectors = nfd[plan.missingTrack].sectors;
    for (auto it = sectors.begin(); it != sectors.end(); ++it) {
      if (it->r != plan.missingR) continue;
      kept.missing = std::move(*it);
      kept.missingAt = it - sectors.begin();
      sectors.erase(it);
      std::memset(xdf.data() + plan.missingTrack * kTrackSize + (plan.missingR - 1) * kSector, 0,
                  kSector);
      break;
    }
  }
  std::vector<NfdSector>& retried = nfd[plan.retryTrack].sectors;
  if (plan.retrySector < retried.size()) {
    for (std::size_t k = 0; k < plan.retries; ++k) {
      retried[plan.retrySector].copies.emplace_back(kSector, static_cast<unsigned char>(0xE0 + k));
    }
  }
  nfd.resize(164);
  for (std::size_t k = 0; k < plan.specialCount; ++k) {
    NfdSpecial special{0x02, {}};
    for (std::size_t copy = 0; copy <= plan.specialRetries; ++copy) {
      special.copies.emplace_back(plan.specialSize, static_cast<unsigned char>(0xD0 + copy));
    }
    nfd[plan.specialTrack].specials.push_back(special);
  }
  return nfd;
}

// Gives the kept tracks back what nfdTracks took out, and frees what it and the flaw added.
FUZZ_UNCOVERED void restoreTracks(const NfdPlan& plan) {
  KeptTracks& kept = keptTracks();
  std::vector<NfdTrack>& nfd = kept.tracks;
  nfd.resize(kTrackCount);
  for (std::size_t t = 0; t < nfd.size(); ++t) {
    if (!kept.unformatted[t].empty()) nfd[t].sectors.swap(kept.unformatted[t]);
    nfd[t].specials.clear();
  }
  if (kept.missingAt >= 0) {
    std::vector<NfdSector>& sectors = nfd[plan.missingTrack].sectors;
    sectors.insert(sectors.begin() + kept.missingAt, std::move(kept.missing));
    kept.missingAt = -1;
  }
  std::vector<NfdSector>& retried = nfd[plan.retryTrack].sectors;
  if (plan.retrySector < retried.size()) retried[plan.retrySector].copies.resize(1);
}

// Puts the plan's flaw into the tracks, or into the file once written (flawFile).
FUZZ_UNCOVERED void flawTracks(const NfdPlan& plan, std::vector<NfdTrack>& nfd,
                               unsigned char seed) {
  std::vector<NfdSector>& sectors = nfd[plan.flawed].sectors;
  switch (plan.flaw) {
    case NfdFlaw::kSizeCode:
      sectors[0].n = 2;
      sectors[0].copies = {Bytes(512, seed)};
      break;
    case NfdFlaw::kNumber:
      sectors[0].r = static_cast<unsigned char>(seed % 2 == 0 ? 0 : 9 + seed % 200);
      break;
    case NfdFlaw::kDoubled:
      sectors[1].r = sectors[0].r;
      break;
    case NfdFlaw::kCylinder:
      sectors[0].c = static_cast<unsigned char>(sectors[0].c + 1 + seed % 100);
      break;
    case NfdFlaw::kHead:
      sectors[0].h = static_cast<unsigned char>(sectors[0].h + 1 + seed % 3);
      break;
    case NfdFlaw::kPastDisk:
      nfd[static_cast<std::size_t>(kTrackCount) + seed % (plan.r1 ? 10 : 9)].sectors = sectors;
      break;
    default:
      break;
  }
}

FUZZ_UNCOVERED void flawFile(const NfdPlan& plan, Bytes& source) {
  const std::uint32_t headerSize = littleEndianAt(source, kNfdHeaderSizeAt, 4);
  switch (plan.flaw) {
    case NfdFlaw::kSignature:
      source[13] = '3';
      break;
    case NfdFlaw::kHeaderSize:
      putLittleEndian(source, kNfdHeaderSizeAt, plan.r1 ? 0x3BF : 0x10A0F, 4);
      break;
    case NfdFlaw::kOffset: {
      // The offset of the track before, or one within the table.
      std::uint32_t before = 0x3B0;
      for (std::size_t t = 0; t < plan.flawed; ++t) {
        const std::uint32_t offset = littleEndianAt(source, nfdR1TrackOffsetAt(int(t)), 4);
        if (offset != 0) before = offset;
      }
      putLittleEndian(source, nfdR1TrackOffsetAt(int(plan.flawed)), before, 4);
      break;
    }
    case NfdFlaw::kPastHeader:
      putLittleEndian(source, littleEndianAt(source, nfdR1TrackOffsetAt(int(plan.flawed)), 4) + 2,
                      0xFFFF, 2);
      break;
    case NfdFlaw::kPoke:
      for (std::size_t i = 0; i + 2 < plan.pokes.size(); i += 3) {
        source[(plan.pokes[i] << 8 | plan.pokes[i + 1]) * std::size_t{headerSize} >> 16] =
            plan.pokes[i + 2];
      }
      break;
    default:
      break;
  }
}

// NFD r0 or r1 of the raw disk, made by the project's generator as planned, then ended.
FUZZ_UNCOVERED Made& makeNfd(FuzzedDataProvider& input, Ending ending, std::size_t amount,
                             const Tracks& tracks, unsigned char seed) {
  NfdPlan plan = planNfd(input);
  if (!plan.r1 && (plan.flaw == NfdFlaw::kOffset || plan.flaw == NfdFlaw::kPastHeader)) {
    plan.flaw = NfdFlaw::kDoubled;  // r0 has no track offsets
  }
  Made& made = freshMade();
  std::vector<NfdTrack>& nfd = nfdTracks(plan, rawDisk(tracks), made.xdf);
  flawTracks(plan, nfd, seed);
  Bytes& source = made.source;
  if (plan.r1) {
    nfdR1Image(nfd, {.emptyBlocks = plan.emptyBlocks}, source);
  } else {
    nfdR0Image(nfd, source);
  }
  restoreTracks(plan);
  const std::uint32_t headerSize = littleEndianAt(source, kNfdHeaderSizeAt, 4);
  const std::size_t dataEnd = source.size();
  flawFile(plan, source);
  endAs(source, ending, amount, seed);

  made.anyOutcome = plan.flaw == NfdFlaw::kPoke;
  const std::size_t size = source.size();
  const bool flawedHeader = plan.flaw == NfdFlaw::kHeaderSize;
  if (size < 15 || plan.flaw == NfdFlaw::kSignature) {
    made.reason = &texts::kUnsupported;
  } else if (size < 0x120) {
    made.reason = &texts::kReadError;
  } else if (flawedHeader) {
    made.reason = &texts::kUnsupported;
  } else if (size < headerSize) {
    made.reason = &texts::kReadError;
  } else if (plan.flaw != NfdFlaw::kNone) {
    made.reason = &texts::kUnsupported;
  } else if (size < dataEnd) {
    made.reason = &texts::kReadError;
  }
  made.copies = made.reason == nullptr;
  return made;
}

// The folder before the conversion: the source, and what has the output's name.
void lay(const std::string& sourceName, Bytes& source, Earlier earlier) {
  static const Bytes kEarlierImage = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  auto& folder = memory_port::folder();
  folder.clear();
  Entry link;
  link.kind = Entry::Kind::kLink;
  if (earlier == Earlier::kSourceLinksToIt) {
    folder["image.xdf"] = memory_port::takeFile(source);
    link.target = "image.xdf";
    folder[sourceName] = link;
    return;
  }
  folder[sourceName] = memory_port::takeFile(source);
  switch (earlier) {
    case Earlier::kImage:
    case Earlier::kWriteProtected:
      folder["image.xdf"] = memory_port::file(kEarlierImage, earlier == Earlier::kWriteProtected);
      break;
    case Earlier::kSymlinkToSource:
      link.target = sourceName;
      folder["image.xdf"] = link;
      break;
    case Earlier::kHardLinkOfSource:
      folder["image.xdf"] = folder[sourceName];
      break;
    case Earlier::kFolder:
    case Earlier::kFifo:
      folder["image.xdf"].kind =
          earlier == Earlier::kFolder ? Entry::Kind::kFolder : Entry::Kind::kFifo;
      break;
    case Earlier::kDangling:
      link.target = "nowhere";
      folder["image.xdf"] = link;
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {"dcp", "DCU", "dim", "d2f", "Dim", "dcu",
                                            "hdm", "HDM", "fdi", "Fdi", "d88", "D88",
                                            "d88", "fdi", "nfd", "NFD", "nfd", "Nfd"};
  FuzzedDataProvider input(data, size);
  const std::string extension = input.PickValueInArray(kExtensions);
  const auto is = [&](const char* name) {
    return ImageTypeOf(("x." + extension).c_str(), FrontEnd::kCommandLine) ==
           ImageTypeOf(name, FrontEnd::kCommandLine);
  };
  const auto ending =
      input.PickValueInArray({Ending::kWhole, Ending::kCut, Ending::kSpare, Ending::kEveryTrack});
  const auto earlier = input.PickValueInArray(
      {Earlier::kNone, Earlier::kImage, Earlier::kWriteProtected, Earlier::kSymlinkToSource,
       Earlier::kHardLinkOfSource, Earlier::kFolder, Earlier::kFifo, Earlier::kDangling,
       Earlier::kSourceLinksToIt});
  const auto seed = input.ConsumeIntegral<unsigned char>();
  const auto amount = input.ConsumeIntegralInRange<std::size_t>(0, 2 * kTrackSize);
  const Tracks tracks(seed);

  Made* made = nullptr;
  if (is("x.hdm")) {
    made = &makeHdm(ending, amount, tracks, seed);
  } else if (is("x.fdi")) {
    made = &makeFdi(input, ending, amount, tracks, seed);
  } else if (is("x.d88")) {
    made = &makeD88(input, ending, amount, tracks, seed);
  } else if (is("x.nfd")) {
    made = &makeNfd(input, ending, amount, tracks, seed);
  } else {
    made =
        &makeFlagged(input, is("x.dcp") || is("x.dcu"), is("x.dim"), ending, amount, tracks, seed);
  }
  Made& expected = *made;
  Bytes& source = expected.source;
  const std::size_t sourceSize = source.size();
  const std::string sourceName = "image." + extension;
  const std::string sourceFile = earlier == Earlier::kSourceLinksToIt ? "image.xdf" : sourceName;
  lay(sourceName, source, earlier);
  const Bytes* const sourceBytes = bytesAt(sourceFile);  // which the port never writes
  const std::set<std::string> namesBefore = names();
  const Bytes* const earlierBytes = bytesAt("image.xdf");
  const Bytes earlierImage = earlierBytes != nullptr && earlier != Earlier::kSourceLinksToIt &&
                                     earlier != Earlier::kHardLinkOfSource
                                 ? *earlierBytes
                                 : Bytes();

  static unsigned char trackBuffer[kTrackSize];
  const int result = ConvertImage(
      sourceName.c_str(), ImageTypeOf(sourceName.c_str(), FrontEnd::kCommandLine), trackBuffer);

  // A header changed at random is taken whole or refused, for one of the reasons a header
  // can have, before anything is written; all else is checked as for any source.
  if (expected.anyOutcome) {
    require(failureReason == nullptr || failureReason == &texts::kUnsupported ||
                failureReason == &texts::kReadError,
            "wrong reason");
    expected.reason = failureReason;
    expected.copies = failureReason == nullptr;
  }
  // Refused by the name once the head is taken: what has it is no file to replace, or
  // replacing it would take the source along.
  const bool complete = expected.copies && expected.reason == nullptr;
  const bool refusedName = (complete && (earlier == Earlier::kFolder || earlier == Earlier::kFifo ||
                                         earlier == Earlier::kWriteProtected)) ||
                           (expected.copies && earlier == Earlier::kSourceLinksToIt);

  require(bytesAt(sourceFile) == sourceBytes && sourceBytes->size() == sourceSize,
          "the source was replaced");
  require(result == (complete && !refusedName ? 0 : 1), "wrong result");
  require(failureReason == (refusedName ? nullptr : expected.reason), "wrong reason");
  require(memory_port::takeShownFailures() == (refusedName ? 1 : 0), "wrong message");
  std::set<std::string> namesAfter = namesBefore;
  const bool named = expected.copies && !refusedName && (complete || earlier == Earlier::kNone);
  if (named) namesAfter.insert("image.xdf");
  require(names() == namesAfter, "files were left behind or lost");
  const Bytes* const xdf = bytesAt("image.xdf");
  if (complete && !refusedName) {
    // What a changed header holds is not worked out: its image has the size of every xdf.
    require(
        xdf != nullptr && (expected.anyOutcome ? xdf->size() == kXdfSize : *xdf == expected.xdf),
        "wrong image");
  } else if (named) {
    // The tracks before the one that could not be read.
    expected.xdf.resize(expected.tracksBefore * kTrackSize);
    require(xdf != nullptr && *xdf == expected.xdf, "wrong tracks before the failure");
  } else if (earlier == Earlier::kImage || earlier == Earlier::kWriteProtected) {
    require(xdf != nullptr && *xdf == earlierImage, "an earlier image was replaced");
  } else if (earlier == Earlier::kSymlinkToSource || earlier == Earlier::kDangling ||
             earlier == Earlier::kSourceLinksToIt) {
    require(isLink(earlier == Earlier::kSourceLinksToIt ? sourceName : "image.xdf"),
            "a link was replaced");
  }
  return 0;
}
