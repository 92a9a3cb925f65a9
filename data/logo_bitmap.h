// The title picture's logo, 320 x 32 pixels, row-major, one DAC index (0..3)
// per pixel, 0 = background. Rows 0..7 are a full-width rule, one index per
// row; below it the word "velkor" in bold, rounded lower-case letters, centred.
// The letter strokes repeat the rule's eight-row banding, so with entries
// 1..3 white, dark red and light red every stroke reads as a red tube with a
// white highlight along its middle, the x-height spanning exactly two bands.
//
// Each letter is kept below as a picture of its 24 rows ('#' stroke, '.' clear)
// in which every character stands for two pixels side by side; at compile time
// the pictures are spaced out, centred and given their band colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velkor {

namespace logo_art {

inline constexpr std::size_t LogoWidth = 320;
inline constexpr std::size_t LogoHeight = 32;
inline constexpr std::size_t RuleHeight = 8;
inline constexpr std::size_t LetterHeight = LogoHeight - RuleHeight;
inline constexpr std::size_t PixelsPerCharacter = 2;
inline constexpr std::size_t LetterGap = 4;  // picture characters between letters

// Index of every rule row, and of every stroke pixel by its row mod 8: dark red
// at the edges, light red beside them, white at the centre.
inline constexpr std::array<std::uint8_t, 8> BandIndices{2, 3, 3, 1, 1, 3, 3, 2};

using LetterPicture = std::array<std::string_view, LetterHeight>;

// clang-format off
inline constexpr LetterPicture LetterV{{
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
    "#####..........#####",
    "#####..........#####",
    ".#####........#####.",
    ".#####........#####.",
    "..#####......#####..",
    "..#####......#####..",
    "...#####....#####...",
    "...#####....#####...",
    "....#####..#####....",
    "....#####..#####....",
    ".....##########.....",
    ".....##########.....",
    "......########......",
    "......########......",
    ".......######.......",
    ".......######.......",
}};

inline constexpr LetterPicture LetterE{{
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "...############...",
    ".################.",
    "##################",
    "##################",
    "#####........#####",
    "#####........#####",
    "#####........#####",
    "##################",
    "##################",
    "##################",
    "#####.............",
    "#####.........####",
    "##################",
    "##################",
    ".################.",
    "...############...",
}};

inline constexpr LetterPicture LetterL{{
    ".....",
    ".....",
    ".###.",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
    "#####",
}};

inline constexpr LetterPicture LetterK{{
    ".................",
    ".................",
    ".###.............",
    "#####............",
    "#####............",
    "#####............",
    "#####............",
    "#####............",
    "#####.......#####",
    "#####......#####.",
    "#####.....#####..",
    "#####....#####...",
    "#####...#####....",
    "#####..#####.....",
    "#####.#####......",
    "##########.......",
    "##########.......",
    "#####.#####......",
    "#####..#####.....",
    "#####...#####....",
    "#####....#####...",
    "#####.....#####..",
    "#####......#####.",
    "#####.......#####",
}};

inline constexpr LetterPicture LetterO{{
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "..................",
    "...############...",
    ".################.",
    "##################",
    "##################",
    "#####........#####",
    "#####........#####",
    "#####........#####",
    "#####........#####",
    "#####........#####",
    "#####........#####",
    "#####........#####",
    "#####........#####",
    "##################",
    "##################",
    ".################.",
    "...############...",
}};

inline constexpr LetterPicture LetterR{{
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "#####..######..",
    "#####.#########",
    "###############",
    "###############",
    "#######....####",
    "######.....####",
    "#####..........",
    "#####..........",
    "#####..........",
    "#####..........",
    "#####..........",
    "#####..........",
    "#####..........",
    "#####..........",
    "#####..........",
    "#####..........",
}};

// clang-format on

inline constexpr std::array<LetterPicture, 6> Word{LetterV, LetterE, LetterL, LetterK, LetterO, LetterR};

constexpr bool isWellFormed(const LetterPicture& picture) {
  if (picture[0].empty()) return false;
  for (std::string_view row : picture) {
    if (row.size() != picture[0].size()) return false;
    for (char pixel : row) {
      if (pixel != '#' && pixel != '.') return false;
    }
  }
  return true;
}

constexpr bool allLettersWellFormed() {
  for (const LetterPicture& letter : Word) {
    if (!isWellFormed(letter)) return false;
  }
  return true;
}

static_assert(allLettersWellFormed(), "every letter picture is 24 rows of one width, of '#' and '.' only");

constexpr std::size_t wordWidthInPixels() {
  std::size_t characters = LetterGap * (Word.size() - 1);
  for (const LetterPicture& letter : Word) characters += letter[0].size();
  return PixelsPerCharacter * characters;
}

static_assert(wordWidthInPixels() <= LogoWidth, "the word fits the logo's width");

constexpr std::array<std::uint8_t, LogoWidth * LogoHeight> buildLogoBitmap() {
  std::array<std::uint8_t, LogoWidth * LogoHeight> bitmap{};
  for (std::size_t row = 0; row < RuleHeight; ++row) {
    for (std::size_t x = 0; x < LogoWidth; ++x) bitmap[LogoWidth * row + x] = BandIndices[row];
  }
  std::size_t left = (LogoWidth - wordWidthInPixels()) / 2;
  for (const LetterPicture& letter : Word) {
    for (std::size_t pictureRow = 0; pictureRow < LetterHeight; ++pictureRow) {
      const std::size_t row = RuleHeight + pictureRow;
      const std::string_view pixels = letter[pictureRow];
      for (std::size_t column = 0; column < pixels.size(); ++column) {
        if (pixels[column] != '#') continue;
        for (std::size_t half = 0; half < PixelsPerCharacter; ++half) {
          bitmap[LogoWidth * row + left + PixelsPerCharacter * column + half] = BandIndices[row % 8];
        }
      }
    }
    left += PixelsPerCharacter * (letter[0].size() + LetterGap);
  }
  return bitmap;
}

}  // namespace logo_art

inline constexpr std::array<std::uint8_t, 320 * 32> LogoBitmap = logo_art::buildLogoBitmap();

}  // namespace velkor
