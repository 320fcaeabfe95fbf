// SHA-256 of a file, as lower-case hexadecimal: the fingerprint by which the benchmark
// knows that a faster textdump still writes the same listings.
#pragma once

#include <filesystem>
#include <string>

std::string sha256OfFile(const std::filesystem::path& path);
