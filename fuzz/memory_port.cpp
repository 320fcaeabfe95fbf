// The in-memory port: every function of the port's half of flatimg.h over memory_port's
// folder. An open file is a slot in a small table: its bytes and its position.
#include "memory_port.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "flatimg.h"

namespace memory_port {

// The map is built on the first call and handed out by reference, so what a test puts in and what
// the port changes are the same entries, and they stay until erased.
std::map<std::string, Entry>& folder() {
  static std::map<std::string, Entry> entries;
  return entries;
}

namespace {

// Bytes that no entry and no open file holds any more are handed out again, memory and all:
// fresh pages for every megabyte cost more than the conversion itself.
std::shared_ptr<Bytes> freeBytes() {
  static std::vector<std::shared_ptr<Bytes>> pool;
  for (const std::shared_ptr<Bytes>& bytes : pool) {
    // The pool's own pointer counts as one, so 1 means nobody else holds the bytes; a file that is
    // both in the folder and open counts 3.
    if (bytes.use_count() == 1) {
      bytes->clear();
      return bytes;
    }
  }
  pool.push_back(std::make_shared<Bytes>());
  // Room for a full image up front, so that appends up to that size don't reallocate.
  pool.back()->reserve(std::size_t{kTrackCount} * kTrackSize);
  return pool.back();
}

}  // namespace

Entry file(const Bytes& bytes, bool writeProtected) {
  Entry entry;
  entry.bytes = freeBytes();
  append(*entry.bytes, bytes.data(), bytes.size());
  entry.writeProtected = writeProtected;
  return entry;
}

Entry takeFile(Bytes& bytes) {
  Entry entry;
  entry.bytes = freeBytes();
  // The storage changes hands both ways: the entry gets the caller's block, the caller the pooled
  // one, emptied.
  entry.bytes->swap(bytes);
  bytes.clear();
  return entry;
}

namespace {

int shownFailures = 0;

// A slot is free while bytes is null. Only reads and block copies use position; writes append.
struct OpenFile {
  std::shared_ptr<Bytes> bytes;
  std::size_t position = 0;
  bool writable = false;
};

std::vector<OpenFile>& openFiles() {
  // The table never grows, so references from openFile stay valid while another file is opened.
  static std::vector<OpenFile> files(8);
  return files;
}

// Needs a number that take gave out, not kNoFile: the index is not checked.
OpenFile& openFile(PortFile file) {
  return openFiles()[static_cast<std::size_t>(file)];
}

// Picks the lowest free slot, so a closed file's number is soon reused; with all eight in use the
// open fails.
PortFile take(std::shared_ptr<Bytes> bytes, bool writable) {
  std::vector<OpenFile>& files = openFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].bytes == nullptr) {
      files[i] = {std::move(bytes), 0, writable};
      return static_cast<PortFile>(i);
    }
  }
  return kNoFile;
}

// The entry a path leads to through links; nullptr for none or a loop.
const Entry* resolve(const char* path) {
  std::string name = path;
  // Eight lookups: a chain of seven links still reaches its file, an eighth link gives nullptr, as
  // a loop does.
  for (int hops = 0; hops < 8; ++hops) {
    const auto found = folder().find(name);
    if (found == folder().end()) return nullptr;
    if (found->second.kind != Entry::Kind::kLink) return &found->second;
    name = found->second.target;
  }
  return nullptr;
}

}  // namespace

int takeShownFailures() {
  return std::exchange(shownFailures, 0);
}

}  // namespace memory_port

using memory_port::Entry;

PortFile portOpenSource(const char* path) {
  const Entry* entry = memory_port::resolve(path);
  if (entry == nullptr || entry->kind != Entry::Kind::kFile) return kNoFile;
  // The slot shares the entry's bytes, so the open file outlives a removal or replacement of its
  // name.
  return memory_port::take(entry->bytes, false);
}

// Links are not followed here: even one that leads nowhere takes the name. A full table also gives
// kNoFile, but with nameTaken false and no entry left behind.
PortFile portCreateNew(const char* path, bool* nameTaken) {
  *nameTaken = memory_port::folder().count(path) != 0;
  if (*nameTaken) return kNoFile;
  Entry entry = memory_port::file({});
  const PortFile file = memory_port::take(entry.bytes, true);
  if (file != kNoFile) memory_port::folder().emplace(path, std::move(entry));
  return file;
}

bool portRead(PortFile file, void* buffer, std::uint32_t size, std::uint32_t* delivered) {
  memory_port::OpenFile& open = memory_port::openFile(file);
  // A position past the end must not wrap the unsigned difference: size 100 and position 150 leave
  // 0, not a huge count.
  const std::size_t left = open.bytes->size() - std::min(open.position, open.bytes->size());
  *delivered = static_cast<std::uint32_t>(std::min<std::size_t>(size, left));
  if (*delivered != 0) std::memcpy(buffer, open.bytes->data() + open.position, *delivered);
  open.position += *delivered;
  return true;
}

bool portWrite(PortFile file, const void* buffer, std::uint32_t size) {
  memory_port::OpenFile& open = memory_port::openFile(file);
  if (!open.writable) std::abort();
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  memory_port::append(*open.bytes, bytes, size);
  return true;
}

// Copies whole tracks only: with two and a half left and count 4, two are copied, the position
// moves by two and the result is kReadFailed. The two files must not share bytes, since growing
// the output could move what at points to.
PortCopy portCopyBlocks(PortFile source, PortFile output, int count, unsigned char* /*buffer*/,
                        int* copied) {
  memory_port::OpenFile& from = memory_port::openFile(source);
  const std::size_t left = from.bytes->size() - std::min(from.position, from.bytes->size());
  *copied = static_cast<int>(std::min<std::size_t>(left / kTrackSize, count));
  const std::size_t size = static_cast<std::size_t>(*copied) * kTrackSize;
  const unsigned char* at = from.bytes->data() + from.position;
  memory_port::OpenFile& to = memory_port::openFile(output);
  if (!to.writable) std::abort();
  memory_port::append(*to.bytes, at, size);
  from.position += size;
  return *copied == count ? PortCopy::kCopied : PortCopy::kReadFailed;
}

bool portSeek(PortFile file, std::uint64_t offset) {
  // An offset past the end is accepted; reads from there deliver 0 bytes and still succeed.
  memory_port::openFile(file).position = static_cast<std::size_t>(offset);
  return true;
}

std::uint64_t portSizeOf(PortFile file) {
  return memory_port::openFile(file).bytes->size();
}

bool portSync(PortFile /*file*/) {
  return true;
}

bool portClose(PortFile file) {
  // Dropping the pointer frees the slot; the bytes live on if an entry holds them.
  memory_port::openFile(file) = {};
  return true;
}

bool portIsNamed(PortFile file, const char* path) {
  const auto found = memory_port::folder().find(path);
  // Compares the shared pointer, not the contents: a hard link matches, while a symbolic link or
  // an equal copy does not.
  return found != memory_port::folder().end() && found->second.kind == Entry::Kind::kFile &&
         found->second.bytes == memory_port::openFile(file).bytes;
}

PortNaming portRename(const char* from, const char* to, bool replace) {
  auto& entries = memory_port::folder();
  const auto taken = entries.find(to);
  if (taken != entries.end()) {
    // Checked before from is looked up, so a taken name is reported even when from is missing.
    if (!replace) return PortNaming::kNameTaken;
    const Entry& old = taken->second;
    if (old.kind != Entry::Kind::kLink && (old.kind != Entry::Kind::kFile || old.writeProtected)) {
      return PortNaming::kFailed;
    }
  }
  const auto moved = entries.find(from);
  if (moved == entries.end()) return PortNaming::kFailed;
  // Moved out before the erase, so that renaming a file to its own name puts it back instead of
  // losing it.
  Entry entry = std::move(moved->second);
  entries.erase(moved);
  entries[to] = std::move(entry);
  return PortNaming::kNamed;
}

void portRemove(const char* path) {
  memory_port::folder().erase(path);
}

void portShowFailure(const char* /*path*/, const char* /*message*/) {
  ++memory_port::shownFailures;
}

void portSetMessageOwner(void* /*window*/) {}
