// FIND_POINTERS on generated images: how much of what was planted the drafts find, over
// many seeds of the three kinds, and what a search costs against one pass of textdump's
// own decoder over the same image, as the image grows, and in resident memory.
// Usage: bench_find TEXTDUMP [TABLE...]; each TABLE file (a real table) gives the texts of
// a further round of images its codes.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "planted_draft.h"
#include "processes.h"
#include "scan/draft_script.h"
#include "scan/image_scan.h"
#include "text/extract.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeeds = 8;
constexpr int kTimedRuns = 5;
constexpr uint32_t kBigImage = 0x400000;
constexpr uint32_t kSmallImage = 0x40000;
// Table entries planted in the big image; the small one gets a sixteenth of them, as it has a
// sixteenth of the bytes, so that both carry pointers at about the same density.
constexpr uint32_t kBigTable = 7000;

// One line of the final verdict. The bound is a floor when atLeast is true (97.9 against 98 is not
// met) and a ceiling otherwise (5.1 against 5 is not met); a figure equal to its bound meets it
// either way.
struct Goal {
  std::string what;
  double figure, bound;
  bool atLeast;
};
// Filled by the bench functions as they finish and read by main after the last of them, so goals
// are printed in the order of the measurements.
std::vector<Goal> goals;

void printFigures(const std::string& name, const DraftFigures& f) {
  std::cout << name << ": table pointers " << percent(f.tablePointersFound, f.tablePointers)
            << " % of " << f.tablePointers << ", active lines real "
            << percent(f.activeReal, f.activeLines) << " % of " << f.activeLines
            << ", texts listed " << percent(f.textsListed, f.texts) << " % of " << f.texts
            << ", listed planted " << percent(f.listedPlanted, f.listed) << " % of " << f.listed
            << ", code pointers " << percent(f.codePointersFound, f.codePointers) << " % of "
            << f.codePointers << "\n";
}

// Adds the floors for one round and kind. With code false the goal for code pointers is left out,
// though printFigures still prints that figure.
void addFigureGoals(const std::string& name, const DraftFigures& f, bool code) {
  goals.push_back(
      {name + ": table pointers found", percent(f.tablePointersFound, f.tablePointers), 98, true});
  goals.push_back(
      {name + ": active lines that are real", percent(f.activeReal, f.activeLines), 98, true});
  goals.push_back({name + ": planted texts listed", percent(f.textsListed, f.texts), 98, true});
  goals.push_back({name + ": listed texts planted", percent(f.listedPlanted, f.listed), 90, true});
  if (code)
    goals.push_back(
        {name + ": code pointers found", percent(f.codePointersFound, f.codePointers), 80, true});
}

// Plants an image per kind and seed, drafts it with a table filled from the same codes, and judges
// the draft against what was planted. The seeds of a kind are gathered into one total before
// percentages are taken, so goals hold for the kind and not for each image.
void benchFigures(const std::string& round, const TextCodes& codes) {
  CharTable table;
  fillTable(table, codes);
  DraftFigures all;
  for (PlantedKind kind : {PlantedKind::kPc98, PlantedKind::kX68000, PlantedKind::kLinear24}) {
    DraftFigures total;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      // The seed also picks the size: 1, 4 and 7 give 256 KiB, 2, 5 and 8 give 1 MiB, 3 and 6 give
      // 4 MiB. Changing kSeeds therefore changes the mix of sizes too.
      uint32_t size = seed % 3 == 0 ? kBigImage : seed % 3 == 1 ? kSmallImage : 0x100000;
      PlantedImage image = plantImage({kind, size, static_cast<uint32_t>(seed) * 7919, 0}, codes);
      total.add(judgeDraft(image, draftOf(image, table)));
    }
    printFigures(round + ", " + kindName(kind) + ", " + std::to_string(kSeeds) + " images", total);
    addFigureGoals(round + ", " + kindName(kind), total, kind != PlantedKind::kLinear24);
    all.add(total);
  }
  // The sum over the kinds is printed only; goals are set per kind, where a weak kind can't hide
  // behind the others.
  printFigures(round + ", all images", all);
}

// Median wall time of kTimedRuns calls, on a clock that is not moved by changes of the system
// time. Whatever work builds inside itself is counted, so callers prepare images and tables
// beforehand.
double seconds(const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < kTimedRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return median(times);
}

// One pass of the decoder that DUMP_TEXT uses, text after text over the whole image.
double decodePass(const PlantedImage& image, const CharTable& table) {
  // The window is loaded anew in each repetition, because the loop ends with its address at the
  // end of the image and a second pass over the same window would have nothing left to decode.
  // Loading is thus part of the measured time.
  return seconds([&] {
    MemorySink console, listing;
    Channels io(console);
    io.outText.openTarget(listing, "listing");
    RomWindow rom(io);
    rom.loadBytes({reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size()});
    CodeSettings settings;
    TextEnv env{table, rom, settings, io};
    while (rom.currentAddress() < rom.loadedCount()) extractTerminated(env);
  });
}

// Before anything else, while this process is small: a child's peak memory counts the
// pages it shares with its parent as it starts.
void benchMemory(const std::string& textdump) {
  TextCodes codes = ownCodes();
  // The process id in the name keeps two benchmarks running at once out of each other's files.
  fs::path folder = fs::temp_directory_path() / ("textdump_find_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    // The enclosing block frees the image before the child starts, so its 4 MiB don't count
    // towards the child's peak. The stream is a temporary, closed at the end of its statement, so
    // the file is complete by then.
    PlantedImage image = plantImage({PlantedKind::kX68000, kBigImage, 1, kBigTable}, codes);
    std::ofstream(folder / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()),
               static_cast<std::streamsize>(image.bytes.size()));
  }
  std::ofstream(folder / "image.tbl", std::ios::binary) << codes.tableFile;
  ProcessRun run = runProcess(textdump, {"FIND_POINTERS", (folder / "image.bin").string(),
                                         (folder / "image.tbl").string()});
  fs::remove_all(folder);
  double megabytes = static_cast<double>(run.peakKilobytes) / 1000;
  std::cout << "textdump FIND_POINTERS as a process, 4 MiB image: status " << run.status << ", "
            << run.seconds << " s, peak resident memory " << megabytes << " MB\n";
  // A run that failed may have stopped early with little memory in use, so it gets 1e9, which
  // misses the bound of 100.
  goals.push_back(
      {"FIND_POINTERS peak resident memory (MB)", run.status == 0 ? megabytes : 1e9, 100, false});
}

void benchSpeed() {
  TextCodes codes = ownCodes();
  CharTable table;
  fillTable(table, codes);
  PlantedImage big = plantImage({PlantedKind::kX68000, kBigImage, 1, kBigTable}, codes);
  // 7000 / 16 gives 437 entries for the 256 KiB image.
  PlantedImage small = plantImage({PlantedKind::kX68000, kSmallImage, 1, kBigTable / 16}, codes);
  double find = seconds([&] { draftOf(big, table); });
  double findSmall = seconds([&] { draftOf(small, table); });
  double decode = decodePass(big, table);
  std::cout << "FIND_POINTERS, 4 MiB image, " << big.tablePointers.size()
            << "-entry table: " << find << " s; one decoder pass over the image " << decode
            << " s, ratio " << find / decode << "; 256 KiB image " << findSmall << " s, growth "
            << find / findSmall << "\n";
  goals.push_back({"FIND_POINTERS 4 MiB / one decoder pass", find / decode, 5, false});
  // The image grows 16 times, so a search linear in its size would show about 16; the bound of 20
  // leaves a quarter more.
  goals.push_back({"FIND_POINTERS 4 MiB / 256 KiB", find / findSmall, 20, false});
}

}  // namespace

// Exits with 0 when every goal is met, 1 when one is missed and 2 on wrong usage. benchMemory has
// to stay the first call, since the later ones make this process grow.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_find TEXTDUMP [TABLE...]\n";
    return 2;
  }
  benchMemory(argv[1]);
  benchSpeed();
  benchFigures("own table", ownCodes());
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Reading through rdbuf leaves the state of in untouched, so good() tells whether the file
    // could be opened. A table that could not is reported and skipped without adding a goal; an
    // empty one that opened goes on to codesOfTable.
    if (!in.good() && text.str().empty()) {
      std::cout << "cannot read " << argv[i] << "\n";
      continue;
    }
    benchFigures(fs::path(argv[i]).filename().string(), codesOfTable(text.str()));
  }
  bool allMet = true;
  for (const Goal& goal : goals) {
    bool met = goal.atLeast ? goal.figure >= goal.bound : goal.figure <= goal.bound;
    allMet = allMet && met;
    std::cout << "goal: " << goal.what << ": " << goal.figure
              << (goal.atLeast ? ", at least " : ", bound ") << goal.bound << ": "
              << (met ? "met" : "not met") << "\n";
  }
  return allMet ? 0 : 1;
}
