// Every line the programs can print is explained in the users' guide. The lines are taken
// from the string literals of the code that prints them (the files listed one a line in
// CONSOLE_SOURCES), so that a new message fails here until the guide tells what it means. Adjacent
// literals are joined, as the compiler joins them; each text is cut into its lines, and
// every line that holds words (two ASCII letters, or any Japanese) must stand in the
// guide as it is. Texts that are not UTF-8 are the code page 932 twins of the UTF-8 texts
// beside them, which the guide shows.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the body of one literal, from just after its opening quote; at leaves the
// closing quote behind.
std::string decodeLiteral(const std::string& code, size_t& at) {
  std::string bytes;
  while (at < code.size() && code[at] != '"') {
    char c = code[at++];
    if (c != '\\' || at >= code.size()) {
      bytes += c;
      continue;
    }
    char e = code[at++];
    if (e == 'x') {
      int value = 0;
      while (at < code.size() && hexDigit(code[at]) >= 0) value = value * 16 + hexDigit(code[at++]);
      bytes += static_cast<char>(value);
    } else if (e >= '0' && e <= '7') {
      int value = e - '0';
      for (int n = 0; n < 2 && at < code.size() && code[at] >= '0' && code[at] <= '7'; ++n) {
        value = value * 8 + (code[at++] - '0');
      }
      bytes += static_cast<char>(value);
    } else {
      bytes += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
  }
  ++at;
  return bytes;
}

// The string literals of a C++ source, adjacent ones joined; comments, character literals
// and the names of included headers are passed over.
std::vector<std::string> literalsOf(const std::string& code) {
  std::vector<std::string> texts;
  bool joinNext = false;
  size_t at = 0;
  while (at < code.size()) {
    if (code.compare(at, 2, "//") == 0 || code.compare(at, 8, "#include") == 0) {
      at = code.find('\n', at);
      if (at == std::string::npos) break;
    } else if (code.compare(at, 2, "/*") == 0) {
      at = code.find("*/", at);
      if (at == std::string::npos) break;
      at += 2;
    } else if (code[at] == '\'') {
      at = code.find('\'', at + (code[at + 1] == '\\' ? 3 : 2)) + 1;
      joinNext = false;
    } else if (code[at] == '"') {
      ++at;
      std::string text = decodeLiteral(code, at);
      if (joinNext) {
        texts.back() += text;
      } else {
        texts.push_back(text);
      }
      joinNext = true;
    } else {
      if (!std::isspace(static_cast<unsigned char>(code[at]))) joinNext = false;
      ++at;
    }
  }
  return texts;
}

bool isUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int trail = byte < 0x80           ? 0
                : (byte >> 5) == 0x06 ? 1
                : (byte >> 4) == 0x0E ? 2
                : (byte >> 3) == 0x1E ? 3
                                      : -1;
    if (trail < 0 || i + trail >= text.size()) return false;
    for (int k = 1; k <= trail; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += 1 + trail;
  }
  return true;
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \r\t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \r\t");
  return text.substr(first, last - first + 1);
}

// A line that says something: two ASCII letters, or text beyond ASCII.
bool holdsWords(const std::string& line) {
  int letters = 0;
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if (std::isalpha(static_cast<unsigned char>(c))) ++letters;
  }
  return letters >= 2;
}

TEST(UsersGuide, ExplainsEveryLineTheProgramsCanPrint) {
  const std::string guide = readFile(USERS_GUIDE);
  int checked = 0;
  for (const std::string& source : split(readFile(CONSOLE_SOURCES), '\n')) {
    SCOPED_TRACE(source);
    for (const std::string& text : literalsOf(readFile(source))) {
      if (!isUtf8(text)) continue;
      for (const std::string& piece : split(text, '\n')) {
        const std::string line = trimmed(piece);
        if (!holdsWords(line)) continue;
        ++checked;
        EXPECT_NE(guide.find(line), std::string::npos) << "the guide lacks: " << line;
      }
    }
  }
  EXPECT_GT(checked, 20) << "the sources gave too few lines; is CONSOLE_SOURCES right?";
}

TEST(UsersGuide, LinesAreTakenFromLiteralsAsTheCompilerSeesThem) {
  const std::string code =
      "// \"not this\"\n#include \"header.h\"\n"
      "put(\"\\nCODE = \"); char q = '\"'; f(\"a\" /* c */ \"b\\x41\\101\", \"next\");\n";
  EXPECT_EQ(literalsOf(code), (std::vector<std::string>{"\nCODE = ", "abAA", "next"}));
  EXPECT_TRUE(isUtf8("OK! \xe3\x83\xaa"));
  EXPECT_FALSE(isUtf8("\x83\x8a\x81\x5b"));  // code page 932
  EXPECT_FALSE(isUtf8("\xe3\x83"));
  EXPECT_FALSE(holdsWords(" (@ "));
  EXPECT_TRUE(holdsWords("OK!"));
}

}  // namespace
