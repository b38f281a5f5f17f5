// What a screen reader sees of the drawn bars: the tool bar as a tool bar with one push button
// per picture (named by its hint), the status line as a status bar with its four areas as named
// texts. The bars draw themselves, so without these Qt would show each as one blank widget.
#pragma once

class QWidget;

namespace shell {

// Makes Qt's accessibility ask us for the tool bar and the status line. Safe to call again.
void InstallBarAccessibility();

// Tells an active screen reader that a tool-bar button changed its state, or that the status
// line's texts changed.
void NotifyToolButtonChanged(QWidget* toolBar, int index);
void NotifyStatusLineChanged(QWidget* statusLine);

}  // namespace shell
