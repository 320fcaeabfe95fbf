// The program's texts are written as escapes; here each is checked against the same text
// typed in this (UTF-8) file, and its code page 932 form against the system's converter.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "flatimg.h"

namespace {

std::string toCp932(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  // iconv_open reports a failure as (iconv_t)-1.
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return "(no CP932 converter)";
  }
  std::string in = utf8;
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

TEST(Texts, EachIsStoredAsItsCodePage932BytesAndShownAsUtf8) {
  const struct {
    const Text& text;
    const char* typed;
  } cases[] = {
      {texts::kReadError, "リードエラー！"},
      {texts::kUnsupported, "未対応のフォーマット"},
      {texts::kNotDim, ".dimファイルではありません"},
      {texts::kWriteError, "ライトエラー！"},
      {texts::kNotImageLine, ": イメージファイルではありません"},
      {texts::kWorking, ": Working..."},
      {texts::kOk, "OK!"},
      {texts::kComplete, "Complete."},
      {texts::kSeparator, "---------------------"},
      {texts::kBanner,
       "Flatimg v1.02 / Nov 13 1999\r\nここにイメージファイルをドロップしてください"},
      {texts::kCaption, "Flatimg"},
      {texts::kCannotOpen, "cannot open file"},
      {texts::kCannotCreate, "cannot create file"},
      {texts::kCannotAllocate, "cannot allocate memory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.text.utf8), c.typed);
    EXPECT_EQ(std::string(c.text.cp932), toCp932(c.typed)) << c.typed;
  }
  EXPECT_EQ(std::string(texts::kSeparator.cp932).size(), 21u);
}

}  // namespace
