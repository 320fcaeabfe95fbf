/*
 * Reads one text, extracting or skipping it, and widens the bank ranges by where the read began
 * and ended. Both entry points share one template, so seeking, mode choice and range noting cannot
 * drift apart. The seek must come first, since both bounds are taken from the read position.
 */
#include "dump/pass_step.h"

#include "dump/dump_state.h"
#include "text/extract.h"

namespace {

constexpr int32_t kBankShift = 16;

// Only banks 0 to FF have ranges; addresses outside them are not recorded.
void noteTextStart(PassCounters& counters, int32_t address) {
  if (!AddressFlags::inRange(address)) return;
  int32_t& low = counters.bankLow[static_cast<size_t>(address >> kBankShift)];
  if (address < low) low = address;
}

void noteTextEnd(PassCounters& counters, int32_t address) {
  if (!AddressFlags::inRange(address)) return;
  int32_t& high = counters.bankHigh[static_cast<size_t>(address >> kBankShift)];
  if (address > high) high = address;
}

template <bool kWritten>
void readTextBlock(PassCounters& counters, TextEnv& env, int32_t textAddress) {
  env.rom.seek(textAddress);
  noteTextStart(counters, env.rom.currentAddress());
  if (counters.dumpMode == 0) {
    kWritten ? extractTerminated(env) : skipTerminated(env);
  } else if (counters.dumpMode == 1) {
    kWritten ? extractFixed(env) : skipFixed(env);
  }
  // Start and end are filed separately: a read from 0x01FFF0 to 0x020010 can lower bankLow[1] and
  // raise bankHigh[2].
  noteTextEnd(counters, env.rom.currentAddress());
  // Written in every mode, even when no text was read.
  if (kWritten) env.io.outText.put("\n\n");
}

}  // namespace

void writeTextBlock(PassCounters& counters, TextEnv& env, int32_t textAddress) {
  readTextBlock<true>(counters, env, textAddress);
}

void skipTextBlock(PassCounters& counters, TextEnv& env, int32_t textAddress) {
  readTextBlock<false>(counters, env, textAddress);
}
