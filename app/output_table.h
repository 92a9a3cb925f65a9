// The outputs a run can make, one row each (see app/options/output_kind.h).
#pragma once

#include <memory>
#include <vector>

#include "app/options/output_kind.h"
#include "app/show_settings.h"
#include "app/sound/sound_level.h"

namespace velkor {

OutputKinds outputKinds();

// The outputs of `outputs` that have a target in `given`, in the table's
// order, to be made for a run of `settings` (which outlive them).
std::vector<OutputOrder> outputOrders(OutputKinds outputs, const GivenOptions& given, const ShowSettings& settings);

// Throws OptionRefused naming the first output (the song's export with
// them) whose target cannot be written whole, or which names the file of
// another.
void checkOutputFiles(OutputKinds outputs, const GivenOptions& given, const ShowSettings& settings);

// What brings a WAV file at `target` to --loudness: none without it.
std::unique_ptr<SoundLevel> loudnessLevel(const std::filesystem::path& target, const SoundSettings& sound);

}  // namespace velkor
