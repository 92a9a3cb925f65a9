// Every setting of a run of the show, each room's in a part of its own,
// with its defaults in place. The command line fills them through the
// rows of the tables; each output and front end is made from its own
// part (and the settings it shares: the sound's, the picture's look).
#pragma once

#include <filesystem>
#include <optional>

#include "app/film/film_settings.h"
#include "app/frame_folder/png_frames.h"
#include "app/picture/picture_look.h"
#include "app/run/run_settings.h"
#include "app/sound/sound_settings.h"
#include "app/window/window_settings.h"

namespace velkor {

struct ShowSettings {
  RunSettings run;
  SoundSettings sound;
  std::optional<std::filesystem::path> songExport;  // the song alone, instead of the show
  PictureLook look;                                  // of the window and of a film
  WindowSettings window;
  FilmSettings film;
  FrameFolderSettings frameFolder;
};

}  // namespace velkor
