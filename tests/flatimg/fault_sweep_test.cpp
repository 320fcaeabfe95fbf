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
#include <ostream>
#include <set>
#include <string>

#include "fault_run.h"
#include "image_files.h"
#include "temp_folder.h"

namespace {

struct Container {
  const char* name;
  Bytes source;
  Bytes xdf;  // empty for a kind that is never converted
};

// gtest names a container by its file in the tests' output.
void PrintTo(const Container& container, std::ostream* out) {
  *out << container.name;
}

// Small runs: stored tracks side by side go over in one read, and the D88 keeps its
// sector reads few with only three formatted tracks.
std::vector<Container> containers() {
  std::vector<int> flagged;
  for (int t = 0; t < kTracks; ++t) {
    if (t != 3 && t != 77) flagged.push_back(t);
  }
  const Bytes disk = rawDisk();
  std::vector<D88Track> tracks = d88TracksOf(disk);
  Bytes d88Xdf(kXdfSize, 0);
  for (int t = 0; t < kTracks; ++t) {
    if (t == 0 || t == 76 || t == 153) {
      const auto at = static_cast<std::ptrdiff_t>(t * kTrackBytes);
      std::copy_n(disk.begin() + at, kTrackBytes, d88Xdf.begin() + at);
    } else {
      tracks[static_cast<std::size_t>(t)].clear();
    }
  }
  return {
      {"disk.dcp", dcpImage(1, flagged), expectedXdf(flagged)},
      {"disk.dim", dimImage(0, flagged), expectedXdf(flagged)},
      {"disk.d2f", Bytes(128, 0), {}},
      {"disk.hdm", disk, disk},
      {"disk.fdi", fdiImage(disk), disk},
      {"disk.d88", d88Image(tracks), d88Xdf},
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
    SCOPED_TRACE(std::string(container_.name) + ": " + setting.call + " " +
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
    SCOPED_TRACE(std::string(container_.name) + ": signal " + std::to_string(signal) +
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

// The D88's header and its three formatted tracks' 24 sector headers are read before the
// xdf is begun: a read that fails among them is a read error, and no xdf is made.
TEST(FaultSweepD88, AReadErrorInTheLayoutCheckMakesNoXdf) {
  const Container d88 = containers().back();
  TempFolder folder{TempFolder::inMemory()};
  TempFolder logs{TempFolder::inMemory()};
  writeFile(folder.path(d88.name), d88.source);
  for (long at = 1; at <= 1 + 3 * 8; ++at) {
    const FaultRun run = runWithFault(FAULT_INJECTION_LIBRARY, {FLATIMG_PROGRAM, d88.name},
                                      folder.path(), logs.path(), {"read", at});
    EXPECT_EQ(run.status, 1) << at;
    EXPECT_EQ(run.out, "disk.d88: Working...リードエラー！\nComplete.\n---------------------\n")
        << at;
    EXPECT_EQ(namesIn(folder), std::set<std::string>{d88.name}) << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, FaultSweep, testing::ValuesIn(containers()),
                         [](const testing::TestParamInfo<Container>& info) {
                           return std::string(info.param.name).substr(5);
                         });

}  // namespace
