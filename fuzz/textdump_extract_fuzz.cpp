// Fuzzes the string extraction over an image. The input is a mode byte (bit 0: texts of
// fixed length), table entries (a two-byte code, a length byte and the text, ended by
// FF FF FF), then the image. Texts are read one after another from address 0 until the
// image is passed; each must move the read position on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discard_sink.h"
#include "text/extract.h"

namespace {

// Takes table entries off the front of input.
void loadEntries(CharTable& table, std::string_view& input) {
  while (input.size() >= 3) {
    auto code =
        static_cast<uint16_t>(static_cast<uint8_t>(input[0]) << 8 | static_cast<uint8_t>(input[1]));
    size_t length = static_cast<uint8_t>(input[2]);
    input.remove_prefix(3);
    if (code == 0xFFFF && length == 0xFF) return;
    length = std::min(length, input.size());
    table.set(code, input.substr(0, length));
    input.remove_prefix(length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static DiscardSink console, listing;
  static Channels io(console);
  static RomWindow rom(io);
  static CharTable table;
  static CodeSettings settings;
  static TextEnv env{table, rom, settings, io};
  if (!io.outText.isOpen()) io.outText.openTarget(listing, "listing");
  bool fixedLength = (data[0] & 1) != 0;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  table.clear();
  loadEntries(table, input);
  rom.loadBytes(input);
  for (int texts = 0; rom.currentAddress() < rom.loadedCount() && texts < 4096; ++texts) {
    int32_t before = rom.currentAddress();
    if (fixedLength) {
      extractFixed(env);
    } else {
      extractTerminated(env);
    }
    if (rom.currentAddress() <= before) std::abort();  // every text moves the read on
  }
  return 0;
}
