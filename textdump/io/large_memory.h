// Memory for the few arrays that grow to many megabytes (the keys and entries of a long
// pointer list). The system hands memory out page by page, each page a fault on first
// touch; for arrays this large the system is asked for its large pages instead, which a
// million entries fill with a few hundred faults in place of tens of thousands. Smaller
// arrays take the ordinary heap: a large page would cost a small run more than it saves.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

void* allocateLarge(size_t bytes);
void freeLarge(void* memory, size_t bytes);
// freeLarge for an array that an array of about its size follows at once (a sort's spare,
// then the entries laid out in sorted order): the next large array reuses its memory.
void keepLarge(void* memory, size_t bytes);

// Lets go of what keepLarge kept, for when no array of its size follows after all. With a
// pool of threads, its pages are given back on them, a part each, before the call returns:
// the pages are then free for what comes next. Else the system takes it back on a thread
// of its own.
class WorkPool;
void releaseKeptLarge(WorkPool* pool = nullptr);

// allocateLarge for an array that many threads fill at once: its fresh pages are small,
// so that the threads fault them in side by side. A large page is cleared whole by the
// thread that faults it first, while every other thread that meets it waits.
void* allocateLargeForThreads(size_t bytes);
// Makes the next large array of bytes come as allocateLargeForThreads gives it, for an
// allocator that asks allocateLarge: unless memory that fits is kept, it keeps some.
void keepLargeForThreads(size_t bytes);

// While one lives, the large arrays that its thread makes through allocateLarge come as
// allocateLargeForThreads gives them: for arrays that are filled bit by bit while a run goes on,
// since a large page that the system must first gather can take milliseconds to come.
class SmallPagesScope {
 public:
  SmallPagesScope();
  SmallPagesScope(const SmallPagesScope&) = delete;
  SmallPagesScope& operator=(const SmallPagesScope&) = delete;
  ~SmallPagesScope();
};

template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocateLarge(n * sizeof(T)));
  }
  void deallocate(T* memory, size_t n) { freeLarge(memory, n * sizeof(T)); }
  // A resize leaves new elements unwritten (their pages untouched) until they are filled.
  template <typename U>
  void construct(U* at) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};
