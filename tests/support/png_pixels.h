// Reads the pixels of a PNG file as a browser's screenshot writes it: 8 bits per sample,
// RGB or RGBA, not interlaced. Enough to check the colours of a picture in a test, with
// the standard library alone (a small inflate of the zlib stream).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Turns PNG bytes held in memory into rows of plain RGB, whose pixels are then looked up by column
// and row. readPng walks the chunks, takes the size and channel count from the header and joins
// the compressed pieces. inflateZlib unpacks them block by block, each block appending to one
// output string that later blocks may copy from. A single BitReader carries the read position
// through blocks and Huffman codes. The row filters are undone last, top to bottom, since a row
// may depend on the one above.
struct PngPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

  // The pixel's colour as 0xRRGGBB.
  uint32_t at(uint32_t x, uint32_t y) const {
    // Widened before multiplying, so a large picture does not overflow 32 bits. With width 4,
    // pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27. The caller keeps x below width: x equal to
    // width would give the next row's first pixel.
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 |
           rgb[i + 2];
  }
};

namespace png_detail {

// Takes bits from the lowest of each byte upwards and keeps only a view, so the bytes must outlive
// the reader.
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  // The first bit read becomes the lowest of the value. A count of 0 reads nothing and gives 0,
  // which the length and distance codes without extra bits rely on.
  uint32_t bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ / 8 >= bytes_.size()) throw std::runtime_error("PNG: the data ends early");
      value |= static_cast<uint32_t>((static_cast<uint8_t>(bytes_[at_ / 8]) >> (at_ % 8)) & 1) << i;
      ++at_;
    }
    return value;
  }
  // Rounds up to a whole byte: bit 13 becomes 16, and 16 stays.
  void toByte() { at_ = (at_ + 7) / 8 * 8; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// A canonical Huffman code from its code lengths, decoded bit by bit.
struct Huffman {
  std::array<uint16_t, 16> counts{};
  std::vector<uint16_t> symbols;

  // Sorts the symbols by code length, then by value; length 0 means unused. Lengths 2, 1, 2 for
  // symbols 0, 1, 2 give symbols = 1, 0, 2.
  explicit Huffman(const std::vector<uint8_t>& lengths) {
    for (uint8_t l : lengths) ++counts[l];
    counts[0] = 0;
    std::array<uint16_t, 16> offsets{};
    for (int l = 1; l < 16; ++l) offsets[l] = static_cast<uint16_t>(offsets[l - 1] + counts[l - 1]);
    symbols.resize(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
    }
  }
  // first is the lowest code of the current length and index the place of its symbol. With lengths
  // 2, 1, 2, the bits 1, 1 fail at length 1, then give code 3, first 2, index 1, so symbols[2],
  // which is 2.
  uint16_t decode(BitReader& in) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (int l = 1; l < 16; ++l) {
      code |= static_cast<int>(in.bits(1));
      int count = counts[l];
      if (code - first < count) return symbols[static_cast<size_t>(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw std::runtime_error("PNG: a bad Huffman code");
  }
};

inline void inflateBlock(BitReader& in, const Huffman& literals, const Huffman& distances,
                         std::string& out) {
  static constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr uint16_t kDistanceBase[] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  for (;;) {
    uint16_t symbol = literals.decode(in);
    if (symbol < 256) {
      out += static_cast<char>(symbol);
    } else if (symbol == 256) {
      return;
    } else {
      size_t l = symbol - 257u;
      if (l >= 29) throw std::runtime_error("PNG: a bad length");
      // Symbol 266 gives l = 9: base 13 and one extra bit, so a length of 13 or 14.
      size_t length = kLengthBase[l] + in.bits(kLengthExtra[l]);
      uint16_t d = distances.decode(in);
      if (d >= 30) throw std::runtime_error("PNG: a bad distance");
      size_t distance = kDistanceBase[d] + in.bits(kDistanceExtra[d]);
      if (distance > out.size()) throw std::runtime_error("PNG: a distance before the start");
      // Goes byte by byte because the source may overlap what is being written: distance 1 with
      // length 5 repeats the last byte five times.
      for (size_t i = 0; i < length; ++i) out += out[out.size() - distance];
    }
  }
}

inline void inflateDynamic(BitReader& in, std::string& out) {
  size_t literalCount = in.bits(5) + 257;
  size_t distanceCount = in.bits(5) + 1;
  size_t codeCount = in.bits(4) + 4;
  static constexpr uint8_t kOrder[] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::vector<uint8_t> codeLengths(19, 0);
  // The lengths come in the order of kOrder; those not sent stay 0, unused.
  for (size_t i = 0; i < codeCount; ++i) codeLengths[kOrder[i]] = static_cast<uint8_t>(in.bits(3));
  Huffman lengthCode(codeLengths);
  std::vector<uint8_t> lengths;
  // Literal and distance lengths form one run, split only afterwards, because a repeat may cross
  // from the first set into the second.
  while (lengths.size() < literalCount + distanceCount) {
    uint16_t symbol = lengthCode.decode(in);
    if (symbol < 16) {
      lengths.push_back(static_cast<uint8_t>(symbol));
    } else if (symbol == 16) {
      if (lengths.empty()) throw std::runtime_error("PNG: a repeat with nothing before");
      lengths.insert(lengths.end(), 3 + in.bits(2), lengths.back());
    } else {
      lengths.insert(lengths.end(), symbol == 17 ? 3 + in.bits(3) : 11 + in.bits(7), 0);
    }
  }
  std::vector<uint8_t> literal(lengths.begin(), lengths.begin() + static_cast<long>(literalCount));
  std::vector<uint8_t> distance(lengths.begin() + static_cast<long>(literalCount), lengths.end());
  inflateBlock(in, Huffman(literal), Huffman(distance), out);
}

inline std::string inflateZlib(std::string_view stream) {
  if (stream.size() < 2) throw std::runtime_error("PNG: no zlib stream");
  BitReader in(stream.substr(2));
  std::string out;
  for (bool last = false; !last;) {
    last = in.bits(1) != 0;
    uint32_t type = in.bits(2);
    if (type == 0) {
      // A stored block starts on a byte boundary, with its length and the length's complement, 16
      // bits each, before the bytes.
      in.toByte();
      uint32_t length = in.bits(16);
      in.bits(16);
      for (uint32_t i = 0; i < length; ++i) out += static_cast<char>(in.bits(8));
    } else if (type == 1) {
      std::vector<uint8_t> literal(288, 8);
      for (size_t i = 144; i < 256; ++i) literal[i] = 9;
      for (size_t i = 256; i < 280; ++i) literal[i] = 7;
      inflateBlock(in, Huffman(literal), Huffman(std::vector<uint8_t>(30, 5)), out);
    } else if (type == 2) {
      inflateDynamic(in, out);
    } else {
      throw std::runtime_error("PNG: a bad block type");
    }
  }
  return out;
}

inline uint32_t bigEndian(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. For 10, 20, 12 the estimate
// is 18, so b, 20, is taken.
inline uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p;
  int pb = p > b ? p - b : b - p;
  int pc = p > c ? p - c : c - p;
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

}  // namespace png_detail

// Throws std::runtime_error for anything it cannot read.
inline PngPixels readPng(std::string_view file) {
  using namespace png_detail;
  if (file.size() < 8 || file.substr(1, 3) != "PNG") throw std::runtime_error("not a PNG file");
  PngPixels png;
  int channels = 0;
  std::string data;
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = bigEndian(file, at);
    std::string_view type = file.substr(at + 4, 4);
    std::string_view body = file.substr(at + 8, length);
    if (type == "IHDR") {
      png.width = bigEndian(body, 0);
      png.height = bigEndian(body, 4);
      if (body[8] != 8 || body[12] != 0) throw std::runtime_error("PNG: not 8-bit, not plain");
      channels = body[9] == 2 ? 3 : body[9] == 6 ? 4 : 0;
      if (channels == 0) throw std::runtime_error("PNG: neither RGB nor RGBA");
    } else if (type == "IDAT") {
      // The pieces are joined before inflating, as the stream may be cut at any byte, even inside
      // a code.
      data.append(body);
    }
    // 12 is the length, type and checksum fields, 4 bytes each, around the body.
    at += 12 + length;
  }
  std::string raw = inflateZlib(data);
  size_t stride = static_cast<size_t>(png.width) * static_cast<size_t>(channels);
  // Each row has one filter byte before its samples: 2 RGB pixels take 7 bytes.
  if (raw.size() < (stride + 1) * png.height) throw std::runtime_error("PNG: too few pixels");
  // The row above the first counts as zeros.
  std::vector<uint8_t> previous(stride, 0);
  std::vector<uint8_t> row(stride);
  png.rgb.reserve(static_cast<size_t>(png.width) * png.height * 3);
  for (uint32_t y = 0; y < png.height; ++y) {
    const char* line = raw.data() + y * (stride + 1);
    auto filter = static_cast<uint8_t>(line[0]);
    for (size_t i = 0; i < stride; ++i) {
      int x = static_cast<uint8_t>(line[1 + i]);
      // a is the same channel one pixel to the left, already rebuilt; b is above it and c above
      // left. Left of the first pixel counts as 0.
      int a = i >= static_cast<size_t>(channels) ? row[i - static_cast<size_t>(channels)] : 0;
      int b = previous[i];
      int c = i >= static_cast<size_t>(channels) ? previous[i - static_cast<size_t>(channels)] : 0;
      int predicted = filter == 1   ? a
                      : filter == 2 ? b
                      : filter == 3 ? (a + b) / 2
                      : filter == 4 ? paeth(a, b, c)
                                    : 0;
      // The sum wraps at 256: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(x + predicted);
    }
    for (size_t i = 0; i < stride; i += static_cast<size_t>(channels)) {
      png.rgb.insert(png.rgb.end(), row.begin() + static_cast<long>(i),
                     row.begin() + static_cast<long>(i) + 3);
    }
    // Only after the pixels are copied out, leaving any alpha behind, does this row become the one
    // above; the old buffer is then fully overwritten.
    previous.swap(row);
  }
  return png;
}
