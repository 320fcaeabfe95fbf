// What a program that only moves textdump's bytes costs: it reads the script, the image
// and the table once and writes a file of the listing's size. Both go through one piece of
// memory, used again and again, so that the figure holds the moving of the bytes alone.
// Usage: bench_baseline OUTPUT SIZE INPUT...
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string piece(size_t{1} << 20, 'x');
  for (int i = 3; i < argc; ++i) {
    std::FILE* in = std::fopen(argv[i], "rb");
    if (in == nullptr) return 1;
    while (std::fread(piece.data(), 1, piece.size(), in) == piece.size()) {
    }
    std::fclose(in);
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  for (unsigned long long left = std::strtoull(argv[2], nullptr, 10); left > 0;) {
    size_t n = left < piece.size() ? static_cast<size_t>(left) : piece.size();
    if (std::fwrite(piece.data(), 1, n, out) != n) return 1;
    left -= n;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
