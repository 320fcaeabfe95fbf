// What a program that only moves textdump's bytes costs: it reads the script, the image
// and the table once and writes a file of the listing's size.
// Usage: bench_baseline OUTPUT SIZE INPUT...
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string bytes;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string output(std::strtoull(argv[2], nullptr, 10), 'x');
  std::ofstream(argv[1], std::ios::binary) << output;
  return 0;
}
