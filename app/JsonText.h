#pragma once
// Small helpers for writing JSON text directly to a stream: numbers in their shortest
// round-trip form (so output is compact and byte-identical run after run), non-finite
// numbers as null, strings escaped.

#include <ostream>
#include <string_view>

namespace landweave {

void writeJsonString(std::ostream& out, std::string_view text);
void writeJsonNumber(std::ostream& out, double value);
void writeJsonNumber(std::ostream& out, float value);

}  // namespace landweave
