// The film --record makes, as an output of the run.
#pragma once

#include <filesystem>
#include <memory>

#include "app/film/film_settings.h"
#include "app/output/clip.h"
#include "app/output/output.h"
#include "app/picture/picture_look.h"
#include "app/sound/sound_settings.h"
#include "platform/opl_port.h"

namespace velkor {

// Starts ffmpeg on the film of `clip`, its sound made as `sound` says;
// throws ShowError naming --record if it cannot.
std::unique_ptr<Output> makeFilmOutput(const std::filesystem::path& target, const FilmSettings& film,
                                       const PictureLook& look, const SoundSettings& sound, const Clip& clip,
                                       OplPort& opl);

}  // namespace velkor
