#include "app/outputs/output_table.h"

#include <array>

#include "app/cli/help_text.h"
#include "app/cli/values/file_kinds.h"
#include "app/film/film_output.h"
#include "app/outputs/png_frames.h"
#include "app/sound/sound_outputs.h"

namespace velkor {

namespace {

// In the order their files are checked, made and put in place.
constexpr std::array kOutputs{
    OutputKind{"--wav",
               "FILE",
               "Render the show's sound into FILE: 16-bit stereo PCM WAV",
               kSoundGroup,
               OutputTarget::RewoundFile,
               {},
               makeWavOutput},
    OutputKind{"--vgm",
               "FILE",
               "Capture the synthesiser's register writes as a VGM file (YM3812)",
               kSoundGroup,
               OutputTarget::RewoundFile,
               {},
               makeVgmOutput},
    OutputKind{"--dro",
               "FILE",
               "Capture the synthesiser's register writes as a DOSBox raw OPL file (v2)",
               kSoundGroup,
               OutputTarget::RewoundFile,
               {},
               makeDroOutput},
    OutputKind{"--record",
               "FILE",
               "Film the show into FILE at 70.086 frames per second, made by ffmpeg, at the size --film-size gives,"
               " as the extension asks: .mp4 or .mkv, H.264 video and AAC sound; .webm, VP9 and Opus. The film keeps"
               " the credit line on screen three seconds after the program ends",
               kFilmGroup,
               OutputTarget::RewoundFile,
               {"film", kFilmExtensions},
               makeFilmOutput},
    OutputKind{"--png",
               "DIR",
               "Write the frames as DIR/frame-000001.png and on: 320x400 in graphics mode, 720x400 in text mode",
               kHeadlessGroup,
               OutputTarget::FrameFolder,
               {},
               makePngFrames},
};

}  // namespace

OutputKinds outputKinds() { return kOutputs; }

}  // namespace velkor
