#include "common/text_output.h"

#include <charconv>

#include "common/number_format.h"

namespace quarvis {

void TextOutput::PutInt(long long v) {
  char buf[32];
  buffer_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  MaybeDrain();
}

void TextOutput::PutInt(long long v, int width) {
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  AppendRightAligned(buffer_, std::string_view(buf, end - buf), width);
  MaybeDrain();
}

void TextOutput::PutReal(double v) {
  char buf[32];
  buffer_.append(buf, WriteGeneral(buf, v));
  MaybeDrain();
}

void TextOutput::PutReal(double v, int width) {
  char buf[32];
  char* end = WriteGeneral(buf, v);
  AppendRightAligned(buffer_, std::string_view(buf, end - buf), width);
  MaybeDrain();
}

}  // namespace quarvis
