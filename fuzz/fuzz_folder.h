// What the fuzz targets share: a folder of their own per process, so that parallel workers
// never write the same file names, and small file and console helpers.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// Where the folders go: memory where the system offers it, since a disk file system spends
// far longer on the file writes of each input than the code under test does.
inline std::filesystem::path folderRoot() {
  std::error_code error;
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error)) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

// A fresh folder, removed when the process ends normally; its name starts with prefix.
// With asWorkingDirectory it becomes the working directory, for targets whose input names
// files by relative paths: give such a target its corpus by absolute paths.
inline const std::filesystem::path& ownFolder(const char* prefix, bool asWorkingDirectory = false) {
  static const std::filesystem::path folder = [prefix, asWorkingDirectory] {
    std::string pattern = (folderRoot() / prefix).string() + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    if (asWorkingDirectory) std::filesystem::current_path(pattern);
    return std::filesystem::path(pattern);
  }();
  // Registered once the folder is made, so that it runs before the folder's destructor.
  static const int removal = std::atexit([] {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
  });
  (void)removal;
  return folder;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of the file at path, which is then removed.
inline std::string takeFile(const std::filesystem::path& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      bytes.append(buffer, got);
    std::fclose(file);
  }
  std::remove(path.c_str());
  return bytes;
}

// Splits input at "\n@@\n" into count parts; missing parts are empty.
inline void splitParts(std::string_view input, std::string_view* parts, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    size_t at = i + 1 < count ? input.find("\n@@\n") : std::string_view::npos;
    parts[i] = input.substr(0, at);
    input = at == std::string_view::npos ? std::string_view() : input.substr(at + 4);
  }
}

}  // namespace fuzz
