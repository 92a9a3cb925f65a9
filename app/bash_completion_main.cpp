// Writes velkor's bash completion, made from the same tables as the
// program's command line, to the file named; run at build time.
#include <cstdio>
#include <fstream>

#include "app/cli/bash_completion.h"
#include "app/front_ends.h"
#include "app/output_table.h"
#include "app/settings_sections.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor_bash_completion FILE\n");
    return 2;
  }
  std::ofstream out(argv[1]);
  out << velkor::bashCompletion({velkor::outputKinds(), velkor::frontEndKinds(), velkor::settingsSections()});
  out.close();
  if (!out) {
    std::fprintf(stderr, "velkor_bash_completion: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
