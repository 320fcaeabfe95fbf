#include "scan/table_finder.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

// A run this long that names this many texts is a table on its own; a shorter one needs
// a mapping that a longer table, the user or the plain file offset vouches for.
constexpr uint32_t kSureEntries = 8;
constexpr uint32_t kSureTexts = 4;
constexpr uint32_t kLeastEntries = 3;
constexpr uint32_t kShavedEnds = 8;
constexpr size_t kWideMappings = 4;
constexpr uint32_t kNearTexts = 0x400;
constexpr uint32_t kLargestGap = 0xFFFF;
// Starts tried per pair of gaps: a pair that many texts share votes for nothing in particular.
constexpr size_t kStartsPerGapPair = 8;
// A 16-bit table votes only for texts of its own 64 KiB segment: pairs of gaps that match
// by chance grow with the texts of the whole image, and votes from everywhere with the
// square of the image. A wider table may lie anywhere from its texts.
constexpr uint32_t kNearWindow = 0x10000;

struct GapIndex {
  std::vector<uint64_t> firstGaps = std::vector<uint64_t>((kLargestGap + 1) / 64 + 1);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (gap << 16 | next gap, start), sorted

  // Where the starts of each pair of gaps lie in pairs, by a hash of the pair: a search of
  // the pairs for every entry grew with the log of the texts, that is faster than the image.
  struct Slot {
    uint32_t key = 0;
    uint32_t first = 0;
    uint32_t count = 0;  // 0: empty
  };
  std::vector<Slot> slots;
  uint32_t mask = 0;
  static uint32_t hash(uint32_t key) { return key * 0x9E3779B1u; }
  void hashPairs() {
    size_t size = 16;
    while (size < 2 * pairs.size()) size *= 2;
    slots.assign(size, Slot{});
    mask = static_cast<uint32_t>(size - 1);
    for (size_t i = 0; i < pairs.size();) {
      size_t end = i;
      while (end < pairs.size() && pairs[end].first == pairs[i].first) ++end;
      uint32_t at = hash(pairs[i].first) & mask;
      while (slots[at].count != 0) at = (at + 1) & mask;
      slots[at] = {pairs[i].first, static_cast<uint32_t>(i), static_cast<uint32_t>(end - i)};
      i = end;
    }
  }
  const Slot* find(uint32_t key) const {
    for (uint32_t at = hash(key) & mask;; at = (at + 1) & mask) {
      if (slots[at].count == 0) return nullptr;
      if (slots[at].key == key) return &slots[at];
    }
  }

  bool hasGap(uint32_t gap) const {
    return gap - 1 < kLargestGap && ((firstGaps[gap / 64] >> (gap % 64)) & 1) != 0;
  }
};

// The differences of every three neighbouring text starts.
GapIndex indexGaps(const TextMap& texts) {
  GapIndex index;
  const auto& all = texts.texts();
  for (size_t i = 0; i + 2 < all.size(); ++i) {
    uint32_t g1 = all[i + 1].start - all[i].start;
    uint32_t g2 = all[i + 2].start - all[i + 1].start;
    if (g1 > kLargestGap || g2 > kLargestGap) continue;
    index.firstGaps[g1 / 64] |= uint64_t{1} << (g1 % 64);
    index.firstGaps[g2 / 64] |= uint64_t{1} << (g2 % 64);
    index.pairs.emplace_back(g1 << 16 | g2, all[i].start);
  }
  std::sort(index.pairs.begin(), index.pairs.end());
  index.hashPairs();
  return index;
}

struct Vote {
  uint32_t form;
  uint32_t k;
  uint32_t at;
  bool operator<(const Vote& o) const {
    return std::tie(form, k, at) < std::tie(o.form, o.k, o.at);
  }
};

void voteFor(const GapIndex& index, uint32_t g1, uint32_t g2, uint32_t value, uint32_t form,
             uint32_t at, uint32_t reach, std::vector<Vote>& votes) {
  if (!index.hasGap(g1) || !index.hasGap(g2)) return;
  uint32_t key = g1 << 16 | g2;
  const GapIndex::Slot* slot = index.find(key);
  if (slot == nullptr) return;
  auto first = index.pairs.begin() + slot->first;
  auto last = first + slot->count;
  // The starts nearest the entries: a table lies near its texts, and the first starts of
  // the image would leave every table far into it without a vote.
  auto near = slot->count <= kStartsPerGapPair
                  ? first
                  : std::lower_bound(first, last, std::make_pair(key, at));
  auto half = static_cast<ptrdiff_t>(kStartsPerGapPair / 2);
  auto from = near - std::min(half, near - first);
  auto to = from + std::min(static_cast<ptrdiff_t>(kStartsPerGapPair), last - from);
  from = std::max(first, to - static_cast<ptrdiff_t>(kStartsPerGapPair));
  for (auto it = from; it != to; ++it) {
    uint32_t start = it->second;
    if (start - at < reach || at - start < reach) votes.push_back({form, value - start, at});
  }
}

// Three neighbouring entries whose differences are those of three neighbouring texts, in
// either order, vote for the mapping that puts them there.
// The value of Width bytes at bytes[0], the width and order known when compiled: the vote
// reads every byte of the image in every form, and a loop over the bytes costs 3 times this.
template <int Width, bool BigEndian>
uint32_t valueAt(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 0; i < Width; ++i) value = value << 8 | bytes[BigEndian ? i : Width - 1 - i];
  return value;
}

template <int Width, bool BigEndian>
void voteInForm(const ScanField& field, uint32_t f, uint32_t s, const GapIndex& index,
                std::vector<Vote>& votes) {
  const uint8_t* image = field.image.data();
  uint32_t reach = Width == 2 ? kNearWindow : UINT32_MAX;
  for (uint32_t p = field.begin; p + 2 * s + Width <= field.end; ++p) {
    uint32_t v1 = valueAt<Width, BigEndian>(image + p);
    uint32_t v2 = valueAt<Width, BigEndian>(image + p + s);
    uint32_t up = v2 - v1, down = v1 - v2;
    if (up - 1 >= kLargestGap && down - 1 >= kLargestGap) continue;
    uint32_t v3 = valueAt<Width, BigEndian>(image + p + static_cast<size_t>(2) * s);
    if (up - 1 < kLargestGap) {
      voteFor(index, up, v3 - v2, v1, f, p, reach, votes);
    } else {
      voteFor(index, v2 - v3, down, v3, f, p, reach, votes);
    }
  }
}

std::vector<Vote> collectVotes(const ScanField& field, const std::vector<PointerForm>& forms,
                               const GapIndex& index) {
  using Voter = void (*)(const ScanField&, uint32_t, uint32_t, const GapIndex&, std::vector<Vote>&);
  static constexpr Voter kVoters[5][2] = {{nullptr, nullptr},
                                          {nullptr, nullptr},
                                          {voteInForm<2, false>, voteInForm<2, true>},
                                          {voteInForm<3, false>, voteInForm<3, true>},
                                          {voteInForm<4, false>, voteInForm<4, true>}};
  std::vector<Vote> votes;
  for (uint32_t f = 0; f < forms.size(); ++f) {
    const PointerForm& form = forms[f];
    kVoters[form.width][form.bigEndian ? 1 : 0](field, f, static_cast<uint32_t>(form.stride), index,
                                                votes);
  }
  std::sort(votes.begin(), votes.end());
  return votes;
}

// The distinct texts of run, and the texts of the image that begin among them.
void countTexts(const ScanField& field, FoundTable& run) {
  std::vector<uint32_t> offsets;
  offsets.reserve(run.count);
  for (uint32_t i = 0; i < run.count; ++i) {
    uint32_t at = run.address + i * run.form.stride;
    offsets.push_back(readValue(field.image, at, run.form.width, run.form.bigEndian) - run.k);
  }
  std::sort(offsets.begin(), offsets.end());
  run.distinct =
      static_cast<uint32_t>(std::unique(offsets.begin(), offsets.end()) - offsets.begin());
  const auto& texts = field.texts.texts();
  auto byStart = [](const DetectedText& t, uint32_t at) { return t.start < at; };
  auto first = std::lower_bound(texts.begin(), texts.end(), offsets.front(), byStart);
  auto last = std::lower_bound(texts.begin(), texts.end(), offsets[run.distinct - 1] + 1, byStart);
  run.spanned = static_cast<uint32_t>(std::max<ptrdiff_t>(last - first, 1));
}

bool entryLands(const ScanField& field, const PointerForm& form, uint32_t k, uint32_t at) {
  uint32_t offset = 0;
  return at >= field.begin && at + form.width <= field.end &&
         field.lands(readValue(field.image, at, form.width, form.bigEndian), k, offset);
}

// A run of one value, or of a few, lands on one text under some mapping: a table names
// many. And it names most of the texts of a block, where values that land by chance name
// texts scattered over the image.
bool namesSeveralTexts(const FoundTable& run) {
  return run.count >= kLeastEntries && run.distinct >= kLeastEntries &&
         run.distinct * 2 >= run.count && run.distinct * 2 >= run.spanned;
}

uint32_t entryOffset(const ScanField& field, const FoundTable& run, uint32_t index) {
  uint32_t at = run.address + index * run.form.stride;
  return readValue(field.image, at, run.form.width, run.form.bigEndian) - run.k;
}

// Entries whose texts lie far from the texts of the rest landed by chance: values around a
// table often land on some text of the window. The longest stretch of entries near the
// median text stays.
void trimStrays(const ScanField& field, FoundTable& run) {
  if (run.count < 2 * kLeastEntries) return;
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < run.count; ++i) offsets.push_back(entryOffset(field, run, i));
  auto middle = static_cast<ptrdiff_t>(offsets.size() / 2);
  std::vector<uint32_t> sorted = offsets;
  std::nth_element(sorted.begin(), sorted.begin() + middle, sorted.end());
  uint32_t median = sorted[static_cast<size_t>(middle)];
  auto distance = [median](uint32_t offset) {
    return offset > median ? offset - median : median - offset;
  };
  std::vector<uint32_t> distances;
  distances.reserve(offsets.size());
  for (uint32_t offset : offsets) distances.push_back(distance(offset));
  std::nth_element(distances.begin(), distances.begin() + middle, distances.end());
  uint32_t limit = std::max(distances[static_cast<size_t>(middle)] * 8, kNearTexts);
  size_t bestFirst = 0, bestCount = 0;
  for (size_t i = 0; i < offsets.size();) {
    if (distance(offsets[i]) > limit) {
      ++i;
      continue;
    }
    size_t first = i;
    while (i < offsets.size() && distance(offsets[i]) <= limit) ++i;
    if (i - first > bestCount) {
      bestFirst = first;
      bestCount = i - first;
    }
  }
  run.address += static_cast<uint32_t>(bestFirst) * run.form.stride;
  run.count = static_cast<uint32_t>(bestCount);
}

// A table has a few bytes before or after it whose values land by chance on the runs of
// code before its texts, and those spread what it names over many texts: the ends are
// shaved, one entry at a time from the end that spreads it the most, until it names most
// texts of its stretch.
void shaveEnds(const ScanField& field, FoundTable& run) {
  // Only a run that stays long enough to be sure alone is worth it.
  for (uint32_t shaved = 0; shaved < kShavedEnds && run.count > kSureEntries; ++shaved) {
    if (namesSeveralTexts(run)) return;
    FoundTable head = run, tail = run;
    head.address += run.form.stride;
    head.count--;
    tail.count--;
    countTexts(field, head);
    countTexts(field, tail);
    auto spread = [](const FoundTable& t) {
      return static_cast<int64_t>(t.spanned) - 2 * static_cast<int64_t>(t.distinct);
    };
    run = spread(head) <= spread(tail) ? head : tail;
  }
}

// The entries walked, first to last, and the run they hold once strays are trimmed.
struct Walk {
  FoundTable run;
  uint32_t first = 0;
  uint32_t last = 0;
  bool holds(uint32_t at) const {
    return at >= first && at <= last && (at - first) % run.form.stride == 0;
  }
};

// The run of entries that holds at, walked both ways under k.
Walk walkRun(const ScanField& field, const PointerForm& form, uint32_t k, uint32_t at) {
  auto s = static_cast<uint32_t>(form.stride);
  Walk walk;
  walk.first = at;
  while (walk.first >= field.begin + s && entryLands(field, form, k, walk.first - s)) {
    walk.first -= s;
  }
  walk.last = at;
  while (entryLands(field, form, k, walk.last + s)) walk.last += s;
  FoundTable& run = walk.run;
  run.address = walk.first;
  run.count = (walk.last - walk.first) / s + 1;
  run.form = form;
  run.k = k;
  if (run.count < kLeastEntries) return walk;  // most walks: a value that landed by chance
  trimStrays(field, run);
  countTexts(field, run);
  shaveEnds(field, run);
  return walk;
}

void walkVotedRuns(const ScanField& field, const std::vector<PointerForm>& forms,
                   const std::vector<Vote>& votes, std::vector<FoundTable>& runs) {
  // The last walk of each phase of the current form and mapping: votes come in order of
  // address, those of a table's other phases between its own.
  std::vector<Walk> lastOfPhase;
  for (size_t i = 0; i < votes.size(); ++i) {
    const Vote& vote = votes[i];
    const PointerForm& form = forms[vote.form];
    if (i == 0 || vote.form != votes[i - 1].form || vote.k != votes[i - 1].k) {
      lastOfPhase.assign(static_cast<size_t>(form.stride), Walk{});
    }
    Walk& last = lastOfPhase[vote.at % form.stride];
    if (last.run.count != 0 && last.holds(vote.at)) continue;
    if (!entryLands(field, form, vote.k, vote.at)) continue;
    last = walkRun(field, form, vote.k, vote.at);
    if (namesSeveralTexts(last.run)) runs.push_back(last.run);
  }
}

// Every run of a mapping that is known to hold, in each stride and phase; a 16-bit mapping
// only near the 64 KiB window that its values reach.
void walkMapping(const ScanField& field, const Mapping& mapping, std::vector<FoundTable>& runs) {
  uint32_t from = field.begin, to = field.end;
  if (mapping.width == 2) {
    int64_t window = static_cast<int32_t>(0u - mapping.k);
    from = static_cast<uint32_t>(std::clamp<int64_t>(window - 0x10000, field.begin, field.end));
    to = static_cast<uint32_t>(std::clamp<int64_t>(window + 0x20000, field.begin, field.end));
  }
  // Whether a value lands does not hang on the stride: one pass finds every landing, and
  // the runs of each stride are read from those alone.
  std::vector<uint32_t> landings;
  std::vector<uint64_t> landed((to - from) / 64 + 2);
  PointerForm any{mapping.width, mapping.bigEndian, mapping.width};
  for (uint32_t at = from; at + mapping.width <= to; ++at) {
    if (!entryLands(field, any, mapping.k, at)) continue;
    landings.push_back(at);
    landed[(at - from) / 64] |= uint64_t{1} << ((at - from) % 64);
  }
  auto landsAt = [&](uint32_t at) {
    uint32_t i = at - from;
    return at < to && ((landed[i / 64] >> (i % 64)) & 1) != 0;
  };
  for (const PointerForm& form : pointerForms(mapping.width, mapping.bigEndian ? 2 : 1)) {
    auto s = static_cast<uint32_t>(form.stride);
    for (uint32_t at : landings) {
      if (at >= from + s && landsAt(at - s)) continue;  // not the first entry of its run
      if (!landsAt(at + s) || !landsAt(at + 2 * s)) continue;
      Walk walk = walkRun(field, form, mapping.k, at);
      if (namesSeveralTexts(walk.run)) runs.push_back(walk.run);
    }
  }
}

// Of runs that share bytes, the one that explains the most bytes stays: a reading in the
// other byte order, another width or half the stride is a ghost of the true one.
std::vector<FoundTable> dropGhosts(std::vector<FoundTable> runs) {
  std::sort(runs.begin(), runs.end(), [](const FoundTable& a, const FoundTable& b) {
    return std::make_tuple(-static_cast<int64_t>(a.count) * a.form.width, a.form.stride,
                           a.address) <
           std::make_tuple(-static_cast<int64_t>(b.count) * b.form.width, b.form.stride, b.address);
  });
  std::map<uint32_t, uint32_t> taken;  // start -> end of the bytes of kept runs
  std::vector<FoundTable> kept;
  for (const FoundTable& run : runs) {
    uint32_t start = run.address, end = run.endAddress();
    auto next = taken.lower_bound(start);
    if (next != taken.end() && next->first < end) continue;
    if (next != taken.begin() && std::prev(next)->second > start) continue;
    taken[start] = end;
    kept.push_back(run);
  }
  std::sort(kept.begin(), kept.end(),
            [](const FoundTable& a, const FoundTable& b) { return a.address < b.address; });
  return kept;
}

// Long, naming as many texts as entries, nearly all of them texts that begin exactly and
// decode in full: in code, where runs of bytes that look like text lie close together, a
// run of values lands on the others.
bool longEnoughAlone(const ScanField& field, const FoundTable& run) {
  if (run.count < kSureEntries || run.distinct < kSureTexts || run.distinct * 4 < run.count * 3) {
    return false;
  }
  uint32_t solid = 0;
  for (uint32_t i = 0; i < run.count; ++i) {
    uint32_t offset = entryOffset(field, run, i);
    const DetectedText* text = field.texts.textHolding(offset);
    solid += field.texts.startsText(offset) && text->bad == 0 ? 1 : 0;
  }
  return solid * 4 >= run.count * 3;
}

// A short run is vouched for by a mapping only when it names every text of its stretch,
// each a text that begins exactly and, unless the mapping is the file offset itself,
// decodes in full.
bool namesAWholeBlock(const ScanField& field, const FoundTable& run) {
  if (run.spanned != run.distinct) return false;
  for (uint32_t i = 0; i < run.count; ++i) {
    uint32_t offset = entryOffset(field, run, i);
    const DetectedText* text = field.texts.textHolding(offset);
    if (!field.texts.startsText(offset) || (run.k != 0 && text->bad != 0)) return false;
  }
  return true;
}

// Values that all step by one number are a count or a size, not pointers to texts.
bool countsUp(const ScanField& field, const FoundTable& run) {
  std::map<uint32_t, uint32_t> steps;
  uint32_t most = 0;
  for (uint32_t i = 0; i + 1 < run.count; ++i) {
    most = std::max(most, ++steps[entryOffset(field, run, i + 1) - entryOffset(field, run, i)]);
  }
  return most * 4 >= (run.count - 1) * 3;
}

// A run that a known mapping, moved by a few bytes, explains: under that mapping its
// values land inside texts, which is what a decoy or a table of other data does.
bool landsInside(const ScanField& field, const FoundTable& run,
                 const std::vector<FoundTable>& sure) {
  for (const FoundTable& known : sure) {
    uint32_t shift = run.k - known.k;
    if (known.count <= run.count || shift == 0 || (shift > 0xFF && 0u - shift > 0xFF)) continue;
    uint32_t inside = 0;
    for (uint32_t i = 0; i < run.count; ++i) {
      uint32_t offset = entryOffset(field, run, i) + shift;
      const DetectedText* text = field.texts.textHolding(offset);
      inside += text != nullptr && text->start != offset ? 1 : 0;
    }
    if (inside * 2 >= run.count) return true;
  }
  return false;
}

std::set<std::tuple<int, bool, uint32_t>> sureMappings(const ScanField& field,
                                                       const std::vector<FoundTable>& runs,
                                                       const ScanOptions& options) {
  std::map<std::tuple<int, bool, uint32_t>, uint32_t> entries;
  for (const FoundTable& run : runs) {
    if (longEnoughAlone(field, run) || (run.k == 0 && namesAWholeBlock(field, run)) ||
        options.offset) {
      entries[{run.form.width, run.form.bigEndian, run.k}] += run.count;
    }
  }
  // A 16-bit mapping is walked over its window alone; a wider one over the whole image, so
  // only those that explain the most entries are kept (a program has one load address).
  std::vector<std::pair<uint32_t, std::tuple<int, bool, uint32_t>>> wide;
  std::set<std::tuple<int, bool, uint32_t>> sure;
  for (const auto& [mapping, count] : entries) {
    if (std::get<0>(mapping) == 2) {
      sure.insert(mapping);
    } else {
      wide.emplace_back(count, mapping);
    }
  }
  std::sort(wide.rbegin(), wide.rend());
  for (size_t i = 0; i < wide.size() && i < kWideMappings; ++i) sure.insert(wide[i].second);
  return sure;
}

}  // namespace

std::vector<FoundTable> findTables(const ScanField& field, const ScanOptions& options) {
  std::vector<PointerForm> forms = pointerForms(options.width, options.order);
  std::vector<FoundTable> runs;
  std::set<std::tuple<int, bool, uint32_t>> mappings;
  if (options.offset) {
    for (const PointerForm& form : forms) {
      mappings.insert({form.width, form.bigEndian, *options.offset});
    }
  } else {
    walkVotedRuns(field, forms, collectVotes(field, forms, indexGaps(field.texts)), runs);
    runs = dropGhosts(std::move(runs));
    mappings = sureMappings(field, runs, options);
  }
  for (const auto& [width, big, k] : mappings) walkMapping(field, {width, big, k}, runs);
  runs.erase(std::remove_if(runs.begin(), runs.end(),
                            [&](const FoundTable& run) { return countsUp(field, run); }),
             runs.end());
  runs = dropGhosts(std::move(runs));
  auto sure = sureMappings(field, runs, options);
  std::vector<FoundTable> alone;
  for (const FoundTable& run : runs) {
    if (longEnoughAlone(field, run)) alone.push_back(run);
  }
  std::vector<FoundTable> kept;
  for (FoundTable& run : runs) {
    if (landsInside(field, run, alone)) continue;
    bool vouched = sure.count({run.form.width, run.form.bigEndian, run.k}) != 0;
    run.sure = longEnoughAlone(field, run) || (vouched && namesAWholeBlock(field, run)) ||
               (options.offset && run.count >= kLeastEntries);
    kept.push_back(run);
  }
  return kept;
}

FoundTable readGivenTable(const ScanField& field, const ScanOptions& options) {
  FoundTable best;
  uint32_t at = *options.tableAddress;
  uint32_t wanted = options.count.value_or(UINT32_MAX);
  for (const PointerForm& form : pointerForms(options.width, options.order)) {
    if (at + form.width > field.image.size()) continue;
    std::vector<uint32_t> ks;
    if (options.offset) {
      ks.push_back(*options.offset);
    } else {
      // The first entry names one of the texts: each text it may name gives a mapping.
      uint32_t first = readValue(field.image, at, form.width, form.bigEndian);
      for (const DetectedText& text : field.texts.texts()) ks.push_back(first - text.start);
    }
    for (uint32_t k : ks) {
      uint32_t count = 0;
      while (count < wanted && entryLands(field, form, k, at + count * form.stride)) ++count;
      // Without a count or a mapping, a first value lands on some text under some mapping:
      // a table is a few entries that land under one.
      bool enough = options.count ? count == wanted : options.offset || count >= kLeastEntries;
      if (count > best.count && enough) {
        best.address = at;
        best.count = count;
        best.form = form;
        best.k = k;
      }
    }
  }
  if (best.count > 0) {
    countTexts(field, best);
    best.sure = true;
  }
  return best;
}
