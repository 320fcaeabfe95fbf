#include "text/extract.h"

#include <span>

#include "text/code_output.h"

namespace {

constexpr int kFixedLength = 32;

void resetCodeSettings(TextEnv& env) {
  env.settings.codeSet = kPlainCodes;
  env.settings.byteOrder = kMsb;
}

// The image's bytes from the read position on, read here; writeBack() brings the image's
// read position up to date before anything else reads or reports it. Reading through
// RomWindow would store its position at every byte and reload it after every output write.
class ImageBytes {
 public:
  explicit ImageBytes(RomWindow& rom) : rom_(rom) { reload(); }
  // As RomWindow::tryRead.
  bool read(uint8_t& byte) {
    if (at_ == end_) {
      writeBack();
      return rom_.tryRead(byte);  // fails, as a read past the loaded bytes does
    }
    byte = *at_++;
    return true;
  }
  // Moves the image's read position to what has been read here.
  void writeBack() {
    rom_.moveOn(static_cast<int32_t>(at_ - from_));
    from_ = at_;
  }
  // Reads on from the image's read position, once something else has moved it.
  void reload() {
    std::span<const uint8_t> ahead = rom_.bytesAhead();
    from_ = at_ = ahead.data();
    end_ = at_ + ahead.size();
  }

 private:
  RomWindow& rom_;
  const uint8_t* from_;  // what the image's position stands at
  const uint8_t* at_;
  const uint8_t* end_;
};

// What the codes of a text become: written to the output text, or nothing at all, for
// a run that only needs to know where each text ends. The read position moves the same.
struct Written {
  TextEnv& env;
  void control(uint8_t code) { writeControlCode(env, code); }
  void code(ImageBytes& in, uint16_t code, bool twoBytes) {
    if (writeKnownCode(env, code, twoBytes)) return;
    in.writeBack();
    writeMissingCode(env, code, twoBytes);
  }
  void parameters(ImageBytes& in, int count) {
    in.writeBack();
    env.rom.dumpBytes(count);
    in.reload();
  }
  void lineEnd() { env.io.outText.put('\n'); }
  // "\n\n" closes the text; then the address range and the separator line.
  void footer(int32_t start) {
    Sink& out = env.io.outText;
    out.put("\n\n\n//[");
    out.hex(static_cast<uint32_t>(start), 6);
    out.put('-');
    out.hex(static_cast<uint32_t>(env.rom.currentAddress()), 6);
    out.put("]\n////////////////////////////////////////////////");
  }
};

struct Unwritten {
  void control(uint8_t) {}
  void code(ImageBytes&, uint16_t, bool) {}
  // A failed read does not move on, so stopping at the first is the same.
  void parameters(ImageBytes& in, int count) {
    uint8_t byte;
    for (int i = 0; i < count && in.read(byte); ++i) {
    }
  }
  void lineEnd() {}
  void footer(int32_t) {}
};

// Handles one byte of a terminated text; false once the text is over, at its 0x00 or at
// a read that failed (the code of a failed read is dropped, so the text cannot run on).
template <class Out>
bool takeTerminatedCode(ImageBytes& in, Out& out, uint8_t byte) {
  switch (byte) {
    case 0x00:
      out.control(byte);
      out.lineEnd();
      return false;
    case 0x01:
      out.control(byte);
      out.parameters(in, 2);
      out.lineEnd();
      return true;
    case 0x09:
    case 0x0A:
      out.control(byte);
      out.lineEnd();
      return true;
    case 0x0D:
      out.control(byte);
      return true;
    default:
      break;
  }
  if (!isLeadByte(byte)) {
    out.code(in, byte, false);
    return true;
  }
  uint8_t trail;
  if (!in.read(trail)) return false;
  out.code(in, static_cast<uint16_t>(byte << 8 | trail), true);
  return true;
}

template <class Out>
void terminated(TextEnv& env, Out out) {
  int32_t start = env.rom.currentAddress();
  resetCodeSettings(env);
  ImageBytes in(env.rom);
  uint8_t byte;
  while (in.read(byte) && takeTerminatedCode(in, out, byte)) {
  }
  in.writeBack();
  out.footer(start);
}

template <class Out>
void fixed(TextEnv& env, Out out) {
  int32_t start = env.rom.currentAddress();
  resetCodeSettings(env);
  ImageBytes in(env.rom);
  // A failed read still counts as a byte (0xFF), so the text always ends.
  for (int count = 0; count < kFixedLength;) {
    uint8_t byte;
    in.read(byte);
    ++count;
    if (isLeadByte(byte)) {
      uint8_t trail;
      in.read(trail);
      ++count;
      out.code(in, static_cast<uint16_t>(byte << 8 | trail), true);
    } else {
      out.code(in, byte, false);
    }
  }
  in.writeBack();
  out.footer(start);
}

}  // namespace

void extractTerminated(TextEnv& env) {
  terminated(env, Written{env});
}

void extractFixed(TextEnv& env) {
  fixed(env, Written{env});
}

void skipTerminated(TextEnv& env) {
  terminated(env, Unwritten{});
}

void skipFixed(TextEnv& env) {
  fixed(env, Unwritten{});
}
