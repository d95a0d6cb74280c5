// card_text_test.cpp — the title-card text: styles carried to the lines after them, and the
// refusal of bad style lines with their place.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/title_cards/card_text.h"

namespace {

TEST(CardText, StylesApplyToTheLinesAfterThem) {
  Card card = parseCard(
      "# a comment\n@place 0.8\n@bold\n@size 60\nTITLE\n@gap 12\n@regular\n@colour 1 0 0.5\nline\n\n",
      "card.txt");
  EXPECT_FLOAT_EQ(card.place, 0.8f);
  ASSERT_EQ(card.lines.size(), 3u);
  EXPECT_EQ(card.lines[0].text, "TITLE");
  EXPECT_TRUE(card.lines[0].bold);
  EXPECT_FLOAT_EQ(card.lines[0].size, 60.0f);
  EXPECT_FLOAT_EQ(card.lines[0].gapAfter, 12.0f);
  EXPECT_FALSE(card.lines[1].bold);
  EXPECT_FLOAT_EQ(card.lines[1].colour[2], 0.5f);
  EXPECT_EQ(card.lines[2].text, "");  // an empty line is a gap of its own height
}

TEST(CardText, BadStyleLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"TITLE\n@size 1000\n", "card.txt:2: '@size' needs a number from 4 to 400"},
      {"@colour 1 2 0\n", "card.txt:1: '@colour' needs a number from 0 to 1"},
      {"@gap 10\n", "card.txt:1: '@gap' comes after a line"},
      {"x\n@italic\n", "card.txt:2: unknown style '@italic'"},
      {"@bold please\n", "card.txt:1: unexpected 'please' after '@bold'"},
  };
  for (const Case& c : cases) {
    std::string message = "(accepted)";
    try {
      parseCard(c.text, "card.txt");
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.text << " -> " << message;
  }
}

}  // namespace
