// What the driver's tests share: a fresh folder per test as the working directory (removed
// at the end), files written and read back as bytes, and whole runs made in-process with
// memory consoles.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program.h"
#include "driver/run_state.h"
#include "driver/script_reader.h"
#include "file_bytes.h"
#include "io/sink.h"
#include "temp_folder.h"

class ScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempFolder>();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_->root());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    folder_.reset();
  }

  static void write(const std::string& name, std::string_view bytes) {
    writeFileBytes(name, bytes);
  }
  static std::string read(const std::string& name) { return readFileBytes(name); }
  // An image of size bytes of 0xEE with the given bytes placed at their addresses.
  static void writeImage(const std::string& name, size_t size,
                         const std::vector<std::pair<size_t, std::string>>& placed) {
    std::string image(size, '\xEE');
    for (const auto& [at, bytes] : placed) image.replace(at, bytes.size(), bytes);
    write(name, image);
  }
  // table.tbl with A, B and [END], and game.bin with the texts "AB" at 1200 and "BA" at 1210.
  static void writeTwoTextGame() {
    write("table.tbl", "41=A\n42=B\n00=[END]\n");
    writeImage("game.bin", 0x1300,
               {{0x1200, std::string("AB\0", 3)}, {0x1210, std::string("BA\0", 3)}});
  }

  // What one run left on the console, with its exit status.
  struct Outcome {
    int status;
    std::string out;
    std::string err;
    int charsRead;
  };
  // textdump with these arguments, on a console of its own.
  static Outcome runArgs(const std::vector<std::string>& args) {
    MemorySink runOut, runErr;
    int charsRead = 0;
    int status = runTextdump(args, Console{runOut, runErr, [&charsRead] {
                                             ++charsRead;
                                             return -1;
                                           }});
    return {status, runOut.text(), runErr.text(), charsRead};
  }
  // textdump DUMP_TEXT script.txt, with script as the script's bytes.
  static Outcome run(std::string_view script) {
    write("script.txt", script);
    return runArgs({"DUMP_TEXT", "script.txt"});
  }
  // The output text of a script that opens out.txt first and reports nothing.
  static std::string outTextOf(const std::string& body) {
    Outcome outcome = run("OUT_TEXT out.txt\n" + body);
    EXPECT_EQ(outcome.status, 0) << body;
    EXPECT_EQ(outcome.out, "") << body;
    return read("out.txt");
  }
  // The same run made on the fixture's console, with the state kept for a look at it.
  std::unique_ptr<RunState> runKeepingState(std::string_view script) {
    write("script.txt", script);
    auto state = std::make_unique<RunState>(Console{out, err, [] { return -1; }});
    resetRunState(*state);
    runScript(*state, "script.txt");
    return state;
  }

  MemorySink out;
  MemorySink err;

 private:
  std::unique_ptr<TempFolder> folder_;
  std::filesystem::path previous_;
};

// A LF turned into CR LF, as the output text stores it.
inline std::string crlf(std::string_view text) {
  std::string stored;
  for (char c : text) {
    if (c == '\n') stored.push_back('\r');
    stored.push_back(c);
  }
  return stored;
}

// Takes every entry off a list, front first.
inline std::vector<PointerEntry> drain(PointerList& list) {
  std::vector<PointerEntry> entries;
  while (!list.empty()) {
    entries.push_back(list.front());
    list.popFront();
  }
  return entries;
}
