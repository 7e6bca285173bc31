#pragma once
// Fields of one card of a keyword deck.
//
// A card is fixed-column: field i spans the columns after fields 0 … i-1 at
// the widths of its layout, so numbers may fill a field with no blank before
// the next one ("12345678" in an 8-column id field, "-1.234567890E+02" in a
// 16-column real field). A card that holds a comma is free format: its
// fields are the texts between commas. Either way a field is trimmed of
// blanks, and an empty field takes its default.
//
// Numbers: integers are optionally signed decimals; reals also take the
// Fortran forms that solvers accept: "1.5D3", and "1.5-3" / "1.5+3" with the
// exponent letter left out.

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarvis {

class CardFields {
 public:
  CardFields(std::string_view card, const int* widths, int count);

  // Text of field i, trimmed; empty past the end of the card.
  std::string_view Field(int i) const;
  bool Free() const { return free_; }

 private:
  std::string_view card_;
  const int* widths_;
  int count_;
  bool free_ = false;
  std::vector<std::string_view> tokens_;  // free format only
};

bool ParseDeckInteger(std::string_view text, std::int64_t& value);
bool ParseDeckReal(std::string_view text, double& value);

std::string_view TrimBlanks(std::string_view s);

}  // namespace quarvis
