/*
 * Turns UTF-8 into code page 932 with a single iconv call, and returns a bracketed text when that
 * fails, so that the comparison in the test fails visibly.
 */
#include "code_page.h"

#include <iconv.h>

std::string toCp932(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  // iconv_open reports a failure as (iconv_t)-1.
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return "(no CP932 converter)";
  }
  std::string in = utf8;
  // A character takes at most two bytes in CP932 and at least one in UTF-8, so twice the input is
  // always enough.
  std::string out(in.size() * 2 + 1, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return "(not convertible)";
  out.resize(out.size() - outLeft);
  return out;
}
