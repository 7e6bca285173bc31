#include "scene/ordered_chunks.h"

#include "common/worker_threads.h"

namespace quarvis {

// A few pieces per worker in flight: a deeper queue (24 pieces, to cover an
// 8 MB direct write) cost more fresh memory than it saved in waiting.
OrderedChunks::OrderedChunks(TextOutput& out, unsigned threads) : out_(out), in_flight_limit_(3 * threads + 2) {
  // Fewer workers when the system cannot start them all; with none,
  // Submit formats each piece itself.
  if (threads > 1)
    for (unsigned i = 0; i < threads; ++i) {
      std::thread worker;
      if (!TryStartThread(worker, [this] { Work(); })) break;
      workers_.push_back(std::move(worker));
    }
}

OrderedChunks::~OrderedChunks() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void OrderedChunks::Submit(Piece piece) {
  if (workers_.empty()) {
    StringOutput text;
    if (!spare_.empty()) {
      text.Reuse(std::move(spare_.back()));
      spare_.pop_back();
    }
    piece(text);
    out_.PutBlock(text.Text());
    spare_.push_back(text.Take());
    return;
  }
  auto chunk = std::make_unique<Chunk>();
  chunk->piece = std::move(piece);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!spare_.empty()) {
    chunk->text.Reuse(std::move(spare_.back()));
    spare_.pop_back();
  }
  queue_.push_back(chunk.get());
  order_.push_back(std::move(chunk));
  work_ready_.notify_one();
  while (!order_.empty() && (order_.size() > in_flight_limit_ || order_.front()->done)) WriteFront(lock);
}

void OrderedChunks::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!order_.empty()) WriteFront(lock);
}

// Waits for the oldest chunk and writes it with the lock released.
void OrderedChunks::WriteFront(std::unique_lock<std::mutex>& lock) {
  chunk_done_.wait(lock, [this] { return order_.front()->done; });
  std::unique_ptr<Chunk> chunk = std::move(order_.front());
  order_.pop_front();
  lock.unlock();
  out_.PutBlock(chunk->text.Text());
  std::string buffer = chunk->text.Take();
  chunk.reset();
  lock.lock();
  if (spare_.size() <= in_flight_limit_) spare_.push_back(std::move(buffer));
}

void OrderedChunks::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Chunk* chunk = queue_.front();
    queue_.pop_front();
    lock.unlock();
    chunk->piece(chunk->text);
    chunk->piece = nullptr;  // frees what the piece held
    lock.lock();
    chunk->done = true;
    chunk_done_.notify_all();
  }
}

}  // namespace quarvis
