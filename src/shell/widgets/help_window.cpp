/*
 * Shows the HTML help in a browser window with buttons for the index, the previous page and
 * closing. The constructor loads the file, and showContext() jumps to the anchor of a context
 * number and brings the window forward. Before showing, it adapts the window's modality to whether
 * a dialog is open at that moment.
 */
#include "shell/widgets/help_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "shell/widgets/pictures.h"
#include "resources/help_contexts.h"

namespace shell {

const char* HelpWindow::kHelpFile = "qrc:/help/korven.html";

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  EnsureResources();
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Korven - Hilfe"));
  setWindowIcon(ProgramIcon());
  browser_ = new QTextBrowser(this);
  browser_->setOpenLinks(true);
  // Links within the help are followed in this browser; external ones are not handed to the
  // system.
  browser_->setOpenExternalLinks(false);
  browser_->setSource(QUrl(QString::fromLatin1(kHelpFile)));
  browser_->setAccessibleName(QStringLiteral("Hilfetext"));
  browser_->verticalScrollBar()->setAccessibleName(QStringLiteral("Hilfetext senkrecht blättern"));
  browser_->horizontalScrollBar()->setAccessibleName(QStringLiteral("Hilfetext waagerecht blättern"));
  auto* contents = new QPushButton(QStringLiteral("&Inhalt"), this);
  auto* back = new QPushButton(QStringLiteral("&Zurück"), this);
  auto* close = new QPushButton(QStringLiteral("&Schließen"), this);
  connect(contents, &QPushButton::clicked, this, [this] { showContext(resources::kHelpIndex); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* row = new QHBoxLayout;
  row->addWidget(contents);
  row->addWidget(back);
  row->addStretch();
  row->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(browser_);
  resize(640, 560);
}

void HelpWindow::showContext(int context) {
  // The context number serves as the anchor's name: 12 gives the file's address with "#12" and
  // then a scroll to anchor "12".
  browser_->setSource(QUrl(QString::fromLatin1(kHelpFile) + QLatin1Char('#') + QString::number(context)));
  browser_->scrollToAnchor(QString::number(context));
  // Asked from a dialog, the help stands above it and takes the keyboard and the mouse until it
  // is closed; otherwise a modal dialog would keep it behind and out of reach.
  const Qt::WindowModality wanted =
      QApplication::activeModalWidget() && QApplication::activeModalWidget() != this ? Qt::ApplicationModal
                                                                                     : Qt::NonModal;
  // Qt applies a changed modality only when a window is shown anew, so a visible help window is
  // hidden first. If the modality already fits, the window stays up and does not flicker.
  if (windowModality() != wanted) {
    hide();
    setWindowModality(wanted);
  }
  show();
  raise();
  activateWindow();
}

}  // namespace shell
