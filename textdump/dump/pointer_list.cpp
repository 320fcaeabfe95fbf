#include "dump/pointer_list.h"

#include <algorithm>
#include <iterator>

namespace {

// Below this many read entries the run is not worth compacting.
constexpr size_t kCompactAt = 4096;

}  // namespace

bool PointerList::Before::operator()(const Item& a, const Item& b) const {
  if (a.entry.textAddress != b.entry.textAddress) {
    return a.entry.textAddress < b.entry.textAddress;
  }
  if (a.entry.pointerAddress != b.entry.pointerAddress) {
    return a.entry.pointerAddress < b.entry.pointerAddress;
  }
  return a.order < b.order;
}

// Many arrivals at once are sorted together with everything that waits; a few go to the
// heap. Rebuilding only when the arrivals outnumber the rest keeps it O(n log n) overall.
void PointerList::settle() const {
  if (incoming_.empty()) return;
  if (incoming_.size() >= sorted_.size() - head_ + late_.size()) {
    rebuild();
    return;
  }
  for (const Item& item : incoming_) {
    late_.push_back(item);
    std::push_heap(late_.begin(), late_.end(), After{});
  }
  incoming_.clear();
}

void PointerList::rebuild() const {
  if (head_ < sorted_.size() || !late_.empty()) {
    incoming_.insert(incoming_.end(),
                     std::make_move_iterator(sorted_.begin() + static_cast<ptrdiff_t>(head_)),
                     std::make_move_iterator(sorted_.end()));
    incoming_.insert(incoming_.end(), std::make_move_iterator(late_.begin()),
                     std::make_move_iterator(late_.end()));
  }
  std::sort(incoming_.begin(), incoming_.end(), Before{});
  sorted_.swap(incoming_);
  head_ = 0;
  late_.clear();
  incoming_.clear();
}

bool PointerList::frontIsLate() const {
  if (late_.empty()) return false;
  return head_ == sorted_.size() || Before{}(late_.front(), sorted_[head_]);
}

const PointerEntry& PointerList::front() const {
  settle();
  return frontIsLate() ? late_.front().entry : sorted_[head_].entry;
}

void PointerList::popFront() {
  settle();
  if (frontIsLate()) {
    std::pop_heap(late_.begin(), late_.end(), After{});
    late_.pop_back();
    return;
  }
  ++head_;
  if (head_ == sorted_.size()) {
    sorted_.clear();
    head_ = 0;
  } else if (head_ >= kCompactAt && head_ * 2 >= sorted_.size()) {
    sorted_.erase(sorted_.begin(), sorted_.begin() + static_cast<ptrdiff_t>(head_));
    head_ = 0;
  }
}

void PointerList::clear() {
  sorted_.clear();
  head_ = 0;
  late_.clear();
  incoming_.clear();
}
