#pragma once
// Number formatting and parsing shared by every reader and writer.
//
// Output follows the text conventions of the model file and the scenes:
// general notation with six significant digits (what printf's %g gives),
// integers in plain decimal, fields right-aligned and blank-filled.
// Input accepts decimal numbers only: no hexadecimal, no "inf" or "nan".

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvis {

// Appends v in general notation with six significant digits ("1", "0.5",
// "1e+06", "-2.5e-05").
void AppendGeneral(std::string& out, double v);
// The same into buf (at least 32 chars); returns the end of the text.
char* WriteGeneral(char* buf, double v);
std::string FormatGeneral(double v);
// WriteGeneral right-aligned in width columns (blank-filled; a longer text
// is written whole); buf needs max(width, 32) chars.
char* WriteGeneralRightAligned(char* buf, double v, int width);

void AppendInteger(std::string& out, long long v);

// Appends text right-aligned in width columns; a longer text is written whole.
void AppendRightAligned(std::string& out, std::string_view text, int width);

// Parses a whole token as an optionally signed decimal integer that fits in
// 32 bits. Returns false for anything else.
bool ParseInt32(std::string_view token, std::int32_t& value);

// Parses a whole token as a finite decimal real with an optional exponent
// introduced by e or E. Returns false for anything else, including values
// that overflow a double.
bool ParseReal(std::string_view token, double& value);

}  // namespace quarvis
