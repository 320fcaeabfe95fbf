// Fuzzes the table loader: the input is a table file.
#include <cstddef>
#include <cstdint>

#include "discard_sink.h"
#include "fuzz_folder.h"
#include "text/char_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto path = (fuzz::ownFolder("textdump_table_fuzz") / "table.tbl").string();
  static DiscardSink console;
  static Channels io(console);
  static CharTable table;
  fuzz::writeFile(path, {reinterpret_cast<const char*>(data), size});
  loadTable(table, path, io);
  return 0;
}
