// The dialogs "Etiketten", "Umschläge" and "Briefe": what to print on which paper for which
// cards. They only gather the choices; the checks, the layout and the printing are in
// print_runs.h, and the cards come from the card-file window through a CardSource.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "print/core/letter.h"
#include "print/ui/print_runs.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace print::ui {

// Where the cards come from: the window's choices and the cards of one of them.
struct CardSource {
  std::vector<std::string> groupNames;  // 10, UTF-8 ("" for a group without a name)
  std::vector<std::string> labels;      // the 18 field labels, UTF-8
  std::function<CardsToPrint(CardChoice choice, int group)> cards;
  int listCount = 0;  // rows the window lists: with none, all cards are offered first
  // A letter from the record form: this one card only, and no choice is offered.
  std::optional<CardsToPrint> oneCard;
};

// What the dialogs share: the card choice, help, the print dialog and where messages go.
class AddressPrintDialog : public QDialog {
  Q_OBJECT
 public:
  AddressPrintDialog(QPrinter& printer, CardSource source, QWidget* parent);
  QComboBox* cardChoice() const { return choice_; }
  // The cards chosen now.
  CardsToPrint chosenCards() const;
  std::function<void(int context)> help;
  // Stand-in for the print dialog, for tests; unset, QPrintDialog asks.
  std::function<bool(QPrinter&)> runPrintDialog;

 protected:
  // The combo of cards ("Karten:"), the buttons row (print, optional extra, help, cancel).
  QComboBox* makeCardChoice();
  QLayout* makeButtons(int helpContext, QPushButton* extra = nullptr);
  // Shows the print dialog and prints with `print`; a failure is said, success closes.
  void printWith(const std::function<bool(QPrinter&, const CardsToPrint&, std::string*)>& print);
  bool checked(const std::string& wrong);  // says it when not empty
  QPrinter& printer_;
  CardSource source_;

 private:
  QComboBox* choice_ = nullptr;
};

class LabelsDialog : public AddressPrintDialog {
  Q_OBJECT
 public:
  LabelsDialog(QPrinter& printer, CardSource source, QWidget* parent = nullptr);
  // The request as the controls stand.
  LabelRequest request() const;
  QComboBox* sheets() const { return sheets_; }
  QSpinBox* start() const { return start_; }
  void print();
  void preview();

 private:
  void showSheet(int index);
  QComboBox* sheets_ = nullptr;
  QSpinBox* columns_ = nullptr;
  QSpinBox* rows_ = nullptr;
  QDoubleSpinBox* sizes_[6] = {};  // width, height, left, top, pitch across, pitch down
  QSpinBox* start_ = nullptr;
};

class EnvelopesDialog : public AddressPrintDialog {
  Q_OBJECT
 public:
  EnvelopesDialog(QPrinter& printer, CardSource source, std::string iniPath, QWidget* parent = nullptr);
  EnvelopeRequest request() const;
  QComboBox* sizes() const { return sizes_; }
  QLineEdit* sender() const { return sender_; }
  void print();
  void preview();

 private:
  std::string iniPath_;
  QComboBox* sizes_ = nullptr;
  QLineEdit* sender_ = nullptr;
};

class LettersDialog : public AddressPrintDialog {
  Q_OBJECT
 public:
  LettersDialog(QPrinter& printer, CardSource source, std::string iniPath, QWidget* parent = nullptr);
  // The settings as the controls stand; false with a message said when the template cannot
  // be read.
  bool settings(LetterSettings* out);
  QLineEdit* templateFile() const { return template_; }
  QPlainTextEdit* sender() const { return sender_; }
  QLineEdit* subject() const { return subject_; }
  QLineEdit* date() const { return date_; }
  QLineEdit* closing() const { return closing_; }
  void print();
  // Asks for the file name and writes the letters as an OpenDocument text.
  void saveOdt();
  // Stand-in for the file chooser of saveOdt, for tests.
  std::function<std::optional<std::string>()> chooseOdt;

 private:
  void remember();
  std::string iniPath_;
  QLineEdit* template_ = nullptr;
  QPlainTextEdit* sender_ = nullptr;
  QLineEdit* subject_ = nullptr;
  QLineEdit* date_ = nullptr;
  QLineEdit* closing_ = nullptr;
};

// The settings the letters and envelopes keep in KORVEN.INI ("Briefe"): the template, the
// sender's lines, the closing and the envelope's sender line (UTF-8).
struct LetterDefaults {
  std::string templatePath;
  std::vector<std::string> sender;
  std::string closing = "Mit freundlichen Grüßen";
  std::string envelopeSender;
};
LetterDefaults ReadLetterDefaults(const std::string& iniPath);
void WriteLetterDefaults(const std::string& iniPath, const LetterDefaults& defaults);

}  // namespace print::ui
