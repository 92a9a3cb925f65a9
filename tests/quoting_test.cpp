// What reaches the terminal of text the user typed or another program said.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/quoting/quoted.h"

namespace velkor {
namespace {

struct QuotingCase {
  const char* what;
  std::string text;
  std::string shown;
};

TEST(Quoting, NamesAreOneWordWithNothingRaw) {
  // Some literals are split because a hex escape would otherwise swallow a following 2 or b. Bytes
  // without a short escape appear in octal: C2 9B becomes \302\233.
  const QuotingCase cases[] = {
      {"a plain name", "a.wav", "a.wav"},
      {"a path", "out/frames-1,2/a+b@c%d:e=f", "'out/frames-1,2/a+b@c%d:e=f'"},
      {"nothing", "", "''"},
      {"a space", "a b.wav", "'a b.wav'"},
      {"a single quote", "it's.wav", "'it'\\''s.wav'"},
      {"a newline", "a\nb.wav", "'a'$'\\n''b.wav'"},
      {"a forged message", "a.wav\nvelkor: done", "'a.wav'$'\\n''velkor: done'"},
      {"an escape sequence first", "\x1b[2Jx", "$'\\033''[2Jx'"},
      {"a control character last", "x\t", "'x'$'\\t'"},
      {"control characters together", "\r\n", "$'\\r\\n'"},
      {"a delete", "a\x7f", "'a'$'\\177'"},
      {"a quote among escapes", "\n'\n", "$'\\n'''\\'''$'\\n'"},
      {"UTF-8 kept", "gr\xc3\xbc\xc3\x9f.wav", "gr\xc3\xbc\xc3\x9f.wav"},
      {"a C1 control (CSI)",
       "a\xc2\x9b"
       "2J",
       "'a'$'\\302\\233''2J'"},
      {"a right-to-left override",
       "a\xe2\x80\xae"
       "b",
       "'a'$'\\342\\200\\256''b'"},
      {"a byte that is not UTF-8", "a\xff", "'a'$'\\377'"},
      {"an overlong slash", "\xc0\xaf", "$'\\300\\257'"},
      {"a cut-off sequence", "a\xe2\x80", "'a'$'\\342\\200'"},
      {"a surrogate", "\xed\xa0\x80", "$'\\355\\240\\200'"},
  };
  // Each expected word is checked twice, as text and by running it. The outer shellQuoted carries
  // the whole printf command through popen's sh as one argument, so that bash, which knows $'...',
  // is what reads the word.
  for (const QuotingCase& c : cases) {
    EXPECT_EQ(shellQuoted(c.text), c.shown) << c.what;
    // Pasted into bash, the word is the name again.
    std::FILE* shell = ::popen(("exec bash -c " + shellQuoted("printf %s " + c.shown)).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string read;
    // ch is an int so that the byte FF of one case isn't taken for EOF.
    for (int ch; (ch = std::fgetc(shell)) != EOF;) read += static_cast<char>(ch);
    // exec puts bash in the place of sh, so this status is bash's own.
    EXPECT_EQ(::pclose(shell), 0) << c.what;
    EXPECT_EQ(read, c.text) << c.what;
  }
}

TEST(Quoting, ProseStaysProseUnlessItHidesSomething) {
  EXPECT_EQ(printable("Invalid argument: 'x' (see -h)"), "Invalid argument: 'x' (see -h)");
  // One control character is enough to have the whole text quoted, the harmless parts too; the
  // quotes and spaces above don't cause that.
  EXPECT_EQ(printable("broken\x1b]0;owned\a"), "'broken'$'\\033'']0;owned'$'\\a'");
  // Empty prose stays empty, where shellQuoted gives '' to keep a word.
  EXPECT_EQ(printable(""), "");
}

}  // namespace
}  // namespace velkor
