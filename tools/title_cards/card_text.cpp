// card_text.cpp — the parser of the title-card text.
#include "tools/title_cards/card_text.h"

#include <sstream>
#include <stdexcept>

namespace {

// Stream formatting drops trailing zeros, so a limit of 4 reads "4" in the message, where
// std::to_string would give "4.000000".
std::string shortText(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

Card parseCard(const std::string& text, const std::string& sourceName) {
  Card card;
  // The running style. Each text line takes a copy, so a style line affects only the lines after
  // it.
  CardLine style;
  std::istringstream in(text);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    auto fail = [&](const std::string& message) {
      throw std::runtime_error(sourceName + ":" + std::to_string(lineNumber) + ": " + message);
    };
    // std::getline leaves the '\r' of a CRLF ending; it goes before the tests below so that a
    // blank line still counts as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    // A blank line becomes a CardLine too, with empty text, and so takes up height at the current
    // size.
    if (line.empty() || line[0] != '@') {
      CardLine out = style;
      out.text = line;
      out.gapAfter = 0.0f;
      card.lines.push_back(out);
      continue;
    }
    std::istringstream words(line.substr(1));
    std::string word;
    words >> word;
    auto number = [&](float low, float high) {
      float value;
      if (!(words >> value) || value < low || value > high)
        fail("'@" + word + "' needs a number from " + shortText(low) + " to " + shortText(high));
      return value;
    };
    if (word == "size")
      style.size = number(4.0f, 400.0f);
    else if (word == "bold")
      style.bold = true;
    else if (word == "regular")
      style.bold = false;
    else if (word == "colour")
      for (float& c : style.colour) c = number(0.0f, 1.0f);
    else if (word == "gap") {
      float gap = number(0.0f, 720.0f);
      if (card.lines.empty()) fail("'@gap' comes after a line");
      // Gaps add up: "@gap 10" then "@gap 5" leaves 15 pixels below the last line.
      card.lines.back().gapAfter += gap;
    } else if (word == "place")
      card.place = number(0.0f, 1.0f);
    else
      fail("unknown style '@" + word + "' (size, bold, regular, colour, gap, place)");
    std::string extra;
    if (words >> extra) fail("unexpected '" + extra + "' after '@" + word + "'");
  }
  return card;
}
