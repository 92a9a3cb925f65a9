#include "app/settings_sections.h"

#include <array>

#include "app/show_settings.h"
#include "app/sound/sound_outputs.h"

namespace velkor {

namespace {

constexpr std::array kSections{
    SettingsSection{"sound",
                    [](OptionList& list, ShowSettings& settings) {
                      addSoundOptions(list, settings.sound, settings.songExport);
                    },
                    [](const GivenOptions& given, const ShowSettings& settings) {
                      constexpr std::array<std::string_view, 2> kSoundFiles{kWavOption, kFilmOption};
                      checkSoundSettings(given, settings.songExport, settings.run.viewer == Viewer::Live, kSoundFiles);
                    },
                    [](const GivenOptions& given, const ShowSettings& settings) {
                      checkSongExportAlone(given, settings.songExport);
                    }},
    SettingsSection{"run", [](OptionList& list, ShowSettings& settings) { addRunOptions(list, settings.run); },
                    [](const GivenOptions& given, const ShowSettings& settings) {
                      checkRunSettings(settings.run);
                      if (settings.songExport) refuseClipOfSong(given);
                    },
                    nullptr},
};

}  // namespace

SettingsSections settingsSections() { return kSections; }

}  // namespace velkor
