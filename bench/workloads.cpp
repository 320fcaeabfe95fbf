/*
 * Writes the input files that the benchmarks feed to textdump and flatimg: images, tables, scripts
 * and disk images. The generators start from fixed seeds, so the order and number of draws shape
 * the files, and an added draw changes what follows it. writeImageAndTable has to run first for
 * the long scripts, as it returns the text addresses that writeScript picks from and leaves the
 * files that the script's header names. The one-text script and the disk images stand on their
 * own.
 */
#include "workloads.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

#include "nfd_image.h"

namespace {

constexpr int kRewindEntries = 10000;

// Upper-case digits without a prefix, as the scripts and tables here write numbers; at most eight
// digits, so the buffer suffices.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

// The commands that open each long script. The listing goes to out.txt in the script's own folder,
// where the benchmark looks for it to take its checksum.
std::string header(const fs::path& folder, const fs::path& imageFolder) {
  return "OUT_TEXT " + (folder / "out.txt").string() + "\nLOAD_ROM " +
         (imageFolder / "image.bin").string() + "\nLOAD_TABLE " +
         (imageFolder / "table.tbl").string() + "\n";
}

// The text of line i when the lines walk the texts in address order.
uint32_t textInOrder(const std::vector<uint32_t>& texts, int i, int lines) {
  return texts[static_cast<size_t>(static_cast<uint64_t>(i) * texts.size() / lines)];
}

// Rewind entries that meet every way the pass treats them: texts the script points at,
// texts it may not, the terminator just before a text, the inside of a text; pointers
// stored before and after their texts.
std::string rewindFile(const std::vector<uint32_t>& texts, std::mt19937& random) {
  std::string file;
  for (int i = 0; i < kRewindEntries; ++i) {
    // Never 0, because the cases below step back to the text before or to the byte before. Needs
    // at least two texts.
    size_t at = 1 + random() % (texts.size() - 1);
    uint32_t text = texts[at];
    switch (random() % 4) {
      case 0:
        break;
      case 1:
        text = texts[at] - 1;
        break;
      case 2:
        // One to four bytes in, which stays inside the text, as each has at least eight bytes
        // before its terminator.
        text = texts[at] + 1 + random() % 4;
        break;
      default:
        text = texts[at - 1];
        break;
    }
    // Drawn from twice the image's size, so a pointer can lie on either side of its text.
    uint32_t pointer = random() % 0x800000;
    file += hex(pointer) + " " + hex(text) + " " + hex(random() % 256) + " " + hex(random() % 256) +
            "\n";
  }
  return file;
}

}  // namespace

// The names become parts of folder names and, through them, keys of the checksum file, which is
// read word by word, so they must hold no blanks.
std::string kindName(ScriptKind kind) {
  switch (kind) {
    case ScriptKind::Random:
      return "random";
    case ScriptKind::Ascending:
      return "ascending";
    case ScriptKind::Descending:
      return "descending";
    case ScriptKind::LogicalWithRewind:
      return "RAW_LOGICAL+REWIND";
  }
  return "";
}

// Binary mode keeps zero bytes and line ends as given; the temporary stream closes the file before
// the function returns.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<uint32_t> writeImageAndTable(const fs::path& folder) {
  fs::create_directories(folder);
  std::mt19937 random(12345);
  std::string image;
  std::vector<uint32_t> texts;
  while (image.size() + 64 < 0x400000) {
    // The start is noted before any byte of the text is added, so texts is ascending and begins
    // with 0.
    texts.push_back(static_cast<uint32_t>(image.size()));
    int length = 8 + static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0) {
        image.push_back(static_cast<char>(0x82));
        // The second byte runs from 9F to EE. No byte of a text is zero, so the zero pushed after
        // it is its only terminator.
        image.push_back(static_cast<char>(0x9F + random() % 80));
      } else {
        image.push_back(static_cast<char>('A' + random() % 26));
      }
      if (random() % 16 == 0) image.push_back('\n');
    }
    image.push_back('\0');
  }
  image.resize(0x400000, 'Z');
  writeFile(folder / "image.bin", image);

  std::string table = "00=[END]\n0A=[LF]\n";
  for (int c = 'A'; c <= 'Z'; ++c) table += hex(c) + "=" + static_cast<char>(c) + "\n";
  writeFile(folder / "table.tbl", table);
  return texts;
}

fs::path writeScript(const fs::path& folder, const fs::path& imageFolder,
                     const std::vector<uint32_t>& texts, const ScriptShape& shape) {
  fs::create_directories(folder);
  // The seed depends on the kind but not on the number of lines, so the random script of 100,000
  // lines names the same texts as the first 100,000 lines of the longer one.
  std::mt19937 random(54321 + static_cast<unsigned>(shape.kind));
  std::string script = header(folder, imageFolder);
  bool logical = shape.kind == ScriptKind::LogicalWithRewind;
  if (logical) {
    // Draws from the same generator before the lines do, so the number of rewind entries also
    // affects which texts the lines name.
    writeFile(folder / "rewind.txt", rewindFile(texts, random));
    script += "BASE_SET 400000 4 2\nREWIND " + (folder / "rewind.txt").string() + "\n";
  } else {
    script += "BASE_SET FFFFFFFF 4 4\n";
  }
  // A line takes at most 29 bytes at a million lines ("RAW_LOGICAL 0 3FFFFF p999999" and its line
  // end), so the script grows without being moved.
  script.reserve(static_cast<size_t>(shape.lines) * 32);
  for (int i = 0; i < shape.lines; ++i) {
    uint32_t text;
    switch (shape.kind) {
      case ScriptKind::Ascending:
        text = textInOrder(texts, i, shape.lines);
        break;
      case ScriptKind::Descending:
        text = textInOrder(texts, shape.lines - 1 - i, shape.lines);
        break;
      default:
        text = texts[random() % texts.size()];
        break;
    }
    // Appended rather than "p" + ...: once that operator+ is inlined, GCC 12 warns
    // (-Wrestrict) of an overlap where there is none.
    std::string label = "p";
    label += std::to_string(i);
    if (logical) {
      script += "RAW_LOGICAL 0 " + hex(text) + " " + label + "\n";
    } else {
      script += "RAW " + hex(0x400000 + static_cast<uint32_t>(i) * 4) + " " + hex(text) + " " +
                label + "\n";
    }
  }
  script += "DUMP big\n";
  writeFile(folder / "script.txt", script);
  return folder / "script.txt";
}

fs::path writeOneTextScript(const fs::path& folder) {
  fs::create_directories(folder);
  // The length is given because the constructor without it would stop at the zero and lose the
  // terminator.
  writeFile(folder / "image.bin", std::string("HELLO\0", 6));
  writeFile(folder / "table.tbl", "00=[END]\n48=H\n45=E\n4C=L\n4F=O\n");
  writeFile(folder / "script.txt", "OUT_TEXT " + (folder / "out.txt").string() + "\nLOAD_ROM " +
                                       (folder / "image.bin").string() + "\nLOAD_TABLE " +
                                       (folder / "table.tbl").string() +
                                       "\nRAW 100 0 hello\nDUMP one\n");
  return folder / "script.txt";
}

// Media type 1 is 2HD; every track is flagged and stored.
std::vector<fs::path> writeDcpImages(const fs::path& folder, int count) {
  constexpr size_t kHeader = 162;
  constexpr size_t kTrack = 8192;
  constexpr int kTracks = 154;
  fs::create_directories(folder);
  std::string image(kHeader + kTrack * kTracks, '\0');
  image[0] = 1;
  for (int t = 0; t < kTracks; ++t) image[1 + static_cast<size_t>(t)] = 1;
  std::mt19937 random(777);
  for (size_t i = kHeader; i < image.size(); ++i) image[i] = static_cast<char>(random());
  std::vector<fs::path> paths;
  for (int i = 0; i < count; ++i) {
    // One buffer serves all the images and only its first data byte changes, which tells up to 256
    // of them apart.
    image[kHeader] = static_cast<char>(i);  // no two alike
    paths.push_back(folder / ("DISK" + std::to_string(i) + ".DCP"));
    writeFile(paths.back(), image);
  }
  return paths;
}

// Half r0 and half r1, each track's sectors in the order 1, 5, 2, 6, 3, 7, 4, 8.
std::vector<fs::path> writeNfdImages(const fs::path& folder, int count) {
  fs::create_directories(folder);
  Bytes disk(size_t{8192} * 154);
  std::mt19937 random(777);
  for (unsigned char& byte : disk) byte = static_cast<unsigned char>(random());
  const std::vector<NfdTrack> tracks = nfdTracksOf(disk, {1, 5, 2, 6, 3, 7, 4, 8});
  const Bytes r0 = nfdR0Image(tracks);
  const Bytes r1 = nfdR1Image(tracks);
  std::vector<fs::path> paths;
  for (int i = 0; i < count; ++i) {
    // Even numbers get r0 and odd ones r1, both built from the same tracks. The two conditions
    // must agree, or the range would run from one container into the other.
    std::string image(i % 2 == 0 ? r0.begin() : r1.begin(), i % 2 == 0 ? r0.end() : r1.end());
    image.back() = static_cast<char>(i);  // no two alike
    paths.push_back(folder / ("DISK" + std::to_string(i) + ".NFD"));
    writeFile(paths.back(), image);
  }
  return paths;
}
