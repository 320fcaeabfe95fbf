// What a program that only moves textdump's bytes costs: it reads the script, the image
// and the table once and writes a file of the listing's size. Both go through one piece of
// memory, used again and again, so that the figure holds the moving of the bytes alone.
// The file is written beside OUTPUT and put in place over the earlier one as textdump puts
// its listing (an exchange of the two names, then the old file removed), since an earlier
// output may only be replaced by a complete one.
// Usage: bench_baseline OUTPUT SIZE INPUT...
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool putInPlace(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    return ::unlink(from.c_str()) == 0;
  }
  if (errno != ENOENT) return false;
#endif
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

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
  std::string beside = std::string(argv[1]) + ".new";
  std::FILE* out = std::fopen(beside.c_str(), "wb");
  if (out == nullptr) return 1;
  for (unsigned long long left = std::strtoull(argv[2], nullptr, 10); left > 0;) {
    size_t n = left < piece.size() ? static_cast<size_t>(left) : piece.size();
    if (std::fwrite(piece.data(), 1, n, out) != n) return 1;
    left -= n;
  }
  if (std::fclose(out) != 0) return 1;
  return putInPlace(beside, argv[1]) ? 0 : 1;
}
