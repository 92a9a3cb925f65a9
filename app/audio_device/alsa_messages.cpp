#include "app/audio_device/alsa_messages.h"

#include <alsa/asoundlib.h>

namespace velkor {

namespace {

void sayNothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silenceAlsaMessages() { snd_lib_error_set_handler(&sayNothing); }

}  // namespace velkor
