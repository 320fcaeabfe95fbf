// Writes the program's icon, a 3.5-inch floppy disk, as a .ico file of one 32 x 32 image
// in 16 colours: make_floppy_icon OUTPUT. The picture is the character map below, one
// character per pixel, so it can be redrawn in any text editor.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 32;

// '.' is transparent; every other character names a colour of the standard palette.
const char* const kPicture[kSide] = {
    "................................", "................................",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKK...", "..KBBBBBBKSSSSSSSSSSSSSKBBBBBK..",
    "..KBBBBBBKSSSSSSSSNNNSSKBBBBBBK.", "..KBBBBBBKSSSSSSSSNNNSSKBBBBBBK.",
    "..KBBBBBBKSSSSSSSSNNNSSKBBBBBBK.", "..KBBBBBBKSSSSSSSSNNNSSKBBBBBBK.",
    "..KBBBBBBKSSSSSSSSNNNSSKBBBBBBK.", "..KBBBBBBKSSSSSSSSNNNSSKBBBBBBK.",
    "..KBBBBBBKSSSSSSSSSSSSSKBBBBBBK.", "..KBBBBBBKKKKKKKKKKKKKKKBBBBBBK.",
    "..KBBBBBBBBBBBBBBBBBBBBBBBBBBBK.", "..KBBBBBBBBBBBBBBBBBBBBBBBBBBBK.",
    "..KBBBBBBBBBBBBBBBBBBBBBBBBBBBK.", "..KBBBKKKKKKKKKKKKKKKKKKKKBBBBK.",
    "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.", "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.",
    "..KBBBKWWRRRRRRRRRRRRRRWWKBBBBK.", "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.",
    "..KBBBKWWGGGGGGGGGGGGGGWWKBBBBK.", "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.",
    "..KBBBKWWGGGGGGGGGGGGGGWWKBBBBK.", "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.",
    "..KBBBKWWGGGGGGGGGGGGGGWWKBBBBK.", "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.",
    "..KBKBKWWWWWWWWWWWWWWWWWWKBBBBK.", "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.",
    "..KBBBKWWWWWWWWWWWWWWWWWWKBBBBK.", "..KKKKKKKKKKKKKKKKKKKKKKKKKKKKK.",
    "................................", "................................",
};

// The standard 16-colour palette, as red, green, blue.
const std::uint8_t kPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

int colourOf(char pixel) {
  switch (pixel) {
    case 'K':
      return 0;
    case 'N':
      return 4;
    case 'S':
      return 7;
    case 'G':
      return 8;
    case 'R':
      return 9;
    case 'B':
      return 12;
    case 'W':
      return 15;
    default:
      return 0;  // transparent pixels are black under a set mask bit
  }
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The image as an icon stores it: a bitmap header of twice the height, the palette, the
// colour rows and then the transparency mask rows, both from the bottom row up.
std::vector<std::uint8_t> iconImage() {
  constexpr std::uint32_t kColourBytes = kSide * kSide / 2;
  constexpr std::uint32_t kMaskBytes = kSide * kSide / 8;
  std::vector<std::uint8_t> out;
  put32(out, 40);
  put32(out, kSide);
  put32(out, kSide * 2);
  put16(out, 1);
  put16(out, 4);
  put32(out, 0);
  put32(out, kColourBytes + kMaskBytes);
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (const auto& rgb : kPalette) out.insert(out.end(), {rgb[2], rgb[1], rgb[0], 0});
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = 0; x < kSide; x += 2) {
      out.push_back(
          static_cast<std::uint8_t>(colourOf(kPicture[y][x]) << 4 | colourOf(kPicture[y][x + 1])));
    }
  }
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = 0; x < kSide; x += 8) {
      std::uint8_t bits = 0;
      for (int b = 0; b < 8; ++b) {
        if (kPicture[y][x + b] == '.') bits |= static_cast<std::uint8_t>(0x80 >> b);
      }
      out.push_back(bits);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_floppy_icon OUTPUT\n", stderr);
    return 2;
  }
  const std::vector<std::uint8_t> image = iconImage();
  std::vector<std::uint8_t> file;
  put16(file, 0);
  put16(file, 1);  // an icon
  put16(file, 1);  // of one image
  file.insert(file.end(), {kSide, kSide, 16, 0});
  put16(file, 1);  // planes
  put16(file, 4);  // bits per pixel
  put32(file, static_cast<std::uint32_t>(image.size()));
  put32(file, 6 + 16);
  file.insert(file.end(), image.begin(), image.end());
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
