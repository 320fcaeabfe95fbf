// Measures a big textdump run against the cost of merely reading its input and writing
// an output of the same size, and checks that doubling the script doubles the time.
// Prints the figures and their ratios, measured in this one run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "driver/program.h"
#include "io/sink.h"

namespace fs = std::filesystem;

namespace {

// The paths of one generated input set. The output is the file that the script's OUT_TEXT line
// names, and it exists only after a run has written it.
struct Workload {
  fs::path dir;
  fs::path script;
  fs::path output;
};

void writeFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before anything reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

// An image full of short Shift_JIS and ASCII texts, a table for them, and a script of
// pointerCount pointer lines in shuffled order, a few pointers per text.
Workload makeWorkload(const fs::path& dir, int pointerCount) {
  fs::create_directories(dir);
  // The seed is fixed and the image is drawn before pointerCount plays a part, so the half and
  // full workloads get the same image and their pointer lines agree as far as the shorter script
  // goes. Drawing anything that depends on the count before the image would break that comparison.
  std::mt19937 random(12345);
  std::string image;
  std::vector<uint32_t> texts;
  while (image.size() + 64 < 0x400000) {
    texts.push_back(static_cast<uint32_t>(image.size()));
    int length = 8 + static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0) {
        image.push_back(static_cast<char>(0x82));
        // The second byte runs from 0x9F to 0xEE, which with 0x82 stays among the hiragana of
        // Shift_JIS and can't be mistaken for the terminator or a line feed.
        image.push_back(static_cast<char>(0x9F + random() % 80));
      } else {
        image.push_back(static_cast<char>('A' + random() % 26));
      }
      if (random() % 16 == 0) image.push_back('\n');
    }
    image.push_back('\0');
  }
  writeFile(dir / "image.bin", image);

  // Only the terminator, the line feed and A to Z get entries; the two-byte characters are left
  // out of the table.
  std::string table = "00=[END]\n0A=[LF]\n";
  for (int c = 'A'; c <= 'Z'; ++c) table += hex(c) + "=" + static_cast<char>(c) + "\n";
  writeFile(dir / "table.tbl", table);

  std::string script = "OUT_TEXT " + (dir / "out.txt").string() + "\nLOAD_ROM " +
                       (dir / "image.bin").string() + "\nLOAD_TABLE " +
                       (dir / "table.tbl").string() + "\nBASE_SET FFFFFFFF 4 4\n";
  // A long line such as "RAW 7D08FC 3FFF00 p999999" takes 26 bytes with its line feed, so 32 per
  // line spares the string from regrowing.
  script.reserve(static_cast<size_t>(pointerCount) * 32);
  for (int i = 0; i < pointerCount; ++i) {
    uint32_t text = texts[random() % texts.size()];
    script += "RAW " + hex(0x400000 + static_cast<uint32_t>(i) * 4) + " " + hex(text) + " p" +
              std::to_string(i) + "\n";
  }
  script += "DUMP big\n";
  writeFile(dir / "script.txt", script);
  return {dir, dir / "script.txt", dir / "out.txt"};
}

double secondsOf(const auto& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runTextdumpOn(const Workload& w) {
  std::FILE* null = std::fopen(
#ifdef _WIN32
      "NUL",
#else
      "/dev/null",
#endif
      "wb");
  StreamSink out(null);
  StreamSink err(null);
  // Only the run itself is timed; opening and closing the null device stay outside. The listing
  // still goes to the workload's own output file.
  double seconds = secondsOf([&] {
    runTextdump({"DUMP_TEXT", w.script.string()}, Console{out, err, [] { return -1; }});
  });
  std::fclose(null);
  return seconds;
}

// Reads every input file whole and writes as many bytes as the listing holds.
double baselineOn(const Workload& w) {
  // The size comes from the listing on disk, so textdump must have run on this workload first. It
  // is read before the clock starts.
  uintmax_t outputSize = fs::file_size(w.output);
  return secondsOf([&] {
    std::string bytes;
    for (const char* name : {"script.txt", "image.bin", "table.tbl"}) {
      std::ifstream in(w.dir / name, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string output(outputSize, 'x');
    // The temporary stream closes inside the timed lambda, so flushing the last bytes counts
    // towards the baseline.
    std::ofstream(w.dir / "baseline.txt", std::ios::binary) << output;
  });
}

// Takes the fastest round, since other load on the machine can only add time: 1.3, 1.1 and 1.2 s
// give 1.1. The start value of 1e9 just has to exceed any real measurement.
double bestOf(int rounds, const auto& measure) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) best = std::min(best, measure());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int pointers = argc > 1 ? std::atoi(argv[1]) : 1000000;
  fs::path root = fs::temp_directory_path() / "textdump_bench";
  // Integer division drops a remainder: 1001 pointer lines give a half script of 500.
  Workload small = makeWorkload(root / "half", pointers / 2);
  Workload big = makeWorkload(root / "full", pointers);

  double halfRun = bestOf(3, [&] { return runTextdumpOn(small); });
  double fullRun = bestOf(3, [&] { return runTextdumpOn(big); });
  // Has to follow the full run, whose listing sets how much the baseline writes.
  double baseline = bestOf(3, [&] { return baselineOn(big); });

  std::cout << "pointer lines:           " << pointers << "\n"
            << "script bytes:            " << fs::file_size(big.script) << "\n"
            << "listing bytes:           " << fs::file_size(big.output) << "\n"
            << "read input + write output: " << baseline << " s\n"
            << "textdump, full script:   " << fullRun << " s\n"
            << "textdump, half script:   " << halfRun << " s\n"
            << "ratio textdump / baseline: " << fullRun / baseline << "\n"
            << "ratio full / half script:  " << fullRun / halfRun << " (linear: about 2)\n";
  // Removes both workloads and their listings, so it must come after the report above has read the
  // file sizes.
  fs::remove_all(root);
  return 0;
}
