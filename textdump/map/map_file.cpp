/*
 * Writes the whole file under a second name first, so that path changes by the rename alone.
 */
#include "map/map_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "io/file_open.h"

bool writeBeside(const std::string& path, std::string_view bytes) {
  std::string beside = path + ".part";
  std::FILE* file = openFile(beside, FileMode::WriteBinary);
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close flushes what is still buffered, so its failure counts too; it runs even after a
  // short write.
  written = std::fclose(file) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(beside, path, error);
  if (!written || error) {
    std::filesystem::remove(beside, error);
    return false;
  }
  return true;
}
