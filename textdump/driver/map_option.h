// `textdump --map FILE DUMP_TEXT script`: the run also draws its coverage map into FILE.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "scan/image_scan.h"

// Takes "--map FILE" off the front of args and returns FILE; nothing when args does not
// begin with "--map" (args then stay as they are).
std::optional<std::string> takeMapOption(std::vector<std::string>& args);

// After a run that kept state.dump.record: closes the run's files (RunState::closeFiles())
// on a helper of the pool while the map page of the image, the table and the record is
// drawn, and returns the page once both are done. What the closing throws is rethrown.
std::string closeFilesDrawingMap(RunState& state, const std::string& scriptPath);

// Once the run's files are closed: writes page to path, unless path (or the file beside
// it that the page is first written to) is one of the run's inputs or its listing. A map
// not written is reported and makes the exit status -1.
void writeRunMap(RunState& state, const std::string& path, const std::string& page);

// FIND_POINTERS --map path: the page of what the draft of scan found and left in image,
// unless path (or the file beside it) is one of inputs. False, with a line on err, when
// the map is not written.
bool writeDraftMap(const std::string& path, const ImageScan& scan, std::span<const uint8_t> image,
                   const CharTable& table, const std::vector<std::string>& inputs, Sink& err);
