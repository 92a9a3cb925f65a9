/*
 * Reads text line by line, drops what follows a ';', and sends the rest to whatever is open: an
 * instrument, a pattern or the header level. A block collects its lines in an optional member and
 * moves into the song at its 'end', which also empties the optional so that header keywords are
 * read again. Step, bar and arpeggio settings live on the parser and apply to patterns opened
 * after them. A fault throws through fail with its line number, so no partial song is returned.
 * Names used by patterns and channels are stored without being looked up.
 */
#include "tools/song_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkor::song {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (true) {
    pos = text.find_first_not_of(" \t\r", pos);
    if (pos == std::string_view::npos) break;
    const auto end = text.find_first_of(" \t\r", pos);
    words.push_back(text.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) break;
    pos = end;
  }
  return words;
}

// Takes the whole text or fails: "12x" is refused because from_chars stops before the end, and a
// number too large for int is reported as not a number.
int parseNumber(std::string_view text, int lowest, int highest, std::string_view what, std::size_t line) {
  int value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars accepts a minus sign but no plus, so the plus of a transposition such as "+5" is
  // skipped first.
  if (!text.empty() && text.front() == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (text.empty() || error != std::errc{} || stop != end) {
    fail(line, std::string(what) + " '" + std::string(text) + "' is not a number");
  }
  if (value < lowest || value > highest) {
    fail(line, std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(lowest) + ".." +
                   std::to_string(highest));
  }
  return value;
}

// "c4", "f#3", "bb5": note letter, optional sharp or flat, octave (= OPL block).
std::optional<int> parseNoteName(std::string_view text) {
  static constexpr std::array<int, 7> kSemitones{9, 11, 0, 2, 4, 5, 7};  // a..g
  if (text.size() < 2 || text.front() < 'a' || text.front() > 'g') return std::nullopt;
  int note = kSemitones[static_cast<std::size_t>(text.front() - 'a')];
  std::size_t pos = 1;
  if (text[pos] == '#' || (text[pos] == 'b' && text.size() == 3)) {
    note += text[pos] == '#' ? 1 : -1;
    ++pos;
  }
  // The length test comes first, so a name that ends at its accidental, like "c#", is refused
  // before text[pos] is read.
  if (pos + 1 != text.size() || text[pos] < '0' || text[pos] > '7') return std::nullopt;
  // "bb5" is 5 * 12 + 11 - 1 = 70. An accidental may cross into the next octave: "cb4" gives 47,
  // the same as "b3".
  return (text[pos] - '0') * 12 + note;
}

// Reads song text into its parts, checking each line as it goes.
class SongParser {
 public:
  SongText parse(std::string_view text) {
    std::size_t pos = 0;
    // After the last line pos becomes size + 1, which ends the loop. An empty text still counts as
    // one line.
    while (pos <= text.size()) {
      const auto end = std::min(text.find('\n', pos), text.size());
      ++line_;
      auto content = text.substr(pos, end - pos);
      // The comment is cut before trimming, so a line that holds only a comment counts as blank.
      // Titles and other values cannot contain a ';' for the same reason.
      content = trim(content.substr(0, content.find(';')));
      if (!content.empty()) parseLine(content);
      pos = end + 1;
    }
    if (instrument_) fail(instrument_->line, "instrument '" + instrument_->name + "' has no 'end'");
    if (pattern_) fail(pattern_->line, "pattern '" + pattern_->name + "' has no 'end'");
    return std::move(song_);
  }

 private:
  void parseLine(std::string_view content) {
    // While a block is open its own parser gets each line, so header keywords such as "step" are
    // not recognised inside it and blocks cannot nest.
    if (instrument_) return parseInstrumentLine(content);
    if (pattern_) return parsePatternLine(content);
    const auto words = splitWords(content);
    const auto keyword = words.front();
    const auto rest = trim(content.substr(keyword.size()));
    if (keyword == "title") {
      song_.title = textValue(rest, "title");
    } else if (keyword == "composer") {
      song_.composer = textValue(rest, "composer");
    } else if (keyword == "info") {
      for (const char c : rest) {
        // Bytes from 0x80 up fail whether char is signed or not, as they are then below 0x20 or
        // above 0x7E. Info may be empty and has no length limit, unlike title and composer.
        if (c < 0x20 || c > 0x7E) fail(line_, "info holds a character that is not printable ASCII");
      }
      song_.info = std::string(rest);
    } else if (keyword == "speed") {
      song_.speed = parseNumber(singleWord(words), 1, 255, "speed", line_);
    } else if (keyword == "step") {
      step_ = static_cast<unsigned>(parseNumber(singleWord(words), 1, 64, "step", line_));
    } else if (keyword == "bar") {
      bar_ = static_cast<unsigned>(parseNumber(singleWord(words), 1, 1024, "bar", line_));
    } else if (keyword == "arpeggio") {
      // At most 32 rows, the longest a single note word lasts, so a chord step never needs a hold
      // word after it.
      arpeggio_ = static_cast<unsigned>(parseNumber(singleWord(words), 1, 32, "arpeggio", line_));
    } else if (keyword == "instrument") {
      const auto name = newName(words, "instrument");
      instrument_ = Instrument{std::string(name), line_, {}, {}, 0, false, 0};
    } else if (keyword == "pattern") {
      const auto name = newName(words, "pattern");
      // The arpeggio setting is copied when the pattern opens, so a later 'arpeggio' line leaves
      // this pattern as it is.
      pattern_ = Pattern{std::string(name), line_, {}, 0, arpeggio_};
    } else if (keyword == "channel") {
      parseChannel(words);
    } else {
      fail(line_, "unknown keyword '" + std::string(keyword) + "'");
    }
  }

  std::string textValue(std::string_view text, std::string_view what) const {
    if (text.empty()) fail(line_, std::string(what) + " is empty");
    if (text.size() > 31) fail(line_, std::string(what) + " is longer than 31 characters");
    for (const char c : text) {
      if (c < 0x20 || c > 0x7E) fail(line_, std::string(what) + " holds a character that is not printable ASCII");
    }
    return std::string(text);
  }

  std::string_view singleWord(const std::vector<std::string_view>& words) const {
    if (words.size() != 2) {
      fail(line_, "'" + std::string(words.front()) + "' takes exactly one value");
    }
    return words[1];
  }

  std::string_view newName(const std::vector<std::string_view>& words, std::string_view what) {
    const auto name = singleWord(words);
    for (const char c : name) {
      // This limit keeps '+', '-' and '*' out of names, which parseChannel relies on to split an
      // order entry. The cast is needed because isalnum is undefined for negative char values.
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
        fail(line_, std::string(what) + " name '" + std::string(name) + "' may hold only letters, digits and '_'");
      }
    }
    const bool taken = what == "instrument" ? std::any_of(song_.instruments.begin(), song_.instruments.end(),
                                                          [&](const Instrument& i) { return i.name == name; })
                                            : std::any_of(song_.patterns.begin(), song_.patterns.end(),
                                                          [&](const Pattern& p) { return p.name == name; });
    if (taken) fail(line_, std::string(what) + " '" + std::string(name) + "' is defined twice");
    return name;
  }

  void parseInstrumentLine(std::string_view content) {
    const auto words = splitWords(content);
    const auto keyword = words.front();
    Instrument& instrument = *instrument_;
    if (keyword == "end") {
      if (words.size() != 1) fail(line_, "'end' takes no value");
      if (!instrument.modulator) fail(line_, "instrument '" + instrument.name + "' has no modulator line");
      if (!instrument.carrier) fail(line_, "instrument '" + instrument.name + "' has no carrier line");
      // Both steps are needed: the move leaves the optional filled, and without the reset the next
      // line would still be read as part of this instrument. `instrument` must not be used after
      // the reset.
      song_.instruments.push_back(std::move(instrument));
      instrument_.reset();
    } else if (keyword == "modulator" || keyword == "carrier") {
      // The optional doubles as a mark that the line was seen, which both the duplicate test here
      // and the checks at 'end' use.
      auto& slot = keyword == "modulator" ? instrument.modulator : instrument.carrier;
      if (slot) fail(line_, "instrument '" + instrument.name + "' has a second " + std::string(keyword) + " line");
      slot = parseOperator(words);
    } else if (keyword == "feedback") {
      instrument.feedback = parseNumber(singleWord(words), 0, 7, "feedback", line_);
    } else if (keyword == "connection") {
      const auto value = singleWord(words);
      if (value != "fm" && value != "additive") {
        fail(line_, "connection '" + std::string(value) + "' is neither 'fm' nor 'additive'");
      }
      instrument.additive = value == "additive";
    } else if (keyword == "finetune") {
      instrument.finetune = parseNumber(singleWord(words), 0, 255, "finetune", line_);
    } else {
      fail(line_, "unknown instrument setting '" + std::string(keyword) + "'");
    }
  }

  Operator parseOperator(const std::vector<std::string_view>& words) const {
    struct Field {
      std::string_view name;
      int highest;
      int Operator::*member;
      bool seen = false;
      bool required;
    };
    // Built anew on each call because `seen` belongs to one line. The limits match the bits
    // Operator's packing functions give each value: level 63 and ksl 3 exactly fill the byte of
    // scaleLevel, as 3 << 6 | 63 is 0xFF.
    std::array<Field, 8> fields{{{"multiple", 15, &Operator::multiple, false, true},
                                 {"level", 63, &Operator::level, false, true},
                                 {"attack", 15, &Operator::attack, false, true},
                                 {"decay", 15, &Operator::decay, false, true},
                                 {"sustain", 15, &Operator::sustain, false, true},
                                 {"release", 15, &Operator::release, false, true},
                                 {"ksl", 3, &Operator::ksl, false, false},
                                 {"wave", 3, &Operator::wave, false, false}}};
    const std::array<std::pair<std::string_view, bool Operator::*>, 4> flags{{{"tremolo", &Operator::tremolo},
                                                                              {"vibrato", &Operator::vibrato},
                                                                              {"sustaining", &Operator::sustaining},
                                                                              {"ksr", &Operator::keyScaleRate}}};
    Operator op;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto word = words[i];
      const auto equals = word.find('=');
      const auto name = word.substr(0, equals);
      if (equals == std::string_view::npos) {
        const auto flag = std::find_if(flags.begin(), flags.end(), [&](const auto& f) { return f.first == name; });
        if (flag == flags.end()) fail(line_, "unknown operator flag '" + std::string(name) + "'");
        op.*(flag->second) = true;
        continue;
      }
      const auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
      if (field == fields.end()) fail(line_, "unknown operator field '" + std::string(name) + "'");
      if (field->seen) fail(line_, "operator field '" + std::string(name) + "' is given twice");
      field->seen = true;
      op.*(field->member) = parseNumber(word.substr(equals + 1), 0, field->highest, name, line_);
    }
    // ksl and wave may be left out and then keep the 0 they start with in Operator.
    for (const Field& field : fields) {
      if (field.required && !field.seen) {
        fail(line_, "operator line lacks '" + std::string(field.name) + "='");
      }
    }
    return op;
  }

  // Bracketed chords may hold spaces: "[a4 c5 e5]:4" is one token.
  std::vector<std::string> patternTokens(std::string_view content) const {
    std::vector<std::string> tokens;
    bool inChord = false;
    for (const auto word : splitWords(content)) {
      if (inChord) {
        tokens.back() += ' ';
        tokens.back() += word;
      } else {
        tokens.emplace_back(word);
      }
      // The order of these two tests matters: a word holding both brackets, such as "[a4]", must
      // end up closed.
      if (word.find('[') != std::string_view::npos) inChord = true;
      if (word.find(']') != std::string_view::npos) inChord = false;
    }
    if (inChord) fail(line_, "chord '" + tokens.back() + "' has no closing ']'");
    return tokens;
  }

  void parsePatternLine(std::string_view content) {
    Pattern& pattern = *pattern_;
    if (content == "end") {
      // Rows stay 0 when no bar was read: a line with a lone "|" is accepted but adds nothing.
      if (pattern.rows == 0) fail(line_, "pattern '" + pattern.name + "' is empty");
      song_.patterns.push_back(std::move(pattern));
      pattern_.reset();
      return;
    }
    const auto tokens = patternTokens(content);
    if (tokens.front() != "|" || tokens.back() != "|") {
      fail(line_, "a pattern line starts and ends with a bar line '|'");
    }
    unsigned barRows = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      const std::string& token = tokens[i];
      if (token == "|") {
        // The rows since the last bar line must fill the bar exactly: at step 4 and bar 64 that is
        // 16 steps. A note meant to last longer has to go on in the next bar as a hold or tie.
        if (barRows != bar_) {
          fail(line_, "bar " + std::to_string(barNumberOnLine(tokens, i)) + " holds " + std::to_string(barRows) +
                          " rows, a bar is " + std::to_string(bar_));
        }
        barRows = 0;
        continue;
      }
      Event event = parseEvent(token);
      barRows += event.rows;
      pattern.rows += event.rows;
      pattern.events.push_back(std::move(event));
    }
  }

  static std::size_t barNumberOnLine(const std::vector<std::string>& tokens, std::size_t end) {
    // The bar line at `end` is left out but the opening one is counted, so the first bar gets
    // number 1.
    return static_cast<std::size_t>(std::count(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(end), "|"));
  }

  // Splits "x:N" into x and N steps (1 when absent) and a trailing 'v'.
  struct Timed {
    std::string_view body;
    unsigned rows;
    bool vibrato;
  };
  Timed timed(std::string_view token) const {
    bool vibrato = false;
    unsigned steps = 1;
    const auto colon = token.rfind(':');
    auto body = token;
    if (colon != std::string_view::npos) {
      auto length = token.substr(colon + 1);
      // The 'v' has to come off before the number is parsed: "c4:2v" gives body "c4", two steps
      // and vibrato.
      if (!length.empty() && length.back() == 'v') {
        vibrato = true;
        length.remove_suffix(1);
      }
      steps = static_cast<unsigned>(parseNumber(length, 1, 1024, "length", line_));
      body = token.substr(0, colon);
    } else if (token.size() > 1 && token.back() == 'v') {
      vibrato = true;
      body.remove_suffix(1);
    }
    return {body, steps * step_, vibrato};
  }

  int note(std::string_view name) const {
    const auto number = parseNoteName(name);
    if (!number) fail(line_, "'" + std::string(name) + "' is not a note (like c4, f#3, bb5)");
    // A parsed name can lie anywhere from -1 ("cb0") to 96 ("b#7"). Note 0, plain "c0", is refused
    // as well, since the encoder's word for it would be a rest.
    if (*number < kLowestNote || *number > kHighestNote) {
      fail(line_, "note '" + std::string(name) + "' is outside c#0..b7");
    }
    return *number;
  }

  Event parseEvent(const std::string& token) const {
    Event event;
    event.line = line_;
    const std::string_view view(token);
    // Instrument names and settings return before rows is set, so their rows stay 0. They add
    // nothing to the bar count, and the encoder uses the 0 to tell them from events that last. The
    // instrument name is not checked here; encodeSequence looks it up.
    if (view.front() == '@') {
      if (view.size() == 1) fail(line_, "'@' names no instrument");
      event.kind = EventKind::Instrument;
      event.instrument = token.substr(1);
      return event;
    }
    if (const auto equals = view.find('='); equals != std::string_view::npos) {
      return parseSetting(view.substr(0, equals), view.substr(equals + 1));
    }
    const auto [body, rows, vibrato] = timed(view);
    event.rows = rows;
    event.vibrato = vibrato;
    if (body == "r" || body == "-") {
      if (vibrato) fail(line_, "a rest or hold takes no vibrato");
      event.kind = body == "r" ? EventKind::Rest : EventKind::Hold;
    } else if (body.front() == '[') {
      if (body.back() != ']') fail(line_, "chord '" + std::string(body) + "' is malformed");
      event.kind = EventKind::Arpeggio;
      for (const auto name : splitWords(body.substr(1, body.size() - 2))) {
        event.notes.push_back(note(name));
      }
      if (event.notes.size() < 2) fail(line_, "a chord holds at least two notes");
      if (vibrato) fail(line_, "a chord takes no vibrato");
    } else if (body.front() == '~') {
      event.kind = EventKind::Tie;
      event.notes.push_back(note(body.substr(1)));
    } else {
      event.notes.push_back(note(body));
    }
    return event;
  }

  Event parseSetting(std::string_view name, std::string_view value) const {
    Event event;
    event.kind = EventKind::Level;
    event.line = line_;
    if (name == "level") {
      event.value = parseNumber(value, 0, 63, "level", line_);
    } else if (name == "gap") {
      event.kind = EventKind::Gap;
      // The gap counts rows, not steps, as it is not multiplied by step_.
      event.value = parseNumber(value, 0, 63, "gap", line_);
    } else if (name == "vibrato") {
      event.kind = EventKind::Vibrato;
      const auto comma = value.find(',');
      if (comma == std::string_view::npos) fail(line_, "vibrato is given as speed,depth");
      // The limits fit the encoder's effect word, with speed in the low byte and depth in the four
      // bits above it: "20,3" becomes 0x7314.
      event.value = parseNumber(value.substr(0, comma), 1, 255, "vibrato speed", line_);
      event.depth = parseNumber(value.substr(comma + 1), 1, 15, "vibrato depth", line_);
    } else {
      fail(line_, "unknown pattern setting '" + std::string(name) + "'");
    }
    return event;
  }

  // "name", "name+5", "name-2", each optionally "*count".
  void parseChannel(const std::vector<std::string_view>& words) {
    if (words.size() < 3) fail(line_, "'channel' takes a channel number and its patterns");
    const auto number =
        static_cast<std::size_t>(parseNumber(words[1], 0, static_cast<int>(kChannels) - 1, "channel", line_));
    Channel& channel = song_.channels[number];
    // Several lines for one channel add to the same list, and `line` keeps the first of them. Each
    // line that gets through adds at least one entry, so the list is empty only before the first.
    if (channel.entries.empty()) channel.line = line_;
    for (std::size_t i = 2; i < words.size(); ++i) {
      auto word = words[i];
      int count = 1;
      // The count is split off before the transposition: "riff+12*2" first loses "*2", then gives
      // "riff" and 12, and is stored as two equal entries. "riff*2+12" fails, as "2+12" is not a
      // number.
      if (const auto star = word.find('*'); star != std::string_view::npos) {
        count = parseNumber(word.substr(star + 1), 1, 256, "repeat count", line_);
        word = word.substr(0, star);
      }
      int transpose = 0;
      if (const auto sign = word.find_first_of("+-"); sign != std::string_view::npos) {
        transpose = parseNumber(word.substr(sign), -95, 95, "transpose", line_);
        word = word.substr(0, sign);
      }
      if (word.empty()) fail(line_, "order entry '" + std::string(words[i]) + "' names no pattern");
      for (int n = 0; n < count; ++n) {
        channel.entries.push_back({std::string(word), transpose, line_});
      }
    }
  }

  SongText song_;
  std::optional<Instrument> instrument_;
  std::optional<Pattern> pattern_;
  std::size_t line_ = 0;
  // Rows in one step: with step 4, "c4:2" lasts 8 rows.
  unsigned step_ = 1;
  unsigned bar_ = 64;
  unsigned arpeggio_ = 1;
};

}  // namespace

// Each call needs a new SongParser, because settings, line count and collected parts carry over
// from line to line.
SongText parseSongText(std::string_view text) { return SongParser().parse(text); }

}  // namespace velkor::song
