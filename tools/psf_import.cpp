// velkor_psf_import: turns PSF console fonts into the display adapter's built-in
// glyph sets.
//
// The adapter model needs two character sets in code page 437 order: 8 x 8 dots (the
// BIOS character service in mode 13h) and 8 x 16 dots (text mode). They are taken
// from packaged console fonts at build time. Each code page 437 code is looked up by
// its Unicode character in the font's own unicode table. A font without a table can
// be read as laid out in a named code page instead, and further fonts with tables can
// fill the codes the first one lacks. Code 00h is always blank. The build fails,
// naming every missing code, unless all 256 glyphs of both sets are found.
//
// The header is written to a temporary file beside the target and renamed over it,
// so a failed run never leaves a half-written header behind.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/files/output_file.h"
#include "tools/code_page_layout.h"
#include "tools/glyph_header.h"
#include "tools/glyph_set.h"

namespace {

using namespace velkor::font;

struct Options {
  std::string font8x8;
  std::string font8x16;
  std::string output;
  std::string layout8x8;
  std::string layout8x16;
  std::vector<std::string> fill8x8;
  std::vector<std::string> fill8x16;
};

void run(const Options& options) {
  const auto sources8x8 = openSources(options.font8x8, options.layout8x8, options.fill8x8, 8);
  const auto sources8x16 = openSources(options.font8x16, options.layout8x16, options.fill8x16, 16);
  const auto set8x8 = assembleCodePage437Set(sources8x8, 8);
  const auto set8x16 = assembleCodePage437Set(sources8x16, 16);

  std::vector<const GlyphSource*> all;
  for (const auto& source : sources8x8) all.push_back(&source);
  for (const auto& source : sources8x16) all.push_back(&source);

  velkor::OutputFile header(options.output);
  const std::string text = renderGlyphHeader(all, set8x8, set8x16);
  std::fwrite(text.data(), 1, text.size(), header.stream());
  header.commit();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Writes a C++ header with the display adapter's 8 x 8 and 8 x 16 glyph sets in code "
      "page 437 order, taken from PSF console fonts (.psf or .psf.gz, PSF1 or PSF2).",
      "velkor_psf_import"};
  Options options;
  app.add_option("font8x8", options.font8x8, "8 x 8 PSF font")->required();
  app.add_option("font8x16", options.font8x16, "8 x 16 PSF font")->required();
  app.add_option("output", options.output, "header to write")->required();
  app.add_option("--layout-8x8", options.layout8x8,
                 "code page the 8 x 8 font's glyphs are laid out in, for a font without a "
                 "unicode table")
      ->check(CLI::IsMember(codePageNames()));
  app.add_option("--layout-8x16", options.layout8x16,
                 "code page the 8 x 16 font's glyphs are laid out in, for a font without a "
                 "unicode table")
      ->check(CLI::IsMember(codePageNames()));
  app.add_option("--fill-8x8", options.fill8x8,
                 "8 x 8 font with a unicode table for the codes the first one lacks "
                 "(repeatable, searched in order)");
  app.add_option("--fill-8x16", options.fill8x16,
                 "8 x 16 font with a unicode table for the codes the first one lacks "
                 "(repeatable, searched in order)");
  CLI11_PARSE(app, argc, argv);

  try {
    run(options);
  } catch (const std::exception& error) {
    std::cerr << "velkor_psf_import: " << error.what() << '\n';
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
