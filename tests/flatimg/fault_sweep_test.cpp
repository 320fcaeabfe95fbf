// The command line with each of its calls made to fail in turn: for a conversion of every
// container, every call the run makes (reads, writes, the sync, the close, the rename, the
// allocations, the console's) fails once at each of its turns, with and without an earlier
// xdf, and memory runs out for good from each allocation on. Whatever fails, the run ends
// by itself with status 1 and a line that says so (unless the line itself was what failed),
// the source and an earlier xdf keep every byte, no new file is left behind, and an xdf that
// it leaves is the whole image or, with no earlier one, the tracks before the failure. A
// signal at any write leaves no new file; SIGKILL at most one.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "fault_run.h"
#include "image_files.h"
#include "nfd_image.h"
#include "temp_folder.h"

namespace {

struct Container {
  const char* label;  // the test's
  const char* name;
  Bytes source;
  Bytes xdf;  // empty for a kind that is never converted
};

// gtest names a container by its file in the tests' output.
void PrintTo(const Container& container, std::ostream* out) {
  *out << container.label;
}

// Small runs: stored tracks side by side go over in one read, and the D88 and the NFDs
// keep their sector reads few with only three formatted tracks (the r1 with a retry copy
// and a special-read entry too).
std::vector<Container> containers() {
  std::vector<int> flagged;
  for (int t = 0; t < kTracks; ++t) {
    if (t != 3 && t != 77) flagged.push_back(t);
  }
  const Bytes disk = rawDisk();
  std::vector<D88Track> tracks = d88TracksOf(disk);
  std::vector<NfdTrack> nfd = nfdTracksOf(disk, {8, 7, 6, 5, 4, 3, 2, 1});
  Bytes threeTracks(kXdfSize, 0);
  for (int t = 0; t < kTracks; ++t) {
    if (t == 0 || t == 76 || t == 153) {
      const auto at = static_cast<std::ptrdiff_t>(t * kTrackBytes);
      std::copy_n(disk.begin() + at, kTrackBytes, threeTracks.begin() + at);
    } else {
      tracks[static_cast<std::size_t>(t)].clear();
      nfd[static_cast<std::size_t>(t)].sectors.clear();
    }
  }
  // Past the 2 MiB that the readers hold in memory: read piece by piece from the file.
  Bytes largeD88 = d88Image(tracks);
  largeD88.resize(largeD88.size() + (std::size_t{2} << 20), 0xD2);
  const Bytes r0 = nfdR0Image(nfd);
  nfd[76].sectors[2].copies.emplace_back(1024, 0xE0);
  nfd[153].specials = {{0x02, {Bytes(300, 0xD0)}}};
  const Bytes r1 = nfdR1Image(nfd);
  nfd[0].specials = {{0x06, {Bytes(std::size_t{2} << 20, 0xD1)}}};
  return {
      {"dcp", "disk.dcp", dcpImage(1, flagged), expectedXdf(flagged)},
      {"dim", "disk.dim", dimImage(0, flagged), expectedXdf(flagged)},
      {"d2f", "disk.d2f", Bytes(128, 0), {}},
      {"hdm", "disk.hdm", disk, disk},
      {"fdi", "disk.fdi", fdiImage(disk), disk},
      {"d88", "disk.d88", d88Image(tracks), threeTracks},
      {"d88Large", "disk.d88", largeD88, threeTracks},
      {"nfdR0", "disk.nfd", r0, threeTracks},
      {"nfdR1", "disk.nfd", r1, threeTracks},
      {"nfdR1Large", "disk.nfd", nfdR1Image(nfd), threeTracks},
  };
}

std::set<std::string> namesIn(const TempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool isPrefix(const Bytes& part, const Bytes& whole) {
  return part.size() < whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

class Sweep {
 public:
  explicit Sweep(const Container& container) : container_(container) {}

  // The call counts of a run without a fault, which must convert as it always does.
  std::map<std::string, long> cleanCounts() {
    const FaultRun run = convert({}, false);
    EXPECT_TRUE(run.exited && run.status == (converts() ? 0 : 1)) << run.err;
    EXPECT_EQ(run.fired, "");
    return run.counts;
  }

  // One run with the fault; every finding names the call and its turn.
  void check(const FaultSetting& setting, bool withEarlier) {
    SCOPED_TRACE(std::string(container_.label) + ": " + setting.call + " " +
                 std::to_string(setting.at) + (setting.lasting ? " on" : "") +
                 (withEarlier ? ", earlier xdf" : ""));
    const FaultRun run = convert(setting, withEarlier);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_TRUE(readFile(folder_.path(container_.name)) == container_.source);
    EXPECT_TRUE(namesIn(folder_) <= (std::set<std::string>{container_.name, "disk.xdf"}));
    const bool hasXdf = std::filesystem::exists(folder_.path("disk.xdf"));
    const Bytes xdf = hasXdf ? readFile(folder_.path("disk.xdf")) : Bytes();
    if (run.status == 0) {
      EXPECT_EQ(run.out, log("OK!"));
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(xdf == container_.xdf);
      return;
    }
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // A console line that failed is the only failure: the conversion itself went through.
    if (run.fired.ends_with(" 1")) {
      EXPECT_TRUE(converts() ? xdf == container_.xdf : xdf == (withEarlier ? earlier() : Bytes()));
      return;
    }
    const bool reasonLogged = !converts() || (run.out.starts_with(log("").substr(0, 20)) &&
                                              run.out.find("Working...OK!") == std::string::npos);
    EXPECT_TRUE(reasonLogged || !run.err.empty()) << "a failure without its line: " << run.out;
    if (withEarlier) {
      EXPECT_TRUE(xdf == earlier()) << "the earlier xdf was changed";
    } else {
      EXPECT_TRUE(!hasXdf || isPrefix(xdf, container_.xdf)) << xdf.size() << " bytes";
    }
  }

  // A signal at the write: the new file is removed (SIGKILL: at most it is left), the
  // earlier xdf stays.
  void checkSignal(long at, int signal) {
    SCOPED_TRACE(std::string(container_.label) + ": signal " + std::to_string(signal) +
                 " at write " + std::to_string(at));
    const FaultRun run = convert({"write", at, false, signal}, true);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, signal);
    EXPECT_TRUE(readFile(folder_.path("disk.xdf")) == earlier());
    std::set<std::string> names = namesIn(folder_);
    names.erase("disk.~00");
    EXPECT_EQ(names, (std::set<std::string>{container_.name, "disk.xdf"}));
    if (signal != SIGKILL) {
      EXPECT_FALSE(std::filesystem::exists(folder_.path("disk.~00")));
    }
  }

 private:
  bool converts() const { return !container_.xdf.empty(); }

  static Bytes earlier() { return Bytes(kXdfSize, 0xE7); }

  std::string log(const std::string& outcome) const {
    return std::string(container_.name) + ": Working..." + outcome +
           "\nComplete.\n---------------------\n";
  }

  FaultRun convert(const FaultSetting& setting, bool withEarlier) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.root())) {
      std::filesystem::remove_all(entry.path());
    }
    writeFile(folder_.path(container_.name), container_.source);
    if (withEarlier) writeFile(folder_.path("disk.xdf"), earlier());
    return runWithFault(FAULT_INJECTION_LIBRARY, {FLATIMG_PROGRAM, container_.name}, folder_.path(),
                        logs_.path(), setting);
  }

  const Container& container_;
  TempFolder folder_{TempFolder::inMemory()};
  TempFolder logs_{TempFolder::inMemory()};
};

class FaultSweep : public testing::TestWithParam<Container> {};

TEST_P(FaultSweep, EveryFailedCallIsReportedAndLosesNothing) {
  Sweep sweep(GetParam());
  const std::map<std::string, long> counts = sweep.cleanCounts();
  if (!GetParam().xdf.empty()) {
    EXPECT_GE(counts.count("fsync") + counts.count("fdatasync"), 1u) << "no sync before the rename";
  }
  for (const auto& [call, count] : counts) {
    for (long at = 1; at <= count; ++at) {
      for (const bool withEarlier : {false, true}) sweep.check({call, at}, withEarlier);
      if (call == "malloc") sweep.check({call, at, true}, false);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST_P(FaultSweep, ASignalLeavesNoNewFile) {
  Sweep sweep(GetParam());
  const long writes = sweep.cleanCounts()["write"];
  for (long at = 1; at <= writes; at += 1 + writes / 8) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) sweep.checkSignal(at, signal);
  }
}

// A D88's or an NFD's layout is read before the xdf is begun: a read that fails in it is a
// read error, and no xdf is made. The reads: of a source held in memory, the whole file; of
// the large D88, its header and its three formatted tracks' 24 sector headers; of the large
// r1, its head, its track offsets, and each formatted track's count, its sector entries and
// (on tracks 0 and 153) its special-read entries.
TEST(FaultSweepLayout, AReadErrorInTheLayoutCheckMakesNoXdf) {
  const std::map<std::string, long> layoutReads = {{"d88", 1},
                                                   {"d88Large", 1 + 3 * 8},
                                                   {"nfdR0", 1},
                                                   {"nfdR1", 1},
                                                   {"nfdR1Large", 2 + 3 * 2 + 2}};
  for (const Container& container : containers()) {
    const auto reads = layoutReads.find(container.label);
    if (reads == layoutReads.end()) continue;
    TempFolder folder{TempFolder::inMemory()};
    TempFolder logs{TempFolder::inMemory()};
    writeFile(folder.path(container.name), container.source);
    for (long at = 1; at <= reads->second; ++at) {
      const FaultRun run = runWithFault(FAULT_INJECTION_LIBRARY, {FLATIMG_PROGRAM, container.name},
                                        folder.path(), logs.path(), {"read", at});
      const std::string where = std::string(container.label) + " read " + std::to_string(at);
      EXPECT_EQ(run.status, 1) << where;
      EXPECT_EQ(run.out, std::string(container.name) +
                             ": Working...リードエラー！\nComplete.\n---------------------\n")
          << where;
      EXPECT_EQ(namesIn(folder), std::set<std::string>{container.name}) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, FaultSweep, testing::ValuesIn(containers()),
                         [](const testing::TestParamInfo<Container>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
