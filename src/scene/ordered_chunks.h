#pragma once
// Pieces of one text formatted on worker threads, each into a buffer of its
// own, and written to the output in the order they were submitted: the text
// is the same whatever the number of threads. With one thread every piece is
// formatted on the caller's thread as it is submitted.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/text_output.h"

namespace quarvis {

class OrderedChunks {
 public:
  using Piece = std::function<void(TextOutput&)>;

  OrderedChunks(TextOutput& out, unsigned threads);
  ~OrderedChunks();  // finishes
  OrderedChunks(const OrderedChunks&) = delete;
  OrderedChunks& operator=(const OrderedChunks&) = delete;

  // Queues a piece; blocks while too many pieces wait to be written, writing
  // those that are ready. What the piece reads must stay valid and unchanged
  // until it has been written (Finish() or a later Submit() returns after it).
  void Submit(Piece piece);
  // Writes every piece submitted so far, in order.
  void Finish();

 private:
  struct Chunk {
    Piece piece;
    StringOutput text;
    bool done = false;
  };
  void Work();
  void WriteFront(std::unique_lock<std::mutex>& lock);

  TextOutput& out_;
  std::size_t in_flight_limit_;
  std::mutex mutex_;
  std::condition_variable work_ready_, chunk_done_;
  std::deque<std::unique_ptr<Chunk>> order_;  // submitted, not yet written
  std::deque<Chunk*> queue_;                  // submitted, not yet started
  std::vector<std::string> spare_;            // buffers of written chunks, for reuse
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quarvis
