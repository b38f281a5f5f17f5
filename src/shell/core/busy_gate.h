// The event loop's side of the gate (platform/busy.h). While a walk holds its busy scope and
// lets events in, deferred calls (shell::CallLater) and the program's timers wait: they are posted
// again once the work has ended, in the order they came. A modal window holds the gate while it
// is shown, so an outside call never runs inside a dialog's own event loop; the timers of the
// modal windows opened inside a walk (the dialler from a search hit's record form) run. Keys,
// clicks, painting and the error prompt shown during the work go on as before.
#pragma once

class QCoreApplication;
class QObject;

namespace shell {

// Installs the gate on the application object; once per application.
void InstallBusyGate(QCoreApplication* app);

// A timer that must fire even while the gate holds the others back (the answer "beschäftigt"
// to a caller that has waited too long).
void ExemptFromBusyGate(QObject* timer);

}  // namespace shell
