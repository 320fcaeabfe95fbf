// textdump with each of its calls made to fail in turn: for a small run, every call the run
// makes (reads of the script, image, table and rewind file, the listing's writes, its
// close and rename, thread starts, allocations, the console's writes) fails at each of its
// turns, and memory runs out for good from each allocation on; for a run of 100,000 pointer
// lines a sample of the turns. Whatever fails, the run ends by itself with status -1 and an
// `ERROR -` line (unless that line's own write was what failed), no input changes, no
// temporary file is left, and the listing is the earlier one, the whole new one, or the
// part of the new one a stop put in place, which lacks the closing END FILE block.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_run.h"
#include "temp_folder.h"

namespace {

const std::string kEarlier = "an earlier listing, kept whole unless the new one is\r\n";

struct Inputs {
  std::map<std::string, std::string> files;  // by name, the script among them
};

std::string hex(unsigned value) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

// An image of texts "AB", "BA", ... with a pointer table before them, a table, a rewind
// file and a script that uses them all; lines: how many pointer lines.
Inputs makeInputs(unsigned lines) {
  Inputs inputs;
  std::string image(0x1000, '\xEE');
  for (unsigned t = 0; t < 256; ++t) image += (t % 2 == 0 ? std::string("AB") : "BA") + '\0';
  inputs.files["game.bin"] = image;
  inputs.files["table.tbl"] = "41=A\n42=B\n00=[END]\n";
  inputs.files["rewind.txt"] = "1200 1200\n";
  std::string script =
      "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\nREWIND rewind.txt\n";
  for (unsigned i = 0; i < lines; ++i) {
    script += "RAW " + hex(i) + " " + hex(0x1000 + 3 * ((i * 37) % 256)) + " p" + hex(i) + "\n";
  }
  inputs.files["script.txt"] = script + "DUMP all\n";
  return inputs;
}

std::set<std::string> namesIn(const TempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class Sweep {
 public:
  explicit Sweep(Inputs inputs) : inputs_(std::move(inputs)) {
    const FaultRun clean = dump({});
    EXPECT_TRUE(clean.exited && clean.status == 0) << clean.err;
    listing_ = readFileBytes(folder_.path("out.txt"));
    console_ = clean.out;
    counts_ = clean.counts;
    const std::string endBlock = "// END FILE all\r\n";
    EXPECT_NE(listing_.find(endBlock), std::string::npos);
    completeFrom_ = listing_.rfind(endBlock);
  }

  const std::map<std::string, long>& counts() const { return counts_; }

  void check(const FaultSetting& setting) {
    SCOPED_TRACE(setting.call + " " + std::to_string(setting.at) + (setting.lasting ? " on" : ""));
    const FaultRun run = dump(setting);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.err;
    expectInputsKept();
    const std::string left = readFileBytes(folder_.path("out.txt"));
    if (run.status == 0) {
      EXPECT_TRUE(left == listing_) << "a run that failed nothing wrote another listing";
      EXPECT_EQ(run.out, console_);
      return;
    }
    EXPECT_EQ(run.status, 255) << run.out << run.err;
    const bool consoleFailed = run.fired.ends_with(" 1") || run.fired.ends_with(" 2");
    EXPECT_TRUE(consoleFailed || (run.out + run.err).find("ERROR - ") != std::string::npos)
        << "a failure without its line: " << run.out << run.err;
    const bool cutShort = left.size() <= completeFrom_ && listing_.starts_with(left);
    EXPECT_TRUE(left == kEarlier || left == listing_ || cutShort)
        << "a listing of " << left.size() << " bytes that is neither the old nor the new";
  }

  // A signal at a write of the listing: the earlier listing stays, and no temporary file
  // does either unless nothing could remove it (SIGKILL).
  void checkSignal(long at, int signal) {
    SCOPED_TRACE("signal " + std::to_string(signal) + " at write " + std::to_string(at));
    const FaultRun run = dump({"fwrite", at, false, signal});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, signal);
    expectInputsKept(false);
    EXPECT_EQ(readFileBytes(folder_.path("out.txt")), kEarlier);
    std::set<std::string> temporaries = namesIn(folder_);
    for (const auto& [name, bytes] : inputs_.files) temporaries.erase(name);
    temporaries.erase("out.txt");
    EXPECT_LE(temporaries.size(), signal == SIGKILL ? 1u : 0u);
  }

 private:
  // The inputs keep their bytes, and with onlyThem no other file than the listing is left.
  void expectInputsKept(bool onlyThem = true) {
    std::set<std::string> expected = {"out.txt"};
    for (const auto& [name, bytes] : inputs_.files) {
      EXPECT_TRUE(readFileBytes(folder_.path(name)) == bytes) << name << " was changed";
      expected.insert(name);
    }
    if (onlyThem) {
      EXPECT_EQ(namesIn(folder_), expected);
    }
  }

  FaultRun dump(const FaultSetting& setting) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.root())) {
      std::filesystem::remove_all(entry.path());
    }
    for (const auto& [name, bytes] : inputs_.files) writeFileBytes(folder_.path(name), bytes);
    writeFileBytes(folder_.path("out.txt"), kEarlier);
    return runWithFault(FAULT_INJECTION_LIBRARY, {TEXTDUMP_PROGRAM, "DUMP_TEXT", "script.txt"},
                        folder_.path(), logs_.path(), setting);
  }

  Inputs inputs_;
  TempFolder folder_{TempFolder::inMemory()};
  TempFolder logs_{TempFolder::inMemory()};
  std::string listing_;
  std::string console_;
  size_t completeFrom_ = 0;
  std::map<std::string, long> counts_;
};

// Every turn up to most of them; past that, the first and last few and an even spread.
std::vector<long> turns(long count, long most) {
  std::vector<long> picked;
  if (count <= most) {
    for (long at = 1; at <= count; ++at) picked.push_back(at);
    return picked;
  }
  std::set<long> chosen = {1, 2, 3, count - 1, count};
  for (long i = 0; i < most - 5; ++i) chosen.insert(1 + i * (count - 1) / (most - 5));
  return {chosen.begin(), chosen.end()};
}

void sweep(Sweep& run, long most) {
  for (const auto& [call, count] : run.counts()) {
    for (long at : turns(count, most)) {
      run.check({call, at});
      // Memory that stays short; no thread that can be started at all.
      if (call == "malloc" || call == "pthread_create") run.check({call, at, true});
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(TextdumpFaultSweep, EveryFailedCallOfASmallRunIsReportedAndLosesNothing) {
  Sweep run(makeInputs(20));
  sweep(run, 400);
}

TEST(TextdumpFaultSweep, ASampleOfTheFailedCallsOfABigRun) {
  Sweep run(makeInputs(100000));
  EXPECT_GE(run.counts().count("pthread_create"), 1u) << "the big run starts no thread";
  sweep(run, 12);
}

// The pass of a rewind script runs on one thread and writes its listing on the pool's
// aside work: every write of a listing many slices long fails in turn.
TEST(TextdumpFaultSweep, EveryFailedWriteOfAListingWrittenAsideIsReported) {
  Sweep run(makeInputs(20000));
  const long writes = run.counts().at("fwrite");
  ASSERT_GE(writes, 8);
  for (long at = 1; at <= writes; ++at) {
    run.check({"fwrite", at});
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(TextdumpFaultSweep, ASignalLeavesTheEarlierListing) {
  Sweep run(makeInputs(20000));
  const long writes = run.counts().at("fwrite");
  for (long at = 1; at <= writes; at += 1 + writes / 4) {
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) run.checkSignal(at, signal);
  }
}

}  // namespace
