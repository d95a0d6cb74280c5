// card_text.h — the text form of a title card: its lines with the font, size, colour and
// spacing each is set in.
#pragma once

#include <string>
#include <vector>

struct CardLine {
  std::string text;  // UTF-8; empty for a gap
  bool bold = false;
  float size = 48.0f;  // pixel height of the em
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float gapAfter = 0.0f;  // extra pixels below the line
};

struct Card {
  std::vector<CardLine> lines;
  float place = 0.5f;  // where the block's centre sits, as a fraction of the picture height
};

// Lines starting with '@' set the style of the lines after them: "@size 96", "@bold",
// "@regular", "@colour r g b" (0-1), "@gap pixels" (space after the previous line),
// "@place fraction". '#' starts a comment line; every other line is text. Throws
// std::runtime_error naming file and line on a bad style line.
Card parseCard(const std::string& text, const std::string& sourceName);
