// The program's help: the HTML help file shown in its own window, opened at a context number
// (each context is an anchor of that number in the file).
#pragma once

#include <QWidget>

class QTextBrowser;

namespace shell {

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void showContext(int context);
  QTextBrowser* browser() const { return browser_; }
  static const char* kHelpFile;

 private:
  QTextBrowser* browser_;
};

}  // namespace shell
