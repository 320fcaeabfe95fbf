// Every speed figure of textdump and flatimg, each against its baseline measured in the
// same run (medians of several runs), the listings checked against the checksums kept in
// the repository, and one line per goal at the end.
// Usage: bench TEXTDUMP FLATIMG BASELINE START_AND_EXIT CHECKSUMS [--record]
// --record writes the checksums of this textdump's listings instead of comparing.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "processes.h"
#include "sha256.h"
#include "workloads.h"

namespace {

constexpr int kSmallScript = 100000;
constexpr int kBigScript = 1000000;
constexpr int kBigRuns = 7;
// The pairs of the comparison with the baseline: a machine whose host takes cores back
// now and then slows some pairs, and the median of many leaves them out.
constexpr int kBaselinePairs = 15;
constexpr int kMapPairs = 9;
constexpr int kStartRuns = 41;
constexpr int kImages = 200;
constexpr int kCopyRuns = 5;

struct Programs {
  std::string textdump, flatimg, baseline, startAndExit;
};

// Smaller is better for every goal: it is met when figure <= bound.
struct Goal {
  std::string what;
  double figure;
  double bound;
  std::string unit;
};

// Both are filled while the benchmarks run and read once at the end of main, where they decide the
// verdict and the exit status.
std::vector<Goal> goals;
bool outputsDiffer = false;

void addGoal(const std::string& what, double figure, double bound, const std::string& unit = "") {
  goals.push_back({what, figure, bound, unit});
}

std::string fixed(double value, int decimals) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(decimals);
  text << value;
  return text.str();
}

// The folder of a script -> the checksums of its listing and its console output.
using Checksums = std::map<std::string, std::string>;

// Reads pairs of words parted by white space, so neither a name nor a sum may contain any. A file
// that cannot be opened gives an empty map.
Checksums readChecksums(const fs::path& path) {
  Checksums sums;
  std::ifstream in(path);
  std::string name, sum;
  while (in >> name >> sum) sums[name] = sum;
  return sums;
}

struct ScriptRun {
  double median;
  long peakKilobytes;
};

// Times the runs one by one, then hashes what the last of them left in the script's folder, so
// hashing is never part of a time. The folder's name is the key in both maps and must be unique
// among the scripts.
ScriptRun measureScript(const Programs& programs, const fs::path& script, int runs,
                        const Checksums& expected, Checksums& found) {
  fs::path folder = script.parent_path();
  std::vector<double> times;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    ProcessRun run =
        runProcess(programs.textdump, {"DUMP_TEXT", script.string()}, folder / "console.txt");
    times.push_back(run.seconds);
    peak = std::max(peak, run.peakKilobytes);
  }
  std::string name = folder.filename().string();
  // The two sums are joined by a comma without a space, so that readChecksums gets them back as
  // one word.
  found[name] = sha256OfFile(folder / "out.txt") + "," + sha256OfFile(folder / "console.txt");
  auto known = expected.find(name);
  if (known != expected.end() && known->second != found[name]) {
    std::cout << "  LISTING CHANGED: " << name << "\n";
    outputsDiffer = true;
  } else if (known == expected.end() && !expected.empty()) {
    // A script without a kept sum counts as a difference, except when expected is empty, as it is
    // under --record.
    std::cout << "  no checksum kept for " << name << "\n";
    outputsDiffer = true;
  }
  return {median(times), peak};
}

// CHECK on a script against DUMP_TEXT on the same script, taking turns.
void benchCheck(const Programs& programs, const fs::path& script) {
  std::vector<double> checkTimes, dumpTimes;
  fs::path folder = script.parent_path();
  for (int i = 0; i < kBigRuns; ++i) {
    dumpTimes.push_back(
        runProcess(programs.textdump, {"DUMP_TEXT", script.string()}, folder / "console.txt")
            .seconds);
    checkTimes.push_back(
        runProcess(programs.textdump, {"CHECK", script.string()}, folder / "check.txt").seconds);
  }
  double check = median(checkTimes), dump = median(dumpTimes);
  std::cout << "  CHECK " << fixed(check, 4) << " s, DUMP_TEXT " << fixed(dump, 4) << " s, ratio "
            << fixed(check / dump, 2) << "\n";
  addGoal("CHECK / DUMP_TEXT, 1,000,000 random lines", check / dump, 2);
}

// The coverage map of the million random lines against the same run without it, in
// pairs; the listing and the console must be those of the run without it.
void benchMap(const Programs& programs, const fs::path& script, const Checksums& found) {
  fs::path folder = script.parent_path();
  fs::path map = folder / "map.html";
  std::vector<double> plainTimes, mapTimes;
  bool sameOutput = true;
  for (int i = 0; i < kMapPairs; ++i) {
    plainTimes.push_back(
        runProcess(programs.textdump, {"DUMP_TEXT", script.string()}, folder / "console.txt")
            .seconds);
    mapTimes.push_back(runProcess(programs.textdump,
                                  {"--map", map.string(), "DUMP_TEXT", script.string()},
                                  folder / "console.txt")
                           .seconds);
    std::string sums =
        sha256OfFile(folder / "out.txt") + "," + sha256OfFile(folder / "console.txt");
    sameOutput = sameOutput && sums == found.at(folder.filename().string());
  }
  double plain = median(plainTimes), withMap = median(mapTimes);
  double megabytes = fs::exists(map) ? static_cast<double>(fs::file_size(map)) / 1e6 : 1e9;
  std::cout << "  with --map " << fixed(withMap, 4) << " s, without " << fixed(plain, 4)
            << " s, ratio " << fixed(withMap / plain, 2) << "; the map " << fixed(megabytes, 2)
            << " MB" << (sameOutput ? "" : " (THE LISTING OR CONSOLE CHANGED)") << "\n";
  addGoal("1,000,000 random lines with --map / without", sameOutput ? withMap / plain : 1e9, 1.1);
  addGoal("map of a 4 MiB image with 1,000,000 pointers", megabytes, 2, " MB");
}

void benchScripts(const Programs& programs, const fs::path& root, const Checksums& expected,
                  Checksums& found) {
  fs::path imageFolder = root / "image";
  std::vector<uint32_t> texts = writeImageAndTable(imageFolder);
  for (ScriptKind kind : {ScriptKind::Random, ScriptKind::Ascending, ScriptKind::Descending,
                          ScriptKind::LogicalWithRewind}) {
    std::string name = kindName(kind);
    fs::path small =
        writeScript(root / (name + "_100000"), imageFolder, texts, {kind, kSmallScript});
    fs::path big = writeScript(root / (name + "_1000000"), imageFolder, texts, {kind, kBigScript});
    ScriptRun smallRun = measureScript(programs, small, kBigRuns * 2 + 1, expected, found);
    ScriptRun bigRun = measureScript(programs, big, kBigRuns, expected, found);
    double growth = bigRun.median / smallRun.median;
    std::cout << name << ": 100,000 lines " << fixed(smallRun.median, 4) << " s, 1,000,000 lines "
              << fixed(bigRun.median, 4) << " s, growth " << fixed(growth, 2) << "\n";
    addGoal("growth 100,000 -> 1,000,000 lines, " + name, growth, 10.5);
    if (kind != ScriptKind::Random) continue;

    // The baseline moves the same bytes: it runs between the runs of textdump, so that
    // both meet the same machine. Each starts once the system has written out what the
    // other left, which would otherwise go on being written during the next run and be
    // counted there. Both write a new file beside the old and put it in place.
    uintmax_t listingSize = fs::file_size(big.parent_path() / "out.txt");
    std::vector<double> textdumpTimes, baselineTimes;
    double stolenBefore = stolenSeconds();
    for (int i = 0; i < kBaselinePairs; ++i) {
      sync();
      baselineTimes.push_back(
          runProcess(programs.baseline,
                     {(root / "baseline.txt").string(), std::to_string(listingSize), big.string(),
                      (imageFolder / "image.bin").string(), (imageFolder / "table.tbl").string()})
              .seconds);
      sync();
      textdumpTimes.push_back(runProcess(programs.textdump, {"DUMP_TEXT", big.string()},
                                         big.parent_path() / "console.txt")
                                  .seconds);
    }
    double stolen = stolenSeconds() - stolenBefore;
    double textdump = median(textdumpTimes), baseline = median(baselineTimes);
    std::cout
        << "  script " << fs::file_size(big) << " bytes, listing " << listingSize
        << " bytes\n  textdump " << fixed(textdump, 4) << " s, reading input and writing "
        << "output only " << fixed(baseline, 4) << " s, ratio " << fixed(textdump / baseline, 2)
        << "\n  processor time that the host of this virtual machine took back meanwhile (steal, "
        << "all cores): " << fixed(stolen, 2) << " s\n"
        << "  peak resident memory " << bigRun.peakKilobytes / 1000 << " MB\n";
    addGoal("1,000,000 random lines / moving the bytes", textdump / baseline, 1.5);
    benchCheck(programs, big);
    benchMap(programs, big, found);
    addGoal("peak resident memory, 1,000,000 random lines",
            static_cast<double>(bigRun.peakKilobytes) / 1000, 64, " MB");
  }
}

// Each round times three things: a program that only starts and exits, textdump over the listing
// of the round before, and textdump after that listing is removed. Taking them in turn spreads a
// slow spell of the machine over all three.
void benchOneText(const Programs& programs, const fs::path& root, const Checksums& expected,
                  Checksums& found) {
  fs::path script = writeOneTextScript(root / "one_text");
  fs::path listing = script.parent_path() / "out.txt";
  std::vector<double> textdumpTimes, freshTimes, startTimes;
  for (int i = 0; i < kStartRuns; ++i) {
    startTimes.push_back(runProcess(programs.startAndExit, {}).seconds);
    textdumpTimes.push_back(runProcess(programs.textdump, {"DUMP_TEXT", script.string()}).seconds);
    fs::remove(listing);
    freshTimes.push_back(runProcess(programs.textdump, {"DUMP_TEXT", script.string()}).seconds);
  }
  // One more run, outside the timings, since the timed ones name no file for the console output
  // and the checksum needs it.
  measureScript(programs, script, 1, expected, found);
  double textdump = median(textdumpTimes), fresh = median(freshTimes), start = median(startTimes);
  std::cout << "one-text script: textdump " << fixed(textdump * 1000, 3)
            << " ms over its earlier listing (" << fixed(fresh * 1000, 3)
            << " ms into a new file), a program that only starts and exits "
            << fixed(start * 1000, 3) << " ms, ratio " << fixed(textdump / start, 2) << " ("
            << fixed(fresh / start, 2) << ")\n";
  // Only the run over an earlier listing has a bound; the figure for a new file is just printed.
  addGoal("one-text script / start and exit", textdump / start, 2);
}

// The images converted by one flatimg against cp of the same files and sync of the copies,
// for each kind: an xdf is synced before it is put in place, so the baseline writes to disk too.
void benchFlatimg(const Programs& programs, const fs::path& root, const std::string& kind,
                  const std::vector<fs::path>& images) {
  fs::path copies = root / "copies";
  std::vector<std::string> imageArgs;
  imageArgs.reserve(images.size());
  for (const fs::path& image : images) imageArgs.push_back(image.string());
  std::vector<std::string> copyArgs = imageArgs;
  copyArgs.push_back(copies.string());
  std::vector<std::string> copiedFiles;
  copiedFiles.reserve(images.size());
  for (const fs::path& image : images) copiedFiles.push_back((copies / image.filename()).string());
  std::vector<double> flatimgTimes, copyTimes;
  bool converted = true;
  // The copies go into a folder whose earlier copies were just removed, as the xdfs go beside
  // the images: a fresh folder would spare cp the search past the freed inodes.
  fs::remove_all(copies);
  fs::create_directories(copies);
  for (int i = 0; i < kCopyRuns; ++i) {
    for (const fs::path& image : images) fs::remove(fs::path(image).replace_extension("xdf"));
    for (const std::string& copied : copiedFiles) fs::remove(copied);
    sync();
    ProcessRun convert = runProcess(programs.flatimg, imageArgs);
    converted = converted && convert.status == 0;
    flatimgTimes.push_back(convert.seconds);
    copyTimes.push_back(runProcess("/bin/cp", copyArgs).seconds +
                        runProcess("/bin/sync", copiedFiles).seconds);
  }
  double flatimg = median(flatimgTimes), copy = median(copyTimes);
  std::cout << "flatimg, " << images.size() << " full " << kind << " images: " << fixed(flatimg, 4)
            << " s, cp and sync of the same files " << fixed(copy, 4) << " s, ratio "
            << fixed(flatimg / copy, 2) << (converted ? "" : " (A CONVERSION FAILED)") << "\n";
  addGoal("flatimg, " + std::to_string(images.size()) + " " + kind + " images / cp and sync",
          converted ? flatimg / copy : 1e9, 1.2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: bench TEXTDUMP FLATIMG BASELINE START_AND_EXIT CHECKSUMS [--record]\n";
    return 2;
  }
  Programs programs{argv[1], argv[2], argv[3], argv[4]};
  fs::path checksumFile = argv[5];
  bool record = argc > 6 && std::string(argv[6]) == "--record";
  Checksums expected = record ? Checksums{} : readChecksums(checksumFile);
  Checksums found;
  fs::path root = fs::temp_directory_path() / ("textdump_bench_" + std::to_string(getpid()));
  fs::remove_all(root);

  benchScripts(programs, root, expected, found);
  benchOneText(programs, root, expected, found);
  if (!record) {
    benchFlatimg(programs, root, "DCP", writeDcpImages(root / "dcp", kImages));
    benchFlatimg(programs, root, "NFD (r0 and r1)", writeNfdImages(root / "nfd", kImages));
  }
  fs::remove_all(root);

  if (record) {
    std::ofstream out(checksumFile);
    for (const auto& [name, sum] : found) out << name << " " << sum << "\n";
    std::cout << "checksums written to " << checksumFile.string() << "\n";
    return 0;
  }
  std::cout << "\nlistings and console output "
            << (outputsDiffer ? "DIFFER from the kept checksums" : "match the kept checksums")
            << "\n";
  bool allMet = !outputsDiffer;
  for (const Goal& goal : goals) {
    bool met = goal.figure <= goal.bound;
    allMet = allMet && met;
    std::cout << "goal: " << goal.what << ": " << fixed(goal.figure, 2) << goal.unit << ", bound "
              << fixed(goal.bound, 1) << goal.unit << ": " << (met ? "met" : "not met") << "\n";
  }
  return allMet ? 0 : 1;
}
