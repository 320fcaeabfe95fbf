#include "driver/map_option.h"

#include <algorithm>

#include "io/file_identity.h"
#include "io/reports.h"
#include "map/draft_record.h"
#include "map/map_file.h"
#include "map/map_page.h"

namespace {

bool isRunFile(const RunState& state, const std::string& path) {
  std::optional<FileIdentity> identity = identityOfPath(path);
  if (!identity) return false;
  const std::vector<FileIdentity>& inputs = state.io.outText.inputs();
  if (std::find(inputs.begin(), inputs.end(), *identity) != inputs.end()) return true;
  return !state.io.outText.path().empty() && identityOfPath(state.io.outText.path()) == identity;
}

}  // namespace

std::optional<std::string> takeMapOption(std::vector<std::string>& args) {
  if (args.empty() || args[0] != "--map") return std::nullopt;
  std::string path = args.size() > 1 ? args[1] : std::string();
  args.erase(args.begin(), args.begin() + (args.size() > 1 ? 2 : 1));
  return path;
}

// Putting a 46 MB listing in place waits about 20 ms for the system to free the old one, with
// the CPU idle: the 4 ms of drawing the page of a 1M-line run go in that wait.
std::string closeFilesDrawingMap(RunState& state, const std::string& scriptPath) {
  state.pool.startAside([&state] { state.closeFiles(); });
  std::string page;
  try {
    state.rom.seek(0);
    MapSource source{state.rom.bytesAhead(), state.table, *state.dump.record, state.dump.bankLow,
                     state.dump.bankHigh,    scriptPath,  &state.pool};
    page = mapPage(source);
    // Unmapped while the listing closes rather than at the exit, which then took 0.8 ms
    // longer after a 1M-line run.
    state.dump.record->clear();
  } catch (...) {
    // The state is not left to the caller's handler while the files are still closing.
    state.pool.waitAside();
    throw;
  }
  state.pool.waitAside();
  return page;
}

bool writeDraftMap(const std::string& path, const ImageScan& scan, std::span<const uint8_t> image,
                   const CharTable& table, const std::vector<std::string>& inputs, Sink& err) {
  for (const std::string& input : inputs) {
    std::optional<FileIdentity> identity = identityOfPath(input);
    if (identity &&
        (identityOfPath(path) == identity || identityOfPath(path + ".part") == identity)) {
      reportMapIsRunFile(err, path);
      err.put('\n');
      return false;
    }
  }
  DraftRecord draft;
  recordDraft(scan, image, draft);
  MapSource source{image, table, draft.record, draft.bankLow, draft.bankHigh, "FIND_POINTERS"};
  if (path.empty() || !writeBeside(path, mapPage(source))) {
    reportCannotWriteMap(err, path);
    err.put('\n');
    return false;
  }
  return true;
}

void writeRunMap(RunState& state, const std::string& path, const std::string& page) {
  if (isRunFile(state, path) || isRunFile(state, path + ".part")) {
    reportMapIsRunFile(state.io.console, path);
    state.io.fail();
    return;
  }
  if (path.empty() || !writeBeside(path, page)) {
    reportCannotWriteMap(state.io.console, path);
    state.io.fail();
  }
}
