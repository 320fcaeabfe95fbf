// The run state of textdump: one record, made at start, alive until exit. Every room
// receives from it what it needs; nothing reaches back here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "dump/dump_state.h"
#include "io/channels.h"
#include "io/work_pool.h"
#include "rom/rom_window.h"
#include "text/char_table.h"
#include "text/text_env.h"

// The console as the run sees it: standard output, standard error, standard input.
struct Console {
  Sink& out;
  Sink& err;
  std::function<int()> readChar;  // one character from standard input, -1 at its end
};

struct RunState {
  // threads: the pool's, as WorkPool takes it (0: one per core).
  explicit RunState(Console console, size_t threads = 0, const Tuning& tuning = {});
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;
  ~RunState();

  Console console;
  WorkPool pool;                     // the threads that share the long steps of a run
  Channels io;                       // console.out, outText, exitStatus
  std::vector<std::FILE*> romFiles;  // every image opened, closed only at the end of the run
  RomWindow rom;
  CharTable table;
  CodeSettings code;
  DumpState dump;
  int32_t nextSerial = 0;
  bool stopped = false;  // set by a fatal stop: the script reader returns at once

  TextEnv textEnv() { return TextEnv{table, rom, code, io}; }
  // Closes every image and the output text; the program does so before it returns.
  void closeFiles();
};

// Clears the written marks, empties textList, zeroes bankHigh, nextSerial and textNumber, and
// sets every bankLow to 0x7FFFFFFF. The rest of the state stays as it is.
void resetRunState(RunState& state);

// Flushes standard output, writes report to standard error, then reads one character of
// standard input, so that the message waits for the user.
void stopOnConsole(Console& console, const std::function<void(Sink& err)>& report);

// stopOnConsole with report(err, path); then the exit status is -1 and the run stops.
void fatalStop(RunState& state, void (*report)(Sink& err, std::string_view path),
               std::string_view path);
