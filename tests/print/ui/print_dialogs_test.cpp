// The dialog "Drucken" and its windows, offscreen, with scripted prompts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QImage>
#include <QTest>

#include "base/charset.h"
#include "print/ui/print_dialogs.h"
#include "resources/strings.h"
#include "platform/prompt_service.h"
#include "pdf_words.h"
#include "temp_dir.h"

namespace print::ui {
namespace {

using platform::ScriptedPromptService;

std::string Text(int id) { return std::string(resources::StringText(id)); }

// The dialogs ask their questions through one global prompt service. The tests queue the answers
// beforehand and read afterwards what was asked. The printer writes PDF at 300 dots per inch, so
// the measurements do not depend on an installed printer.
class PrintDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPromptService(&prompts_);
    std::filesystem::create_directory(dir_.file("DRIVER"));
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setResolution(300);
  }
  // The global pointer must be cleared before the member prompts_ is destroyed.
  void TearDown() override { platform::SetPromptService(nullptr); }

  std::string Driver() const { return dir_.file("DRIVER"); }
  PrintSource Source(std::vector<std::string> names) {
    PrintSource s;
    for (int f = 1; f <= 18; ++f) s.labels.push_back("Feld " + std::to_string(f));
    s.recordCount = static_cast<int>(names.size());
    // The names are captured by value, since the source outlives this call. Positions count from
    // 0, and false tells the caller that the list has ended; only field 10 is filled.
    s.fetch = [names](int position, DataFieldValues* values) {
      if (position >= static_cast<int>(names.size())) return false;
      (*values)[10] = base::Utf8ToCp1252(names[position]);  // card texts are Windows-1252
      return true;
    };
    return s;
  }
  // Writes a blank format of two columns and three rows into the DRIVER directory, so that a
  // dialog built afterwards finds it in its list.
  std::string Saved(const std::string& name) {
    PrintFormat f;
    std::string message;
    EXPECT_TRUE(SaveFormatFile(Driver(), name, CreateFormat(210, 297, 2, 3, MetricsOf(printer_)), &message));
    return name;
  }

  TempDir dir_;
  ScriptedPromptService prompts_;
  QPrinter printer_{QPrinter::HighResolution};
};

TEST_F(PrintDialogs, NewFormatChecksItsFieldsInOrder) {
  // focus is the number of the field to mend, 0 when the input is good; prompt is the text shown,
  // 0 for none. In the second case each field is wrong, yet only the first, 100, is reported.
  struct Case { NewFormatInput in; int focus; int prompt; } cases[] = {
      {{"290", "210", "liste", "2", "3"}, 0, 0},
      {{"x", "0", "", "0", ""}, 100, 2049},
      {{"290", "0", "liste", "2", "3"}, 101, 2049},
      {{"290", "210", "liste", "0", "3"}, 103, 2049},
      {{"290", "210", "liste", "2", "zwei"}, 104, 2049},
      {{"290", "210", "", "2", "3"}, 102, 2050},
  };
  for (const Case& c : cases) {
    // Counting before and after shows that bad input asks exactly once and good input not at all.
    size_t before = prompts_.asked().size();
    EXPECT_EQ(CheckNewFormat(c.in), c.focus) << c.in.columns << "/" << c.in.rows;
    if (c.prompt) {
      ASSERT_EQ(prompts_.asked().size(), before + 1);
      EXPECT_EQ(prompts_.asked().back().text, Text(c.prompt));
      EXPECT_EQ(prompts_.asked().back().buttons, (std::vector<std::string>{"", "Ok", ""}));
    } else {
      EXPECT_EQ(prompts_.asked().size(), before);
    }
  }

  // The dialog keeps the focus on the field to mend and stays open.
  NewFormatDialog dialog;
  dialog.show();
  EXPECT_EQ(dialog.field(100)->text(), "290");
  EXPECT_EQ(dialog.field(101)->text(), "210");
  dialog.field(102)->setText("Adressen");
  dialog.field(103)->setText("0");
  dialog.field(104)->setText("3");
  // Column count 0 is refused, so accept() must return without closing; the name and row count are
  // valid, which leaves field 103 as the one to get the focus.
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.focusWidget(), dialog.field(103));
}

TEST_F(PrintDialogs, NewSavesUnderTheNameBeforeItsDotAndAsksBeforeOverwriting) {
  PrintFormatsDialog dialog(Driver(), printer_, Source({}));
  NewFormatInput typed{"297", "210", "liste.txt", "3", "2"};
  // The dialog's nested windows are replaceable functions, so no modal window blocks the test.
  // typed is captured by reference, and the change to its columns further down reaches the next
  // call.
  dialog.runNewFormat = [&](NewFormatInput* in) { *in = typed; return true; };
  int designed = 0;
  dialog.runDesigner = [&](PrintFormat& f, const std::string& name) {
    EXPECT_EQ(name, "liste.PDR");
    EXPECT_EQ(f.ColumnCount(), std::stoi(typed.columns));
    ++designed;
    // Returning false means the designer was cancelled. The file exists all the same, so a new
    // format is saved before the designer opens.
    return false;
  };
  dialog.newFormat();
  EXPECT_TRUE(std::filesystem::exists(dir_.file("DRIVER/liste.PDR")));
  ASSERT_EQ(dialog.list()->count(), 1);
  EXPECT_EQ(dialog.list()->currentItem()->text(), "liste.PDR");
  EXPECT_EQ(designed, 1);

  // Again with other counts: "Abbrechen" keeps the file as it was; "Überschreiben" replaces it.
  typed.columns = "5";
  // The answer is the button's position: 1 is "Abbrechen", 3 is "Überschreiben", and the middle
  // one is unused.
  prompts_.queue(1);
  dialog.newFormat();
  EXPECT_EQ(prompts_.asked().back().text, Text(2048));
  EXPECT_EQ(prompts_.asked().back().buttons, (std::vector<std::string>{"Abbrechen", "", "Überschreiben"}));
  PrintFormat kept;
  std::string message;
  ASSERT_TRUE(LoadFormatFile(Driver(), "liste.PDR", &kept, &message));
  EXPECT_EQ(kept.ColumnCount(), 3);
  // Still 1: refusing to overwrite also skips the designer.
  EXPECT_EQ(designed, 1);
  prompts_.queue(3);
  dialog.newFormat();
  ASSERT_TRUE(LoadFormatFile(Driver(), "liste.PDR", &kept, &message));
  EXPECT_EQ(kept.ColumnCount(), 5);
  EXPECT_EQ(designed, 2);
}

TEST_F(PrintDialogs, DeleteAsksFirstAndRemovesTheFileOnlyAfterOk) {
  Saved("A.PDR");
  Saved("B.PDR");
  PrintFormatsDialog dialog(Driver(), printer_, Source({}));
  ASSERT_EQ(dialog.list()->count(), 2);
  // The first answer refuses and the second agrees, with the selection on A.PDR both times, so the
  // difference in outcome comes from the answer alone.
  prompts_.queue(false);
  dialog.deleteFormat();
  EXPECT_TRUE(std::filesystem::exists(dir_.file("DRIVER/A.PDR")));
  prompts_.queue(true);
  dialog.deleteFormat();
  EXPECT_FALSE(std::filesystem::exists(dir_.file("DRIVER/A.PDR")));
  ASSERT_EQ(dialog.list()->count(), 1);
  // After the deletion the selection moves to the remaining entry, so a further command has a
  // format to work on.
  EXPECT_EQ(dialog.list()->currentItem()->text(), "B.PDR");
}

TEST_F(PrintDialogs, ChangeSavesOnlyWhenTheDesignerEndsWithOk) {
  Saved("A.PDR");
  PrintFormatsDialog dialog(Driver(), printer_, Source({}));
  // The object is placed although the designer ends with false, which shows that the change stays
  // in memory and does not reach the file.
  dialog.runDesigner = [](PrintFormat& f, const std::string&) {
    PlaceObject(f, 1, 1, "Name", 10);
    return false;
  };
  dialog.changeFormat();
  PrintFormat f;
  std::string message;
  ASSERT_TRUE(LoadFormatFile(Driver(), "A.PDR", &f, &message));
  EXPECT_TRUE(f.objects.empty());
  dialog.runDesigner = [](PrintFormat& f, const std::string&) {
    PlaceObject(f, 2, 3, "Name", 10);
    return true;
  };
  dialog.changeFormat();
  ASSERT_TRUE(LoadFormatFile(Driver(), "A.PDR", &f, &message));
  ASSERT_EQ(f.objects.size(), 1u);
  // The arguments are column 2 and row 3, so a mix-up of the two would show here.
  EXPECT_EQ(f.objects[0].row, 3);
}

TEST_F(PrintDialogs, PrintingAnEmptyListSays2051AndPrintingAListWritesItsNames) {
  Saved("A.PDR");
  {
    PrintFormatsDialog dialog(Driver(), printer_, Source({}));
    bool asked = false;
    // The assignment is also the return value, so the flag records whether the print dialog was
    // opened at all; with an empty list it must not be.
    dialog.runPrintDialog = [&](QPrinter&) { return asked = true; };
    dialog.print();
    EXPECT_FALSE(asked);
    EXPECT_EQ(prompts_.asked().back().text, Text(2051));
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the dialog closes";
  }
  PrintFormat f = CreateFormat(210, 297, 1, 2, MetricsOf(printer_));
  PlaceObject(f, 1, 1, "Name", 10);
  std::string message;
  // Replaces the blank A.PDR, because a format without objects would print no names.
  ASSERT_TRUE(SaveFormatFile(Driver(), "A.PDR", f, &message));
  PrintFormatsDialog dialog(Driver(), printer_, Source({"Bäcker", "Zimmermann", "Adler"}));
  // Stands in for the user's choice of output; the file name has to be set before true lets the
  // printing go on.
  dialog.runPrintDialog = [&](QPrinter& p) {
    p.setOutputFileName(QString::fromStdString(dir_.file("list.pdf")));
    return true;
  };
  dialog.print();
  QProcess text;
  text.start("pdftotext", {QString::fromStdString(dir_.file("list.pdf")), "-"});
  text.waitForFinished();
  QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_LT(out.indexOf("Bäcker"), out.indexOf("Zimmermann"));
  EXPECT_LT(out.indexOf("Zimmermann"), out.indexOf("Adler"));
  // indexOf gives -1 for a missing text, and -1 would satisfy the first comparison above. The
  // other two names cannot be missing once the chain holds and this one is found.
  EXPECT_GE(out.indexOf("Bäcker"), 0) << out.toStdString();
}

// The designer's picture: a placement in a cell adds the object there; outside the grid it
// places nothing and the mode ends; delete mode removes the cell's last object.
TEST_F(PrintDialogs, DesignerPlacesAndDeletesThroughThePicture) {
  PrintFormat f = CreateFormat(210, 297, 3, 4, {2480, 3508, 50, 40, 10});  // rows 100 apart
  std::vector<std::string> labels;
  for (int i = 1; i <= 18; ++i) labels.push_back("Feld" + std::to_string(i));
  FormatDesigner designer(f, "A.PDR", labels, 300);
  EXPECT_EQ(designer.windowTitle(), "A.PDR (210 x 297)");
  designer.show();
  PagePicture* picture = designer.picture();
  // The list counts from 0 and data fields from 1, so index 9 is field 10.
  designer.fieldList()->setCurrentIndex(9);
  // The points are given in the format's own units and converted to widget pixels, which keeps
  // them right at any picture size. With rows 100 apart, y 150 lies in row 2.
  QPoint cell22 = picture->toWidget(QPoint(900, 150));  // column 2, row 2

  QTest::mouseClick(designer.button(7101), Qt::LeftButton);
  EXPECT_EQ(picture->mode(), PagePicture::Mode::kPlaceField);
  // Placing happens on release, so the test needs no press; deleting, further down, happens on
  // press.
  QTest::mouseRelease(picture, Qt::LeftButton, {}, cell22);
  ASSERT_EQ(f.objects.size(), 1u);
  EXPECT_EQ(f.objects[0].dataField, 10);
  EXPECT_EQ(f.objects[0].text, "Feld10");
  EXPECT_EQ(f.objects[0].column, 2);
  EXPECT_EQ(f.objects[0].row, 2);
  EXPECT_EQ(picture->mode(), PagePicture::Mode::kNone);

  // Queued before the button is clicked, so that the answer is ready whenever the text is asked
  // for.
  prompts_.queue(std::string("Kunde"));
  QTest::mouseClick(designer.button(7102), Qt::LeftButton);
  QTest::mouseRelease(picture, Qt::LeftButton, {}, picture->toWidget(QPoint(100, 350)));
  ASSERT_EQ(f.objects.size(), 2u);
  EXPECT_EQ(f.objects[1].text, "Kunde");
  EXPECT_EQ(f.objects[1].row, 4) << "below the last row line is the last row";

  QTest::mouseClick(designer.button(7101), Qt::LeftButton);
  // 20 pixels beyond the right edge of the picture, so the release hits no cell.
  QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(picture->width() + 20, 5));
  EXPECT_EQ(f.objects.size(), 2u);
  EXPECT_EQ(picture->mode(), PagePicture::Mode::kNone);

  QTest::mouseClick(designer.button(7106), Qt::LeftButton);
  QTest::mousePress(picture, Qt::LeftButton, {}, cell22);
  // The cell held only "Feld10", so "Kunde" in row 4 must be the object that is left.
  ASSERT_EQ(f.objects.size(), 1u);
  EXPECT_EQ(f.objects[0].text, "Kunde");

  // Every control is named for screen readers.
  for (QWidget* w : designer.findChildren<QWidget*>()) {
    // Takes widgets that can have the focus and carry a name, leaving out Qt's internal parts,
    // whose names begin with "qt_".
    if (w->focusPolicy() != Qt::NoFocus && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
  }
}

// A new user's first format: made in the designer with the default font never chosen,
// three fields in three rows. Its objects print at about 10 points, one record's last row stays
// above the next record's first, and the preview puts the first row where the PDF has it.
TEST_F(PrintDialogs, ANewFormatPrintsReadablyWithoutOverprintingAndThePreviewAgrees) {
  PrintFormat f = CreateFormat(210, 297, 2, 3, MetricsOf(printer_));
  // Height 0 is the state in which no default font was chosen; the test is about what printing
  // makes of it.
  ASSERT_EQ(f.defaultFont.height, 0);
  PlaceObject(f, 1, 1, "Name", 10);
  PlaceObject(f, 1, 2, "Straße", 4);
  PlaceObject(f, 1, 3, "PLZ", 5);
  std::string message;
  ASSERT_TRUE(SaveFormatFile(Driver(), "NEU.PDR", f, &message));
  std::vector<std::string> names = {"Löffler", "Frank", "Schäfer", "Krüger", "Öztürk", "Weiß"};
  PrintSource source = Source(names);
  // Replaces the fetch from Source, which fills the name only, since this format also prints
  // fields 4 and 5.
  source.fetch = [names](int position, DataFieldValues* values) {
    if (position >= static_cast<int>(names.size())) return false;
    (*values)[10] = base::Utf8ToCp1252(names[static_cast<size_t>(position)]);
    (*values)[4] = base::Utf8ToCp1252("Hauptstraße");
    (*values)[5] = std::to_string(28195 + position);
    return true;
  };
  {
    PrintFormatsDialog dialog(Driver(), printer_, source);
    dialog.runPrintDialog = [&](QPrinter& p) {
      p.setOutputFileName(QString::fromStdString(dir_.file("neu.pdf")));
      return true;
    };
    dialog.print();
  }
  const std::vector<Page> pages = WordBoxes(dir_.file("neu.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  // Each value is a single word, so six records of three fields give 18 boxes.
  ASSERT_EQ(pages[0].size(), 3 * names.size());
  const double point = 25.4 / 72;
  for (size_t k = 0; k < pages[0].size(); ++k) {
    const Word& w = pages[0][k];
    // The box height stands for the font size: 9 to 14 points are about 3.2 to 4.9 mm.
    EXPECT_GT(w.y1 - w.y0, 9 * point) << Describe(w);  // a 10-point line
    EXPECT_LT(w.y1 - w.y0, 14 * point) << Describe(w);
    EXPECT_LT(w.x0, 20) << Describe(w) << ": one record under the other, none beside";
    // Holds only if the words come from top to bottom, one per line, so it also fails when two
    // records stand side by side.
    if (k + 1 < pages[0].size()) {
      EXPECT_LE(w.y1, pages[0][k + 1].y0 + 0.01) << Describe(w) << " over the next line";
    }
  }
  EXPECT_EQ(pages[0][0].text, "Löffler") << "no ligature in the text";

  // The preview of the same format over the same cards: its first dark pixels stand where
  // the PDF's first line does, relative to the page.
  PrintFormat loaded;
  // Read back from the file, so the preview works on the same saved format as the print run, not
  // on the one in memory.
  ASSERT_TRUE(LoadFormatFile(Driver(), "NEU.PDR", &loaded, &message));
  PrintOptions options;
  options.pageMarginsMm = PrintableMarginsMm(printer_, loaded);
  PreviewDialog preview(loaded, "NEU.PDR", source.fetch, nullptr, options);
  // 840 x 1188 pixels for 210 x 297 mm make 4 pixels per millimetre.
  preview.picture()->setRoom(QSize(840, 1188));  // large enough to see a line's first pixels
  QImage image = preview.picture()->grab().toImage();
  int firstInk = -1;
  // Scans from the top and leaves out the outermost pixels. The break ends only the inner loop;
  // the test on firstInk ends the outer one.
  for (int y = 1; y < image.height() - 1 && firstInk < 0; ++y)
    for (int x = 1; x < image.width() - 1; ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        firstInk = y;
        break;
      }
  // Row 1 is where the scan starts, so ink found there could be the rest of a line cut off at the
  // top.
  ASSERT_GT(firstInk, 1) << "the first row is not cut at the top";
  const double inPreview = static_cast<double>(firstInk) / image.height();
  const double inPdf = pages[0][0].y0 / 297;
  // Both values are fractions of the page height, which makes pixels and millimetres comparable;
  // 0.006 of 297 mm is about 1.8 mm, or 7 pixels.
  EXPECT_NEAR(inPreview, inPdf, 0.006) << "preview " << inPreview * 297 << " mm, PDF " << inPdf * 297 << " mm";
}

}  // namespace
}  // namespace print::ui
