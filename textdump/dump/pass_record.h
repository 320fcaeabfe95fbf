// What the dump passes of a run did with the image, kept for the coverage map while one
// is asked for; a pass keeps nothing of it unless handed a record. The bytes of the texts
// read are marked in a plane, one byte per address, that the segments of a spread pass mark
// at once (the texts of a pass never overlap); the pointers, what is rare and what needs
// a label are noted by each walk on its own and handed on in the pass's order, so that
// the record is the same however the pass was spread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "dump/pointer_entry.h"

enum class SpanKind : uint8_t { kCodeBlock, kMissedText };

// A code block (the bytes its text took), or a missed text: end is then the read position
// that had already passed its begin.
struct RecordedSpan {
  int32_t begin = 0;
  int32_t end = 0;
  SpanKind kind = SpanKind::kCodeBlock;

  bool operator==(const RecordedSpan&) const = default;
};

// The first text a walk listed in a granule of PassRecord::noteBytes() bytes, with the label
// of its first pointer.
struct TextNote {
  int32_t begin = 0;
  int32_t end = 0;
  uint8_t labelLength = 0;
  char label[sizeof PointerEntry::label] = {};

  std::string_view labelText() const { return {label, labelLength}; }
};

// A pointer of the script: where it is stored (in the image its pass read), the bytes it
// takes, and the text it names.
struct RecordedPointer {
  uint32_t at : 24;
  uint32_t width : 8;  // the entry's stride, or 2 when that is not 1 to 4
  int32_t textAddress;
};

// The texts and pointers of each walk are a run of their own, so that a spread pass hands
// on a segment's without copying them.
struct WalkNotes {
  std::vector<RecordedSpan> spans;
  std::vector<std::vector<TextNote>> textRuns;
  std::vector<std::vector<RecordedPointer>> pointerRuns;  // in the order the walks met them
  uint64_t listedTexts = 0;
  uint64_t pointers = 0;  // of every entry with a pointer, also those outside the planes

  // Moves other's notes behind these, as if one walk had made both.
  void append(WalkNotes& other);
};

class PassRecord;

// What one walk of a pass (the pass on one thread, or one segment of a spread pass) records.
class WalkRecorder {
 public:
  explicit WalkRecorder(PassRecord& record) : record_(record) {}

  // An entry's text read from begin to end; its pointer is noted by pointer(). A text
  // read with no report of a code the table lacks is marked so (mayLackCodes false),
  // and the map does not read it again for such codes.
  void listed(const PointerEntry& entry, int32_t end, bool mayLackCodes = true);
  // An entry that has a pointer (pointerAddress not kNone).
  void pointer(const PointerEntry& entry);
  void missed(const PointerEntry& entry, int32_t readAddress);
  void code(int32_t begin, int32_t end);
  // A walk of about `entries` entries follows: room for their pointers is made at once,
  // at the first that lies in the image (when none does, no room is taken).
  void expect(size_t entries);

  WalkNotes notes;
  // Ready for another segment: nothing noted, the granule of the last text forgotten.
  void restart() {
    notes = WalkNotes();
    pointers_ = nullptr;
    expected_ = 0;
    texts_ = nullptr;
    lastGranule_ = -1;
  }

 private:
  PassRecord& record_;
  std::vector<RecordedPointer>* pointers_ = nullptr;  // the walk's run in notes.pointerRuns
  size_t expected_ = 0;                               // the room its run is made with
  std::vector<TextNote>* texts_ = nullptr;            // the walk's run in notes.textRuns
  int64_t lastGranule_ = -1;
};

class PassRecord {
 public:
  static constexpr int32_t kSize = 0x1000000;  // addresses 0 to 0xFFFFFF, as the marks
  static constexpr uint8_t kTextByte = 1;      // in textAt(): a byte of a listed text
  static constexpr uint8_t kTextStart = 2;     // its first byte
  static constexpr uint8_t kCheckedStart = 3;  // the first byte of one read without a
                                               // report of a code the table lacks
  static constexpr int32_t kGranulesPerRow = 1024;

  PassRecord();

  // Before a pass, with the size of the image loaded: the first call sets noteBytes(), the
  // least power of two that cuts a bank (or the whole image, when shorter) into at most
  // kGranulesPerRow granules.
  void prepare(int32_t imageSize);
  // 0 until prepare() is called.
  int32_t noteBytes() const { return noteBytes_; }
  // What prepare() sets noteBytes() to for an image of imageSize bytes.
  static int32_t granuleBytes(int32_t imageSize);

  uint8_t textAt(int32_t address) const { return texts_.at(address); }
  // The plane of textAt() for addresses 0 to kSize - 1; nullptr before prepare().
  const uint8_t* textPlane() const { return texts_.data(); }

  // The notes of every walk so far, in the order of the passes.
  WalkNotes notes;
  // The recorder of the pass on the caller's thread; its notes join `notes` after each pass.
  WalkRecorder& callerWalk() { return callerWalk_; }
  // Frees the plane and the notes, as if nothing were recorded; noteBytes() stays.
  void clear() {
    texts_ = Plane();
    notes = WalkNotes();
    callerWalk_.restart();
  }
  void endPass() {
    notes.append(callerWalk_.notes);
    callerWalk_.restart();
  }

 private:
  friend class WalkRecorder;

  // A plane of kSize bytes, zero until marked; the system maps only pages that are marked.
  class Plane {
   public:
    uint8_t* bytes();
    const uint8_t* data() const { return bytes_.get(); }
    uint8_t at(int32_t address) const {
      return bytes_ != nullptr && address >= 0 && address < kSize ? bytes_.get()[address] : 0;
    }

   private:
    struct Free {
      void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
  };

  Plane texts_;            // written by one walk for each text: the texts of a pass never overlap
  int32_t imageSize_ = 0;  // of the pass under way, as prepare() was told
  int32_t noteBytes_ = 0;
  int noteShift_ = 0;
  WalkRecorder callerWalk_{*this};
};
