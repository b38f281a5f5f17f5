// The record form, the memo sheet and the record clipboard in the real main window, offscreen.
// The form's logic is driven headless in tests/cardfile; here: its controls, what they hand to
// the logic, and the commands of the frame.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QValidator>
#include <QApplication>
#include <QTimer>
#include <csignal>
#include <filesystem>

#include "cardfile/core/record_form.h"
#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "cardfile/ui/memo_dialog.h"
#include "cardfile/ui/record_form_dialog.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/memo_file.h"
#include "engine/work_area.h"
#include "main_window_fixture.h"
#include "scripted_host.h"
#include "unnamed_controls.h"
#include "shell/core/commands.h"
#include "shell/widgets/cp1252_input.h"
#include "shell/widgets/help_window.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/termination.h"
#include "temp_dir.h"

namespace {

using cardfile::CardImage;
using cardfile::FolderImage;
using cardfile::FormState;
using cardfile::FormStep;
using cardfile::ui::ActiveCardFileWidget;
using cardfile::ui::CardFileWidget;
using cardfile::ui::RecordFormDialog;


class RecordFormUi : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    engine::SetDateFormatCode(5);
    main_->setUp();
  }
  CardFileWidget& NewCardFile(const char* name, std::initializer_list<const char*> names) {
    prompts_.queue(dir_.file(name));
    main_->frame().command(shell::CM_NEW);
    CardFileWidget* w = ActiveCardFileWidget(*main_);
    EXPECT_NE(w, nullptr);
    w->controller().Session().Card().Select();
    for (const char* n : names) {
      engine::ClearRecord();
      CardImage.Feld10 = n;
      engine::Append();
    }
    w->controller().ShowAll();
    return *w;
  }
};

TEST_F(RecordFormUi, TheFormCarriesTheTransferTableAndHandsStepsAndOkToTheLogic) {
  CardFileWidget& w = NewCardFile("form.dbf", {});
  FormState state;
  state.data = cardfile::EmptyFormData();
  state.data.Field(cardfile::kFieldSurname) = "Meier";
  state.next = true;
  std::vector<FormStep> steps;
  int dialled = 0;
  RecordFormDialog::Actions actions;
  actions.navigate = [&](FormStep s) {
    steps.push_back(s);
    state.data.Field(cardfile::kFieldSurname) = "Neumann";  // the next card
    state.previous = true;
    return int64_t{0};
  };
  // What the form shows, and how many questions were asked, when the year has been completed.
  RecordFormDialog* shownIn = nullptr;
  QString yearShown;
  size_t questionsBefore = 0;
  actions.confirmOk = [&](cardfile::FormData& d, const std::function<void()>& completed) {
    return w.controller().Forms().ConfirmOk(d, [&] {
      completed();
      yearShown = shownIn->edit(120)->text();
      questionsBefore = prompts_.asked().size();
    });
  };
  actions.dial = [&](int field) { dialled = field; };
  RecordFormDialog form(state, w.controller().Settings(), actions);
  shownIn = &form;
  for (int id = 101; id <= 120; ++id) ASSERT_NE(form.edit(id), nullptr) << id;
  EXPECT_EQ(form.edit(101)->maxLength(), 30);
  EXPECT_EQ(form.edit(105)->maxLength(), 7);
  EXPECT_EQ(form.edit(112)->maxLength(), 15);
  EXPECT_EQ(form.edit(120)->maxLength(), 4);
  EXPECT_EQ(form.findChild<QWidget*>("301")->property("text").toString(), "Firma 1");
  EXPECT_EQ(form.findChild<QWidget*>("folderSpines")->size(), QSize(224, 116));
  EXPECT_EQ(form.edit(110)->text(), "Meier");
  EXPECT_FALSE(form.findChild<QPushButton*>("135")->isEnabled());

  // Typing in "<<"/">>": the controls go to the logic first, the next card comes back.
  form.edit(111)->setText(QString::fromUtf8("Büro"));
  form.findChild<QPushButton*>("136")->click();
  EXPECT_EQ(steps, std::vector<FormStep>{FormStep::kNext});
  EXPECT_EQ(state.data.Field(cardfile::kFieldInfo), "B\xFCro");
  EXPECT_EQ(form.edit(110)->text(), "Neumann");
  EXPECT_TRUE(form.findChild<QPushButton*>("135")->isEnabled());

  // The date edits move on when full; a character without place in the card's code page is refused.
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.edit(118)->setFocus();
  QTest::keyClicks(form.edit(118), "31");
  EXPECT_TRUE(form.edit(119)->hasFocus());
  QTest::keyClicks(form.edit(119), "0x2");  // digits only
  EXPECT_EQ(form.edit(119)->text(), "02");
  QTest::keyClicks(form.edit(120), "61");
  // A character the card file cannot hold is left out, the caret stays behind what was typed.
  QString typed = QString::fromUtf8("Zoë ł");
  int at = 5;
  EXPECT_EQ(form.edit(109)->validator()->validate(typed, at), QValidator::Acceptable);
  EXPECT_EQ(typed, QString::fromUtf8("Zoë "));
  EXPECT_EQ(at, 4);
  typed = QString::fromUtf8("Zoë €");
  EXPECT_EQ(form.edit(109)->validator()->validate(typed, at), QValidator::Acceptable);
  EXPECT_EQ(typed, QString::fromUtf8("Zoë €"));

  // OK with 31.02.61: 2036; "Ok" goes back to the form with the year shown as 1961.
  prompts_.queue(1);
  const size_t asked = prompts_.asked().size();
  form.accept();
  EXPECT_EQ(form.result(), 0);
  EXPECT_EQ(form.edit(120)->text(), "1961");
  // The year was completed on screen before the question came.
  EXPECT_EQ(yearShown, "1961");
  EXPECT_EQ(questionsBefore, asked);
  EXPECT_EQ(prompts_.asked().size(), asked + 1);
  form.findChild<QToolButton*>("7112")->click();
  EXPECT_EQ(dialled, 3);
  EXPECT_EQ(Unnamed(&form), std::vector<std::string>{});
}

TEST_F(RecordFormUi, TheMemoSheetShowsLongMemosWholeAndKeepsNewOnesWithinItsLimit) {
  std::string longText(700, 'x');
  cardfile::MemoSheet longSheet(longText);
  cardfile::ui::MemoDialog longDialog(longSheet);
  EXPECT_EQ(longDialog.text(), longText);
  EXPECT_TRUE(longDialog.windowFlags() & Qt::FramelessWindowHint);

  cardfile::MemoSheet sheet(std::string("Zeile 1\r\nZeile 2"));
  cardfile::ui::MemoDialog dialog(sheet);
  QPlainTextEdit* edit = dialog.findChild<QPlainTextEdit*>("102");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toPlainText(), "Zeile 1\nZeile 2");
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 0));
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0, 0, 255));
  edit->moveCursor(QTextCursor::End);
  // Characters the card file cannot hold stay out, the rest goes in, and the user is told.
  edit->insertPlainText(QString::fromUtf8(" Łódź 😀 €"));
  EXPECT_EQ(dialog.text(), base::Utf8ToCp1252("Zeile 1\r\nZeile 2 ód  €"));
  EXPECT_EQ(edit->property("leftOutNote").toString(),
            QString::fromUtf8("Nicht übernommen, die Kartei kann diese Zeichen nicht speichern: Ł ź 😀"));
  // Too much for the sheet: what fits goes in, the rest is named.
  const size_t room = cardfile::kMemoSheetLimit - dialog.text().size();
  edit->insertPlainText(QString(600, QLatin1Char('a')));
  EXPECT_EQ(dialog.text(), base::Utf8ToCp1252("Zeile 1\r\nZeile 2 ód  €") + std::string(room, 'a'));
  EXPECT_EQ(edit->property("leftOutNote").toString(),
            QStringLiteral("Das Memo ist voll: %1 Zeichen wurden nicht eingefügt.").arg(600 - room));
  edit->moveCursor(QTextCursor::End);
  edit->textCursor().deletePreviousChar();  // room for one more
  edit->insertPlainText(QStringLiteral("!?"));
  EXPECT_EQ(dialog.text().size(), cardfile::kMemoSheetLimit);
  EXPECT_EQ(dialog.text().back(), '!');
  EXPECT_EQ(Unnamed(&dialog), std::vector<std::string>{});
}

// The edits of stored texts take a typed or pasted text without the characters the card file
// cannot hold, and say what was left out.
TEST_F(RecordFormUi, EditsOfStoredTextsLeaveOutWhatTheCardFileCannotHold) {
  struct Case {
    const char* typed;
    const char* kept;
    const char* leftOut;
  } cases[] = {
      {"Łódź", "ód", "Ł ź"},
      {"Müller €", "Müller €", ""},
      {"😀 Gruß", " Gruß", "😀"},
  };
  QLineEdit edit;
  shell::RefuseUnstorable(&edit);
  for (const Case& c : cases) {
    edit.clear();
    edit.setProperty("leftOutNote", QVariant());
    edit.insert(QString::fromUtf8(c.typed));  // as a paste arrives
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.kept)) << c.typed;
    const QString note = edit.property("leftOutNote").toString();
    if (*c.leftOut)
      EXPECT_TRUE(note.endsWith(QString::fromUtf8(c.leftOut))) << c.typed << " " << note.toStdString();
    else
      EXPECT_TRUE(note.isEmpty()) << c.typed;
  }
  // A paste longer than the room left goes in as far as it fits, and says how much was left out.
  edit.clear();
  edit.setMaxLength(8);
  edit.setText(QStringLiteral("Ab"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("Müller-Łüdenscheid"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QString::fromUtf8("AbMüller"));
  EXPECT_EQ(edit.property("leftOutNote").toString(),
            QString::fromUtf8("Das Feld ist voll: 11 Zeichen wurden nicht eingefügt. Nicht übernommen, die Kartei kann "
                              "diese Zeichen nicht speichern: Ł"));
  // A screen reader hears it too: the note is the edit's description.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&edit)->text(QAccessible::Description),
            edit.property("leftOutNote").toString());
  // A text the card file cannot hold wholly is not cut by the edit before its characters are
  // left out: the storable part goes in as far as it fits.
  edit.setText(QStringLiteral("Ab"));
  edit.setProperty("leftOutNote", QVariant());
  QGuiApplication::clipboard()->setText(QString::fromUtf8("→→→abcdef"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("Ababcdef"));
  EXPECT_TRUE(edit.property("leftOutNote").toString().endsWith(QString::fromUtf8("→ → →")));
  // The context menu's "Einfügen" goes the same way.
  edit.setText(QStringLiteral("Ab"));
  edit.setProperty("leftOutNote", QVariant());
  QGuiApplication::clipboard()->setText(QStringLiteral("0123456789"));
  QTimer::singleShot(0, [] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions())
        if (a->text().startsWith(QLineEdit::tr("&Paste"))) {
          menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      menu->close();
    }
  });
  QContextMenuEvent menuAsked(QContextMenuEvent::Keyboard, QPoint(1, 1), edit.mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(&edit, &menuAsked);
  EXPECT_EQ(edit.text(), QStringLiteral("Ab012345"));
  EXPECT_EQ(edit.property("leftOutNote").toString(),
            QStringLiteral("Das Feld ist voll: 4 Zeichen wurden nicht eingefügt."));
  QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
  edit.setProperty("leftOutNote", QVariant());
  edit.setText(QStringLiteral("Ab"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);  // fits: pasted as always
  EXPECT_EQ(edit.text(), QStringLiteral("Abxy"));
  EXPECT_FALSE(edit.property("leftOutNote").isValid());
  // The record form's edits and the settings dialogs' edits are such edits.
  cardfile::FormState state;
  RecordFormDialog form(state, cardfile::MakeDefaultSettings(640), {});
  auto* name = form.findChild<QLineEdit*>("110");
  ASSERT_NE(name, nullptr);
  name->insert(QString::fromUtf8("Łódź"));
  EXPECT_EQ(name->text(), QStringLiteral("ód"));
}

TEST_F(RecordFormUi, TheRecordClipboardLivesAsLongAsTheFrame) {
  const std::vector<std::string> files = {"ZA1.AZF", "ZA1.AZT", "ZB1.AZF", "ZB1.AZT", "ZB1.ORX"};
  for (const std::string& name : files) EXPECT_TRUE(std::filesystem::exists(dir_.file(name))) << name;
  int areas = 0;
  for (int a = 1; a <= engine::kCallerWorkAreas; ++a) areas += engine::GetWorkArea(a) != nullptr;
  EXPECT_EQ(areas, 2);
  main_.reset();
  for (int a = 1; a <= engine::kCallerWorkAreas; ++a) EXPECT_EQ(engine::GetWorkArea(a), nullptr) << a;
  for (const std::string& name : files) EXPECT_TRUE(std::filesystem::exists(dir_.file(name))) << name;
}

TEST_F(RecordFormUi, PasteIntoAnotherCardFileBringsMemosAndFolderEntriesReowned) {
  CardFileWidget& from = NewCardFile("quelle.dbf", {"Anna", "Bert"});
  auto& session = from.controller().Session();
  // Bert: a memo, a birthday of the last century, two folder entries (one with a note).
  session.Card().Select();
  engine::GO(2);
  CardImage.DATUM = "24.12.1961";
  CardImage.Memo = engine::WriteMemo("Rückruf erbeten.", 80);
  engine::Replace();
  session.Folder().Select();
  for (const char* doc : {"brief.odt", "angebot.pdf"}) {
    engine::ClearRecord();
    FolderImage.Besitzer = 2;
    FolderImage.Ordner = " 1";
    FolderImage.Name = doc;
    FolderImage.Memo = doc[0] == 'a' ? engine::WriteMemo("Notiz", 80) : 0;
    engine::Append();
  }
  session.CommitWork();
  from.controller().ShowAll();
  int row = from.controller().List().RowOfRecord(2);
  from.controller().List().SetSelected(row, true);
  main_->frame().command(shell::CM_COPY);
  EXPECT_TRUE(main_->frame().clipboardFilled());
  EXPECT_EQ(main_->frame().toolBar().button(6).state, shell::kToolEnabled);

  CardFileWidget& to = NewCardFile("ziel.dbf", {"Carl"});
  main_->frame().command(shell::CM_PASTE);
  auto& target = to.controller().Session();
  target.Card().Select();
  ASSERT_EQ(engine::RecCount(), 2);
  engine::GO(2);
  EXPECT_EQ(CardImage.Feld10.str().substr(0, 4), "Bert");
  EXPECT_EQ(engine::Peek(18, 2), "19611224");
  char memo[64] = {};
  ASSERT_TRUE(engine::ReadMemo(CardImage.Memo, memo, sizeof memo, 0));
  EXPECT_EQ(std::string(memo), "Rückruf erbeten.\r\n");
  target.Folder().Select();
  ASSERT_EQ(engine::RecCount(), 2);
  std::vector<std::string> notes;
  for (int r = 1; r <= 2; ++r) {
    engine::GO(r);
    EXPECT_EQ(FolderImage.Besitzer, 2) << r;  // owned by the new card
    char note[32] = {};
    if (FolderImage.Memo) engine::ReadMemo(FolderImage.Memo, note, sizeof note, 0);
    std::string name = FolderImage.Name.str();
    notes.push_back(name.substr(0, name.find_last_not_of(' ') + 1) + "|" + note);
  }
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{"angebot.pdf|Notiz\r\n", "brief.odt|"}));
  EXPECT_EQ(to.controller().List().Count(), 0);  // refreshed: the quick search is empty

  // A cut deletes the card it copied, with its folder entries.
  from.controller().ShowAll();
  main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(from.parentWidget()));
  row = from.controller().List().RowOfRecord(1);
  from.controller().List().SetSelected(row, true);
  main_->frame().command(shell::CM_CUT);
  session.Card().Select();
  engine::GO(1);
  EXPECT_TRUE(CardImage.deleted);
  engine::GO(2);
  EXPECT_FALSE(CardImage.deleted);
}

// The session ends (SIGTERM) while a new card's form is open: the form is cancelled as
// Abbrechen would, no empty card stays, and the frame closes as Datei › Beenden does.
TEST_F(RecordFormUi, TheEndOfTheSessionCancelsTheFormAndClosesAsBeendenDoes) {
  NewCardFile("abmelden.dbf", {"Anna"});
  new shell::TerminationClose(*main_);
  std::filesystem::remove(dir_.file("KV.CFG"));
  bool formSeen = false;
  QTimer::singleShot(0, [&] {
    formSeen = qobject_cast<RecordFormDialog*>(QApplication::activeModalWidget()) != nullptr;
    ::raise(SIGTERM);
  });
  main_->frame().command(shell::CM_NEW_RECORD);
  EXPECT_TRUE(formSeen);
  for (int i = 0; i < 100 && main_->isVisible(); ++i) QTest::qWait(20);
  EXPECT_FALSE(main_->isVisible());
  EXPECT_TRUE(std::filesystem::exists(dir_.file("KV.CFG")));
  EXPECT_TRUE(main_->mdiArea()->subWindowList().isEmpty());
  // The card file as it stands on disk: Anna and no live empty card.
  ScriptedHost host;
  cardfile::CardFileController check(host);
  ASSERT_TRUE(check.Open(dir_.file("abmelden.dbf"), false));
  check.ShowAll();
  EXPECT_EQ(check.List().Count(), 1);
  check.Destroy();
}

// The help asked from the form stands modal above it; the end of the session closes it too.
TEST_F(RecordFormUi, TheEndOfTheSessionClosesTheHelpAboveTheForm) {
  NewCardFile("hilfe.dbf", {"Anna"});
  new shell::TerminationClose(*main_);
  bool helpAbove = false;
  QTimer::singleShot(0, [&] {
    main_->showHelp(101);
    helpAbove = QApplication::activeModalWidget() == main_->helpWindow();
    ::raise(SIGTERM);
  });
  main_->frame().command(shell::CM_NEW_RECORD);
  EXPECT_TRUE(helpAbove);
  for (int i = 0; i < 100 && main_->isVisible(); ++i) QTest::qWait(20);
  EXPECT_FALSE(main_->isVisible());
}

}  // namespace
