// The options a room offers, told to whatever reads them (the command line)
// without naming a parser: each room adds its own options to an OptionList,
// each writing into the room's own settings, and checks its own
// combinations against the options given. A refused combination is an
// OptionRefused naming the option.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// The groups of --help, in the order they are listed.
enum class OptionGroup { Window, Headless, Sound, Film, General };

struct OptionHelp {
  std::string_view name;       // "--film-size"
  std::string_view valueName;  // "SIZE"; none for a flag
  std::string help;
  OptionGroup group;
  // Belongs to the front end whose row adds it, so that the flag of any
  // other front end excludes it.
  bool frontEndOnly = false;
};

// `description` with its default said the one way --help says every default.
std::string withDefault(std::string_view description, std::string_view value);

class OptionList {
 public:
  virtual ~OptionList() = default;

  virtual void flag(const OptionHelp& help, bool& set) = 0;
  // A decimal number from `lowest` to `highest`.
  virtual void number(const OptionHelp& help, std::uint64_t lowest, std::uint64_t highest,
                      std::function<void(std::uint64_t)> take) = 0;
  // One of `words`; `take` gets the index of the word given.
  virtual void choice(const OptionHelp& help, std::vector<std::string> words, std::function<void(std::size_t)> take) = 0;
  // A value read by `parse`, which throws std::invalid_argument to refuse it.
  virtual void parsed(const OptionHelp& help, std::function<void(const std::string&)> parse) = 0;
  // The name of a file or folder, never empty.
  virtual void path(const OptionHelp& help, std::optional<std::filesystem::path>& set) = 0;
  // The two options cannot both be given.
  virtual void excludes(std::string_view option, std::string_view other) = 0;
};

// What the command line gave, for the checks of combinations.
class GivenOptions {
 public:
  virtual ~GivenOptions() = default;
  virtual bool given(std::string_view option) const = 0;
  // The options given, in the order they were added.
  virtual std::vector<std::string> names() const = 0;
  // The target given to the output of `option`, or null.
  virtual const std::filesystem::path* target(std::string_view option) const = 0;
};

// A combination of options, or a value, that a run cannot take: what()
// reads "OPTION: MESSAGE".
class OptionRefused : public std::runtime_error {
 public:
  OptionRefused(std::string_view option, const std::string& message);
  const std::string& option() const { return option_; }
  const std::string& message() const { return message_; }

 private:
  std::string option_;
  std::string message_;
};

}  // namespace velkor
