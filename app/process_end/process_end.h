// How the process ends when told to: the signal that told it, noted by the
// handlers the run installs and polled by whoever waits (the run at each
// frame boundary, a window holding its last screen or paused), and the way
// to end it at once, for a second signal, a fault or a display gone away.
// Ending at once runs the emergency cleanups the rooms that own the
// process's leftovers set here (the helper programs killed, then a commit
// half done taken back, then the temporary files removed), so that a room
// below them, a front end, can end the process without seeing those rooms.
// Every function here is safe in a signal handler: no heap, no locks.
#pragma once

namespace velkor {

// The first signal noted as telling the process to end, or 0.
int endingSignal();

// Notes `signal` as the one that tells the process to end; false, and the
// first one kept, when one was noted already.
bool noteEndingSignal(int signal);

// The emergency cleanups, run in this order: the helper programs are killed
// before the files they write are removed, and a commit half done is taken
// back while the old files it keeps are still there.
enum class EmergencyCleanup { KillHelpers, TakeBackCommits, RemoveTemporaries, kCount };

// Sets the cleanup run for `step`; done once, as the program starts, by the
// room that owns it (true, for the initialiser of a constant there).
bool setEmergencyCleanup(EmergencyCleanup step, void (*cleanup)());

// Runs every emergency cleanup set, in order.
void runEmergencyCleanups();

// Ends the process at once with `exitCode`, after the emergency cleanups and
// `message` on stderr.
[[noreturn]] void abandonProcess(const char* message, int exitCode);

}  // namespace velkor
