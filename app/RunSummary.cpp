/*
 * Words the closing output of a run: the summary line, the layout's retained notices and the table
 * of phase times. The first two return text for the caller to print; the table goes straight to a
 * stream, whose number format is put back afterwards.
 */
#include "app/RunSummary.h"

#include <iomanip>

#include "app/QuantityText.h"

namespace landweave {

namespace {

std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string summaryLine(const RunFacts& facts) {
  std::string line = "mapped " + counted(facts.counts.leaves, "leaf", "leaves") + ", " +
                     counted(facts.counts.regions, "region", "regions") + ", " +
                     counted(facts.counts.labels, "label", "labels");
  // The optional is tested before it is read; an absent count and a zero both add nothing.
  if (facts.labelsDropped && *facts.labelsDropped > 0)
    line += " (" + std::to_string(*facts.labelsDropped) + " left out)";
  line += " in " + durationText(facts.seconds);
  for (std::size_t i = 0; i < facts.outputs.size(); ++i) {
    const WrittenOutput& output = facts.outputs[i];
    line += i == 0 ? " -> " : ", ";
    line += output.name == "-" ? std::string("standard output")
                               : output.name + " (" + sizeText(output.bytes) + ")";
  }
  if (facts.notices > 0) {
    line += "; the layout reported " + counted(facts.notices, "notice", "notices");
    if (!facts.noticesShown) line += " (see --verbose)";
  }
  return line;
}

std::vector<std::string> lastNoticeLines(const LayoutTranscript& transcript) {
  std::vector<std::string> lines;
  const std::size_t kept = transcript.lastNotices().size();
  // With 50 notices of which 20 were kept, the heading names both numbers; when none was lost
  // there is no heading.
  if (transcript.noticeCount() > kept)
    lines.push_back("the layout reported " + std::to_string(transcript.noticeCount()) +
                    " notices, the last " + std::to_string(kept) + " of them:");
  for (const std::string& notice : transcript.lastNotices()) lines.push_back("  " + notice);
  return lines;
}

// `total` is printed as given, not summed from the phases, so the rows need not add up to it.
void writePhaseTimes(std::ostream& out, const std::vector<PhaseRecord>& phases, double total,
                     const std::string& heading) {
  // std::fixed, the alignment and the precision would otherwise stick to the caller's stream. The
  // width resets after each insertion, hence the repeated setw; a title over 32 characters is not
  // cut but pushes its number to the right.
  const auto flags = out.flags();
  const auto precision = out.precision();
  out << heading << ":\n" << std::fixed << std::setprecision(3);
  for (const PhaseRecord& phase : phases)
    out << "  " << std::left << std::setw(32) << phase.title << std::right << std::setw(10)
        << phase.seconds << " s\n";
  out << "  " << std::left << std::setw(32) << "total" << std::right << std::setw(10) << total
      << " s\n";
  out.flags(flags);
  out.precision(precision);
  out.flush();
}

}  // namespace landweave
