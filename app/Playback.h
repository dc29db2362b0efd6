// Driving a show: the configuration dialog and its result, opening the current song and
// binding its generator, and moving one played message to the generator per step.
#pragma once

#include "app/AppState.h"

namespace sv {

// The handler of UM_CONFIGURE: runs the configuration dialog; Cancel closes the program, OK
// starts the current song (or the live show) or resumes the stopped one. The first time after
// --live it runs no dialog: the live show starts with the stored choices.
void OpenConfiguration(AppState& state);

// Opens songs[currentSong] and starts it with a freshly bound generator, after telling
// state.songStarted; with liveOnly, opens the output device without a song instead
// (MP_OPENLIVE), and the show runs on live input alone. A song that cannot be opened shows its
// message and brings the configuration dialog back; a generator that cannot be bound closes the
// program.
void StartCurrentSong(AppState& state);

// Releases the bound generator and binds state.currentGenerator. Without a generator there is
// no show: the player is closed and the program asked to close; false then.
bool RebindGenerator(AppState& state);

// One step of the show (the main loop calls it): takes one played message, from the live
// inputs first (played through MP_INPUTMSG, which sounds it), then from the player, and hands
// it to the generator; an empty queue becomes the generator's animation step when
// `idleDue`, else nothing happens. At the end of a song the next one starts. Returns true when
// a played message was consumed.
bool IdleStep(AppState& state, bool idleDue);

// Hands the player the main settings file's "maxevents": the most events a song may have (a
// song with more is refused, and StartCurrentSong says so with both numbers). Called at
// start-up, before any song opens. A value below 1 limits nothing sensible: it is reported on
// standard error and the default is used.
void ApplyEventLimitSetting();

}  // namespace sv
