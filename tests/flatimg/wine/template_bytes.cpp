// An extended dialog template: its header, caption and font, then each control, every
// control starting on a four-byte boundary.
#include "template_bytes.h"

#include <cstdint>

namespace {

class Writer {
 public:
  void word(std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
  }
  void dword(std::uint32_t value) {
    word(static_cast<std::uint16_t>(value & 0xFFFF));
    word(static_cast<std::uint16_t>(value >> 16));
  }
  void text(const std::u16string& text) {
    for (char16_t c : text) word(c);
    word(0);
  }
  void alignToDword() {
    while (bytes.size() % 4 != 0) bytes.push_back('\0');
  }
  std::string bytes;
};

void control(Writer& out, std::uint32_t style, int x, int y, int cx, int cy, std::uint32_t id,
             std::uint16_t classAtom, const std::u16string& title) {
  out.alignToDword();
  out.dword(0);  // help identifier
  out.dword(0);  // extended style
  out.dword(style);
  for (int value : {x, y, cx, cy}) out.word(static_cast<std::uint16_t>(value));
  out.dword(id);
  out.word(0xFFFF);
  out.word(classAtom);
  out.text(title);
  out.word(0);  // no creation data
}

}  // namespace

std::string expectedDialogTemplate() {
  Writer out;
  out.word(1);            // version
  out.word(0xFFFF);       // extended template
  out.dword(0);           // help identifier
  out.dword(0x00000010);  // WS_EX_ACCEPTFILES
  out.dword(0x80CA0840);  // popup, caption, system menu, minimise box, font, centred
  out.word(2);            // controls
  for (int value : {0, 0, 172, 93}) out.word(static_cast<std::uint16_t>(value));
  out.word(0);  // no menu
  out.word(0);  // the standard dialog class
  out.text(u"Flatimg");
  out.word(10);                                              // points
  out.word(0);                                               // weight
  out.bytes.push_back('\0');                                 // not italic
  out.bytes.push_back('\1');                                 // character set 1
  out.text(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");  // "ＭＳ Ｐゴシック"
  control(out, 0x50010001, 129, 3, 36, 13, 1001, 0x0080, u"\u7D42\u4E86");  // button "終了"
  control(out, 0x50800844, 7, 18, 158, 68, 1002, 0x0081, u"");              // edit box
  return out.bytes;
}
