// alsa-lib writes a line of its own on stderr for every step that fails
// while SDL looks for a sound device (eight of them when there is no sound
// card at all), before SDL gives its reason, which velkor reports in its own
// one line. Its error handler is set to one that says nothing; the library
// SDL loads is the one linked here, so the handler is the one it uses.
#pragma once

namespace velkor {

// Silences alsa-lib's messages for the rest of the process.
void silenceAlsaMessages();

}  // namespace velkor
