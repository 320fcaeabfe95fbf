// The program's texts are written as escapes; here each is checked against the same text
// typed in this (UTF-8) file, and its code page 932 form against the system's converter.
#include <gtest/gtest.h>

#include <string>

#include "code_page.h"
#include "flatimg.h"

namespace {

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
