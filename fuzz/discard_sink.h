// A console that takes everything and keeps nothing: the fuzz targets run millions of
// inputs and look only at what the run does, not at what it says.
#pragma once

#include "io/sink.h"

class DiscardSink final : public Sink {
 protected:
  bool emit(std::string_view) override { return true; }
};
