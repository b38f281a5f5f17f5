/*
 * Sets the German locale before anything can fail, so number and date formats hold even without an
 * application object or translation file; the translator belongs to the application and is
 * installed once loaded.
 */
#include "shell/widgets/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shell {

bool InstallGermanTexts() {
  QLocale german(QLocale::German, QLocale::Germany);
  QLocale::setDefault(german);
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  auto* translator = new QTranslator(app);
  if (!translator->load(german, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace shell
