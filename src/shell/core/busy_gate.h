// The event loop's side of long engine work (platform/busy.h). While work holds its busy scope
// and lets events in, posted messages (shell::post) and the program's timers wait: they are
// posted again once the work has ended, in the order they came. Keys, clicks, painting and the
// error prompt shown during the work go on as before.
#pragma once

class QCoreApplication;

namespace shell {

// Installs the timer gate on the application object; once per application.
void InstallBusyGate(QCoreApplication* app);

}  // namespace shell
