// Qt's own texts (file dialog columns, context menus of input fields, standard buttons) in
// German, and German number and date formats in them.
#pragma once

namespace shell {

// Loads Qt's German translation into the running application and makes German the default
// locale. False when the translation files are not installed (Qt's texts stay English).
bool InstallGermanTexts();

}  // namespace shell
