// The Qt side of the prompt services: the dialogs and the service that shows them.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QMap>
#include <QPointer>
#include <string_view>

#include "platform/prompt_service.h"

class QLabel;
class QLineEdit;
class QPushButton;

class QFileDialog;

namespace shell {

// A program text for a widget: UTF-8, "\r" (or "\r\n") as line break.
QString DisplayText(std::string_view utf8);

// DLG_DREIBUTTON: centred text 100 and buttons 1, 2, 3 from left to right; an empty caption
// hides its button; Escape and closing give 2.
class ThreeButtonDialog : public QDialog {
  Q_OBJECT
 public:
  ThreeButtonDialog(QWidget* parent, std::string_view text, std::string_view b1, std::string_view b2,
                    std::string_view b3);
  QPushButton* button(int id) const;
  void reject() override;  // Escape, the close box

 private:
  QPushButton* buttons_[3] = {};
};

// The message window: no title bar, the picture "INFO" at (10, 10), the text from (50, 10).
class MessageWindow : public QFrame {
  Q_OBJECT
 public:
  MessageWindow(QWidget* parent, std::string_view text);
  // Width for a text of that pixel width: the width plus 100, but 300 when that is below 200.
  static int widthFor(int textPixelWidth);
  static constexpr int kHeight = 111;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// DLG_TEXTEINGABE: label 100, edit 101, OK and Cancel.
class TextInputDialog : public QDialog {
  Q_OBJECT
 public:
  TextInputDialog(QWidget* parent, std::string_view label, std::string_view initial, size_t maxLength);
  QString text() const;
  QLineEdit* edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};

// DLG_DATENLOESCHEN: the question, buttons 1 (OK) and 2 (Cancel) and a picture that changes
// when the mouse first moves onto a button (7004 for OK, 7005 for Cancel) and back to 7000
// when it moves over the dialog itself.
class DeleteConfirmDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DeleteConfirmDialog(QWidget* parent);
  int picture() const { return picture_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void showPicture(int picture);
  QLabel* pictureLabel_;
  QPushButton* ok_;
  QPushButton* cancel_;
  int picture_ = 7000;
  bool armedOk_ = true, armedCancel_ = true;
};

class QtPromptService : public platform::PromptService {
 public:
  int ask(std::string_view text, std::string_view b1, std::string_view b2, std::string_view b3) override;
  platform::MessageWindowId openMessageWindow(std::string_view text) override;
  void closeMessageWindow(platform::MessageWindowId window) override;
  bool enterText(std::string_view label, std::string_view initial, size_t maxLength, std::string* result) override;
  bool confirmDelete() override;
  int messageBox(std::string_view text, std::string_view caption, platform::BoxButtons buttons, platform::BoxIcon icon) override;
  std::optional<std::string> chooseFile(const platform::FileChoice& choice) override;

  MessageWindow* messageWindow(platform::MessageWindowId id) const { return windows_.value(id); }

 private:
  QMap<platform::MessageWindowId, QPointer<MessageWindow>> windows_;
  platform::MessageWindowId next_ = 1;
};

// The window prompts belong to: the active window, else the program's main window.
QWidget* PromptParent();

// Sets up the file chooser for a choice: title, directory, filters, German labels. The callers
// ask their own questions about an existing file ("Datei laden?", "Überschreiben?"), so the
// dialog asks none of its own.
void SetUpFileDialog(QFileDialog& dialog, const platform::FileChoice& choice);

}  // namespace shell
