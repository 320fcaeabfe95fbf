/*
 * Creates a uniquely named folder under the system's temporary directory and later deletes it with
 * its contents.
 */
#include "temp_folder.h"

#include <unistd.h>

#include <stdexcept>

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "flatimg-XXXXXX").string();
  // mkdtemp writes the chosen name back into pattern.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}
