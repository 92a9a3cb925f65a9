// The scroller's text: an invitation to the party, in lower case, ended by a
// zero byte. It uses only the space and the characters the intro's font draws.
// It closes with "scroller restarting", seven full stops and 35 spaces, so the
// band has nearly emptied by the time the text starts over.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velkor {

namespace scroll_text_art {

// Holds the scroller's message as a literal, checks it at compile time and copies it into the
// array ScrollText. The checks cover length, character set and closing words, so an edit that
// breaks one of them stops the build. TextLength leaves out the terminating zero and has to be
// changed by hand when the text grows or shrinks, as has the 1487 in the type of ScrollText.
inline constexpr std::size_t TextLength = 1486;

inline constexpr char Text[] =
    "hi there and welcome to velkor, the invitation intro for dramvik vs. murn - the event! "
    "glimmex and kib of pluvanics proudly call every real scener out of the cellar and into the "
    "party hall. the event is held on 1998.07.03-07.05, three days and two nights of coding, "
    "tracking, pixeling and no sleep at all. dramvik and murn meet for the battle of the year, "
    "so the home of the real sceners will be louder, bigger and sweatier than ever. what is "
    "waiting for you... sorry, this font has no question mark. competitions for demos, intros, "
    "music and graphics, plus a wild compo or two that nobody has thought of yet. release your "
    "best productions on the big screen - the prizes are nice and the voting is fair, we "
    "promise. bring your computer, your monitor and a long network cable, there are never enough "
    "of them. do not forget your sleeping bag and a box of spare disks. the beer will be cold "
    "and plenty, the coffee hot and strong, and the pizza guy already knows the way. there is a "
    "dark corner for those who still have to finish their demo at 4 in the morning. coders, "
    "musicians, graphicians, swappers and even lamers are welcome, just leave your bad mood at "
    "home. greetings fly to everyone who knows what a raster bar is, to everyone who ever stayed "
    "awake for a whole party, and to everyone we forgot - you know who you are! so remember the "
    "rules - unlimited beer, yes. unlimited voting sheets, no. see you all at the party... "
    "scroller restarting......."
    "                                   ";  // 35 spaces

static_assert(sizeof(Text) == TextLength + 1, "the text is 1486 characters and its terminating zero");

constexpr bool isDrawableOrSpace(char c) {
  // Repeats by hand the 42 codes of GlyphPictures and adds the space. This header does not include
  // the font, so a glyph added or removed there must be matched here.
  return c == ' ' || c == '!' || c == '#' || c == '\'' || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         (c >= 'a' && c <= 'z');
}

constexpr bool usesOnlyDrawableCharacters() {
  // Stops before the terminating zero, which is not a drawable character and would fail the test.
  for (std::size_t i = 0; i < TextLength; ++i) {
    if (!isDrawableOrSpace(Text[i])) return false;
  }
  return true;
}

static_assert(usesOnlyDrawableCharacters(), "only the space and characters the font draws");

constexpr bool endsWithRestartNotice() {
  constexpr std::string_view words = "scroller restarting";
  constexpr std::size_t fullStops = 7;
  constexpr std::size_t spaces = 35;
  const std::string_view text(Text, TextLength);
  // The ending is 19 + 7 + 35 = 61 characters long, so the view starts at 1486 - 61 = 1425. Within
  // it the full stops take positions 19 to 25 and the spaces 26 to 60.
  const std::string_view ending = text.substr(TextLength - words.size() - fullStops - spaces);
  if (!ending.starts_with(words)) return false;
  for (std::size_t i = 0; i < fullStops; ++i) {
    if (ending[words.size() + i] != '.') return false;
  }
  for (std::size_t i = 0; i < spaces; ++i) {
    if (ending[words.size() + fullStops + i] != ' ') return false;
  }
  return true;
}

static_assert(endsWithRestartNotice(), "the text ends with \"scroller restarting\", seven full stops and 35 spaces");

constexpr std::array<char, TextLength + 1> toArray() {
  std::array<char, TextLength + 1> text{};
  // The array has TextLength + 1 elements, so the last pass, at index 1486, copies the terminating
  // zero that marks the end of the text.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = Text[i];
  return text;
}

}  // namespace scroll_text_art

inline constexpr std::array<char, 1487> ScrollText = scroll_text_art::toArray();

}  // namespace velkor
