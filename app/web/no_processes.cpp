// A browser page starts no other programs. The C library of the page has no
// posix_spawnp, which the film (--record, through ffmpeg) would use; here it
// fails as a system without processes would, so that such a run ends with
// the film's own error instead of the page failing to link.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}
