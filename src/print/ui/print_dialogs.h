// The printing windows: "Drucken" (DLG_DRUCKFORMAT) with the list of formats, "Neues Format"
// (DLG_NEUESFORMAT), the designer (DLG_FORMAT) with "Druckobject" (DLG_TEXTOBJECT), and the
// preview (DLG_ANSEHEN). Controls carry the numbers of the dialogs as object names.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "print/ui/format_manager.h"
#include "print/ui/page_picture.h"
#include "print/ui/print_render.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace print::ui {

// What the card-file window gives the printing windows.
struct PrintSource {
  std::vector<std::string> labels;  // the 18 field labels (Windows-1252)
  int recordCount = 0;              // entries of the list when printing starts
  PrintJob::FetchRecord fetch;
};

// The print dialog over a parent, or the test's stand-in for it when set: true to print.
bool AskPrinter(QPrinter& printer, QWidget* parent, const std::function<bool(QPrinter&)>& standIn);

// Device metrics of a printer for new formats.
PrinterMetrics MetricsOf(QPrinter& printer);

class NewFormatDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NewFormatDialog(QWidget* parent = nullptr);
  NewFormatInput input() const;
  QLineEdit* field(int id) const;
  void accept() override;
  std::function<void(int context)> help;

 private:
  QLineEdit* fields_[5] = {};  // 100 … 104
};

class TextObjectDialog : public QDialog {
  Q_OBJECT
 public:
  TextObjectDialog(PrintObject& object, const PrintFormat& format, const std::vector<std::string>& labels,
                   int dpi, QWidget* parent = nullptr);
  void accept() override;
  QLineEdit* text() const { return text_; }
  QComboBox* fields() const { return fields_; }

 private:
  PrintObject& object_;
  LogFont font_;
  int16_t fontSize_;
  QLineEdit* text_ = nullptr;
  QComboBox* fields_ = nullptr;
};

class FormatDesigner : public QDialog {
  Q_OBJECT
 public:
  // `dpi`: the scale the font dialog chooses fonts at.
  FormatDesigner(PrintFormat& format, const std::string& fileName, const std::vector<std::string>& labels, int dpi,
                 QWidget* parent = nullptr);
  PagePicture* picture() const { return picture_; }
  QPushButton* button(int id) const;
  QComboBox* fieldList() const { return fields_; }
  std::function<void(int context)> help;

 private:
  void showDefaultFont();
  PrintFormat& format_;
  std::vector<std::string> labels_;
  int dpi_;
  PagePicture* picture_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QComboBox* fields_ = nullptr;
  QLabel* sample_ = nullptr;
  QLabel* row_ = nullptr;
  QLabel* column_ = nullptr;
};

class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  PreviewDialog(PrintFormat& format, const std::string& fileName, PrintJob::FetchRecord fetch,
                QWidget* parent = nullptr, const PrintOptions& options = {});
  PagePicture* picture() const { return picture_; }

 private:
  PagePicture* picture_ = nullptr;
};

class PrintFormatsDialog : public QDialog {
  Q_OBJECT
 public:
  // `printer` is the program's printer (its set-up is kept); `help` opens the help window.
  PrintFormatsDialog(std::string driverDir, QPrinter& printer, PrintSource source, QWidget* parent = nullptr);
  // Shows the buttons whose calls are set (call after setting them).
  void showExtraButtons();
  QListWidget* list() const { return list_; }
  QPushButton* button(int id) const;
  FormatManager& manager() { return manager_; }

  void newFormat();
  void changeFormat();
  void deleteFormat();
  void previewFormat();
  void print();

  std::function<void(int context)> help;
  // Labels, envelopes and letters (buttons 804, 805, 806), opened by the program over this
  // dialog; a button without its call is not shown.
  std::function<void(QWidget* parent)> openLabels, openEnvelopes, openLetters;
  // Stand-ins for the modal windows this dialog opens, for tests; unset, the real ones run.
  std::function<bool(NewFormatInput*)> runNewFormat;
  std::function<bool(PrintFormat&, const std::string& fileName)> runDesigner;
  std::function<bool(QPrinter&)> runPrintDialog;

 private:
  std::string chosen() const;
  void fill(const std::string& select = {});

  QPrinter& printer_;
  PrintSource source_;
  FormatManager manager_;
  QListWidget* list_ = nullptr;
};

}  // namespace print::ui
