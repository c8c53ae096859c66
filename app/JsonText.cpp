/*
 * Writes JSON values straight to the caller's stream. Both number overloads share one template, so
 * a float gets the digits that restore a float, 0.1 rather than 0.10000000149011612.
 */
#include "app/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace landweave {

void writeJsonString(std::ostream& out, std::string_view text) {
  out.put('"');
  for (const char c : text) {
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      case '\b': out << "\\b"; break;
      case '\f': out << "\\f"; break;
      default:
        // Bytes of UTF-8 above 0x7F are negative where char is signed; without the cast they would
        // be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out << buffer;
        } else {
          out.put(c);
        }
    }
  }
  out.put('"');
}

namespace {
template <typename T>
void writeNumber(std::ostream& out, T value) {
  if (!std::isfinite(value)) {
    out << "null";
    return;
  }
  if (value == 0) value = 0;  // no "-0"
  // A double's shortest form takes at most 24 characters, so the conversion fits.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}
}  // namespace

void writeJsonNumber(std::ostream& out, double value) { writeNumber(out, value); }
void writeJsonNumber(std::ostream& out, float value) { writeNumber(out, value); }

}  // namespace landweave
