#pragma once
// Large tables on 2 MB pages: a table of tens of megabytes otherwise costs
// one page fault per 4 KB when first written, and page faults are much of
// the time of a pass that fills it. The kernel is asked (madvise) to back
// the whole 2 MB pages inside the table's memory with huge pages; parts
// never written still cost nothing. Only advice: where the kernel does not
// follow it, nothing changes but the speed.

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <vector>

namespace quarvis {

inline void AdviseHugePages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Maps every page of a fresh table at once (one call instead of one page
// fault per page as it is first written): for a table that is filled right
// away, such as one a file is read into. Only advice, like the above.
inline void PrefaultPages(const void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes == 0) return;
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes + kPage - 1) & ~(kPage - 1);
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

// Has the kernel back bytes at data with memory now, from the last 2 MB
// page to the first (another thread writing the table from its start meets
// this one in the middle), so that a thread with nothing else to do takes
// the page faults instead of the one that fills the table. Where the kernel
// cannot, nothing changes but the speed.
inline void PrefaultBackwards(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data) & ~(std::uintptr_t{4095});
  std::uintptr_t end = reinterpret_cast<std::uintptr_t>(data) + bytes;
  while (end > first) {
    const std::uintptr_t from = end - first > kHuge ? (end - 1) & ~(kHuge - 1) : first;
    const std::uintptr_t start = from < first ? first : from;
    if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) != 0) return;
    end = start;
  }
#else
  (void)data;
  (void)bytes;
#endif
}

// reserve(n), with the advice for the reserved memory.
template <typename T, typename Allocator>
void ReserveLarge(std::vector<T, Allocator>& v, std::size_t n) {
  if (n <= v.capacity()) return;
  v.reserve(n);
  AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// ReserveLarge, then the reserved memory mapped at once (PrefaultPages).
template <typename T, typename Allocator>
void ReservePrefaulted(std::vector<T, Allocator>& v, std::size_t n) {
  if (n <= v.capacity()) return;
  ReserveLarge(v, n);
  PrefaultPages(v.data(), v.capacity() * sizeof(T));
}

// assign(n, value) into fresh memory with the advice.
template <typename T>
void AssignLarge(std::vector<T>& v, std::size_t n, const T& value) {
  if (n > v.capacity()) {
    std::vector<T>().swap(v);
    ReserveLarge(v, n);
  }
  v.assign(n, value);
}

}  // namespace quarvis
