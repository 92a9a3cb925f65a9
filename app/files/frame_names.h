// The names a run's frames are written under in its PNG folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velkor {

inline std::string pngFrameName(std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
  return name;
}

}  // namespace velkor
