#pragma once

#include "Clock.h"
#include "Dialogs.h"
#include "Launcher.h"
#include "Sound.h"
#include "StatusLine.h"
#include "WaitCursor.h"

namespace tarnwick {

// The bundle of desktop services that every form takes in its constructor.
struct Runtime {
    Dialogs &dialogs;
    Sound &sound;
    Launcher &launcher;
    Clock &clock;
    StatusLine &status;
    WaitCursor &waitCursor;
};

} // namespace tarnwick
