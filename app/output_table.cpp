#include "app/output_table.h"

#include <array>

#include "app/files/output_checks.h"
#include "app/film/film_output.h"
#include "app/frame_folder/png_frames.h"
#include "app/loudness/loudness_level.h"
#include "app/quoting/quoted.h"
#include "app/sound/song_export.h"
#include "app/sound/sound_outputs.h"

namespace velkor {

namespace {

// In the order their files are checked, made and put in place.
constexpr std::array kOutputs{
    OutputKind{kWavOption, "FILE", "Render the show's sound into FILE: 16-bit stereo PCM WAV", OptionGroup::Sound,
               OutputTarget::RewoundFile, {}, nullptr, nullptr,
               [](const std::filesystem::path& target, const ShowSettings& settings, OplPort& opl) {
                 return makeWavOutput(target, settings.sound, clipOf(settings.run), opl,
                                      loudnessLevel(target, settings.sound));
               }},
    OutputKind{kVgmOption, "FILE", "Capture the synthesiser's register writes as a VGM file (YM3812)",
               OptionGroup::Sound, OutputTarget::RewoundFile, {}, nullptr, nullptr,
               [](const std::filesystem::path& target, const ShowSettings& settings, OplPort& opl) {
                 return makeVgmOutput(target, clipOf(settings.run), opl);
               }},
    OutputKind{kDroOption, "FILE", "Capture the synthesiser's register writes as a DOSBox raw OPL file (v2)",
               OptionGroup::Sound, OutputTarget::RewoundFile, {}, nullptr, nullptr,
               [](const std::filesystem::path& target, const ShowSettings& settings, OplPort& opl) {
                 return makeDroOutput(target, clipOf(settings.run), opl);
               }},
    OutputKind{kFilmOption, "FILE",
               "Film the show into FILE at 70.086 frames per second, made by ffmpeg, at the size --film-size gives,"
               " as the extension asks: .mp4 or .mkv, H.264 video and AAC sound; .webm, VP9 and Opus. The film keeps"
               " the credit line on screen three seconds after the program ends",
               OptionGroup::Film, OutputTarget::RewoundFile, {"film", kFilmExtensions},
               [](OptionList& list, ShowSettings& settings) { addFilmOptions(list, settings.film); },
               [](const GivenOptions& given, const ShowSettings& settings) {
                 checkFilmSettings(given, settings.film, settings.run.viewer);
               },
               [](const std::filesystem::path& target, const ShowSettings& settings, OplPort& opl) {
                 return makeFilmOutput(target, settings.film, settings.look, settings.sound, clipOf(settings.run), opl);
               }},
    OutputKind{kFrameFolderOption, "DIR",
               "Write the frames as DIR/frame-000001.png and on: 320x400 in graphics mode, 720x400 in text mode",
               OptionGroup::Headless, OutputTarget::FrameFolder, {},
               [](OptionList& list, ShowSettings& settings) { addFrameFolderOptions(list, settings.frameFolder); },
               [](const GivenOptions& given, const ShowSettings&) { checkFrameFolderSettings(given); },
               [](const std::filesystem::path& target, const ShowSettings& settings, OplPort&) {
                 return makePngFrames(target, settings.frameFolder, settings.look.inspect);
               }},
};

FileAccess accessFor(OutputTarget target) {
  return target == OutputTarget::RewoundFile ? FileAccess::Rewound : FileAccess::Sequential;
}

}  // namespace

OutputKinds outputKinds() { return kOutputs; }

std::unique_ptr<SoundLevel> loudnessLevel(const std::filesystem::path& target, const SoundSettings& sound) {
  if (!sound.loudness) return nullptr;
  return std::make_unique<LoudnessLevel>(*sound.loudness, sound.sampleRate, shellQuoted(target.native()));
}

std::vector<OutputOrder> outputOrders(OutputKinds outputs, const GivenOptions& given, const ShowSettings& settings) {
  std::vector<OutputOrder> orders;
  for (const OutputKind& kind : outputs) {
    const std::filesystem::path* target = given.target(kind.option);
    if (!target) continue;
    orders.push_back({*target, [&kind, &settings, target = *target](OplPort& opl) {
                        return kind.make(target, settings, opl);
                      }});
  }
  return orders;
}

void checkOutputFiles(OutputKinds outputs, const GivenOptions& given, const ShowSettings& settings) {
  // Every output named, the song's export with them; the first frame folder
  // given is the one the frames go to.
  std::vector<NamedOutput> files;
  FrameFolderOutput frames{};
  for (const OutputKind& kind : outputs) {
    const std::filesystem::path* target = given.target(kind.option);
    if (kind.target != OutputTarget::FrameFolder) {
      files.push_back({kind.option.data(), target, accessFor(kind.target)});
    } else if (target && !frames.folder) {
      // Only a run that stops at a last frame takes a folder of frames (the
      // window refuses one); it writes those of its clip.
      const Clip clip = clipOf(settings.run);
      frames = {kind.option.data(), target,
                [&settings, clip](std::uint64_t frame) {
                  return clip.holds(frame) && settings.frameFolder.frames.contains(frame);
                },
                clip.last.value_or(frameLimit(settings.run).value_or(0))};
    }
  }
  if (settings.songExport) {
    // The module is written in one go; a VGM or WAV of the song fills in its
    // header at the end.
    const bool stored = songFileKindFor(*settings.songExport) == SongFileKind::D00;
    files.push_back({kSongExportOption.data(), &*settings.songExport, stored ? FileAccess::Sequential : FileAccess::Rewound});
  }
  try {
    velkor::checkOutputFiles(files, frames);
  } catch (const OutputRefused& refused) {
    throw OptionRefused(refused.option(), refused.what());
  }
}

}  // namespace velkor
