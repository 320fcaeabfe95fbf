/*
 * Keeps a count and a first text for each kind of report and merges the tallies of separate parts;
 * while a count is 0, that kind's first text means nothing.
 */
#include "io/code_reports.h"

void CodeReportTally::note(CodeReport kind, const ReportPlace& place) {
  Kind& counted = kinds[static_cast<size_t>(kind)];
  if (counted.count++ == 0) {
    counted.firstText = place.textAddress;
    counted.firstLabel.assign(place.label);
  }
}

void CodeReportTally::addLater(const CodeReportTally& later) {
  for (size_t i = 0; i < kCodeReportKinds; ++i) {
    if (kinds[i].count == 0) {
      kinds[i] = later.kinds[i];
    } else {
      kinds[i].count += later.kinds[i].count;
    }
  }
}

void CodeReportTally::addAlongside(const CodeReportTally& other) {
  for (size_t i = 0; i < kCodeReportKinds; ++i) {
    const Kind& theirs = other.kinds[i];
    if (theirs.count == 0) continue;
    // On equal addresses the first here stays. With 2 here from address 80 and 3 there from 32,
    // theirs is copied and 2 added: 5, first at 32.
    if (kinds[i].count == 0 || theirs.firstText < kinds[i].firstText) {
      uint64_t count = kinds[i].count;
      kinds[i] = theirs;
      kinds[i].count += count;
    } else {
      kinds[i].count += theirs.count;
    }
  }
}
