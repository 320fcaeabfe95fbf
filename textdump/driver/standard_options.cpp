#include "driver/standard_options.h"

#include "project_version.h"

const std::string_view kUsageText =
    "usage: textdump DUMP_TEXT SCRIPT\n"
    "       textdump --help | --version\n"
    "\n"
    "Runs the dump script SCRIPT. The script names an image (read as raw bytes), a\n"
    "character table and an output text, and lists the pointers of the image; every text\n"
    "they point to is decoded through the table and written into the output text, a\n"
    "listing that is also an insertion script (CR LF line ends). Reports go to standard\n"
    "output and make the exit status -1. A missing script, image or output text stops\n"
    "the run with a line on standard error, after a key press.\n"
    "\n"
    "The users' guide is share/doc/pc98-text-tools/users-guide.md in the folder the\n"
    "package was unpacked or installed into; the manual page is textdump(1).\n";

bool answerStandardOption(const std::vector<std::string>& args, Console& console) {
  if (args.empty()) return false;
  if (args[0] == "--help") {
    console.out.put(kUsageText);
  } else if (args[0] == "--version") {
    console.out.put("textdump ");
    console.out.put(kProjectVersion);
    console.out.put("\n");
  } else {
    return false;
  }
  console.out.flush();
  return true;
}
