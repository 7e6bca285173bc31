#pragma once
// Buffered text output with the number formats of the model file and the
// scenes. Subclasses decide where full buffers go (a file, or nowhere for an
// in-memory text).

#include <string>
#include <string_view>

namespace quarvis {

class TextOutput {
 public:
  virtual ~TextOutput() = default;

  void Put(std::string_view text) {
    buffer_.append(text);
    MaybeDrain();
  }
  void Put(char c) {
    buffer_.push_back(c);
    MaybeDrain();
  }
  // A finished piece of text, possibly large: outputs that write to a file
  // may hand it on without copying it into the buffer.
  virtual void PutBlock(std::string_view text) { Put(text); }
  void PutInt(long long v);
  void PutInt(long long v, int width);  // right-aligned
  void PutReal(double v);               // six significant digits, as %g
  void PutReal(double v, int width);    // right-aligned

 protected:
  static constexpr std::size_t kDrainAt = 1 << 20;
  // Called when the buffer holds kDrainAt bytes or more; may empty it.
  virtual void Drain() {}
  std::string buffer_;

 private:
  void MaybeDrain() {
    if (buffer_.size() >= kDrainAt) Drain();
  }
};

// Output kept in memory, for tests and small texts.
class StringOutput : public TextOutput {
 public:
  const std::string& Text() const { return buffer_; }
  // Hands the text over and starts empty again with the room of reuse.
  std::string Take() { return std::move(buffer_); }
  void Reuse(std::string&& reuse) {
    buffer_ = std::move(reuse);
    buffer_.clear();
  }
  // Puts once more the text from offset from (of Text()) to its end.
  void PutAgain(std::size_t from) {
    const std::size_t size = buffer_.size() - from;
    buffer_.reserve(buffer_.size() + size);
    buffer_.append(buffer_.data() + from, size);
  }
};

}  // namespace quarvis
