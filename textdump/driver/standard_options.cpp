/*
 * Answers a leading --help or --version on console.out, flushed before true is returned; anything
 * else writes nothing and returns false.
 */
#include "driver/standard_options.h"

#include "io/reports.h"

bool answerStandardOption(const std::vector<std::string>& args, Console& console) {
  if (args.empty()) return false;
  if (args[0] == "--help") {
    reportUsage(console.out);
  } else if (args[0] == "--version") {
    reportVersion(console.out);
  } else {
    return false;
  }
  console.out.flush();
  return true;
}
