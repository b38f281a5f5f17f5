// A run over many cards under a progress window whose "Abbrechen" stops it: the wait cursor,
// and outside callers (deferred calls, timers, D-Bus) held off until the engine work is done.
// run gets the callback it tells its count to; the callback answers false once cancelled.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>

#include "platform/busy.h"

namespace shell {

template <class Run>
auto RunWithProgress(QWidget* parent, const QString& text, long total, Run run) {
  QProgressDialog progress(text, QStringLiteral("Abbrechen"), 0, static_cast<int>(std::max(total, 1L)), parent);
  progress.setWindowTitle(QStringLiteral("KORVEN"));
  progress.setAccessibleName(progress.labelText());
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  platform::BusyScope busy;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto result = run([&](long done) {
    progress.setValue(static_cast<int>(std::min(done, total)));
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
  QApplication::restoreOverrideCursor();
  return result;
}

}  // namespace shell
