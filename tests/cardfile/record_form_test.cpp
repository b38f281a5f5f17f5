/*
 * Drives the record form without a window: a scripted function stands in for the form, edits its
 * state and answers OK or cancel, while a real controller works on tables in a temporary
 * directory. The fixture opens a table with given cards, the script runs inside calls such as
 * NewRecord or EditRecord, and the test then reads the table, the list, the prompts asked and the
 * reminder file. Script and queued answers must be set before the call that uses them, since the
 * form runs within it. The conversions between record, form and memo texts are also tested
 * directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cardfile/core/card_memo.h"
#include "cardfile/core/controller.h"
#include "cardfile/core/record_clipboard.h"
#include "cardfile/core/record_form.h"
#include "cardfile/core/reminder.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardFileController;
using cardfile::CardImage;
using cardfile::FormData;
using cardfile::FormState;

// One row for Open(). The defaults give a live card without birthday or reminder; the blank date
// keeps its two dots, eight characters in all, as DD.MM.YY does.
struct Card {
  const char* name;  // field 10
  bool deleted = false;
  const char* date = "  .  .  ";
  bool reminder = false;
  const char* first = "";
};

class RecordForm : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SetDateFormatCode(5);  // DD.MM.YY
    engine::SetCenturyBase(2000);
    // Collects engine error codes instead of letting them pass unseen, so a test can demand that
    // its steps raised none.
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
  }
  void TearDown() override {
    // The controller goes before the base class tears the engine down, because its tables are open
    // in that engine.
    if (w_) w_->Destroy();
    w_.reset();
    EngineTest::TearDown();
  }
  // Replaces the controller of an earlier call, so a reference returned before is dangling after
  // the next Open(). The host stays the same, and its recorded prompts carry on.
  CardFileController& Open(std::initializer_list<Card> cards, const std::string& file = "karten.dbf") {
    if (w_) w_->Destroy();
    w_ = std::make_unique<CardFileController>(host_);
    EXPECT_TRUE(w_->Open(dir_.file(file), true));
    // The engine works on the selected area, so the card table must be selected before the records
    // are appended.
    w_->Session().Card().Select();
    for (const Card& c : cards) {
      // Each card starts from a cleared record; otherwise fields not set below could carry over
      // from the card before.
      engine::ClearRecord();
      CardImage.Feld10 = c.name;
      CardImage.Feld9 = c.first;
      CardImage.DATUM = c.date;
      CardImage.Erinnern = c.reminder;
      CardImage.deleted = c.deleted;
      engine::Append();
    }
    w_->Session().CommitWork();
    // Sends the reminder lines to a file below the test directory, where Reminders() reads them
    // back.
    w_->handOverReminder = [this](const cardfile::CardRecord& r) {
      cardfile::HandOverReminder(dir_.file("vigilar/IMPORT.TXT"), r);
    };
    std::filesystem::create_directory(dir_.file("vigilar"));
    return *w_;
  }
  // The card as the table holds it: name and stored birthday.
  std::pair<std::string, std::string> OnDisk(int32_t record) {
    // Selects the card area and moves the table to the record, so a caller that cares about the
    // table's position must set it again afterwards.
    w_->Session().Card().Select();
    engine::GO(record);
    // The field is padded with blanks, which are cut here. For a field of blanks only,
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the name comes back empty.
    std::string name = CardImage.Feld10.str();
    // The date is read in its stored form, such as 19611224, because the display format shows two
    // digits of the year and would hide a wrong century.
    return {name.substr(0, name.find_last_not_of(' ') + 1), engine::Peek(18, record)};
  }
  bool DeletedOnDisk(int32_t record) {
    w_->Session().Card().Select();
    engine::GO(record);
    return CardImage.deleted;
  }
  std::string Reminders() { return ReadFileBytes(dir_.file("vigilar/IMPORT.TXT")); }
  // A scripted form: each run calls the next step, which edits the state and answers OK or not.
  void Script(std::function<bool(FormState&)> f) { w_->Forms().runForm = std::move(f); }

  // Declared before the controller that is built on it, so it is destroyed after it.
  ScriptedHost host_;
  std::unique_ptr<CardFileController> w_;
  std::vector<int> hookCodes_;
};

TEST_F(RecordForm, TransferCutsTextsAndSplitsTheBirthday) {
  cardfile::CardRecord r{};
  r.Feld1 = "Firma  ";
  r.DATUM = "24.12.60";
  r.G3 = true;
  r.Privat = 1;
  // The second argument is the birthday as the table stores it, from which the four-digit year is
  // taken; without it the form gets the two digits of DATUM.
  FormData f = cardfile::FormFromRecord(r, "19601224");
  EXPECT_EQ(f.Field(cardfile::kFieldFirm1), "Firma");
  EXPECT_EQ(f.Day(), "24");
  EXPECT_EQ(f.Month(), "12");
  EXPECT_EQ(f.Year(), "1960");  // the table's century, not the display's two digits
  EXPECT_TRUE(f.groups[2]);
  EXPECT_TRUE(f.privat);
  EXPECT_EQ(cardfile::FormFromRecord(r).Year(), "60");

  // Forty characters go in and thirty come out: the text is cut to the width of the field, not
  // refused.
  f.Field(cardfile::kFieldFirm1) = std::string(40, 'x');
  f.Year() = "1961";
  cardfile::StoreFormIntoRecord(f, r);
  EXPECT_EQ(r.Feld1.str(), std::string(30, 'x'));
  EXPECT_EQ(r.DATUM.str(), "24.12.1961");
  // The record in memory can hold a ten-character date, 24.12.1961, while this function shortens
  // it to 24.12.61.
  EXPECT_EQ(cardfile::EightCharacterBirthday(r), "24.12.61");
  f.Month() = "13";  // no date: the birthday becomes empty
  cardfile::StoreFormIntoRecord(f, r);
  EXPECT_EQ(r.DATUM.str(), "  .  .  ");
}

TEST_F(RecordForm, OkCompletesTwoDigitYearsAndRefusesImpossibleDates) {
  // The year is completed independently of whether the date is valid: 31.02.61 is refused but
  // still shows 1961 afterwards, while an empty year stays empty. 1996 was a leap year and 1900
  // was not, so 29.02. passes for the first only.
  struct Case {
    const char *day, *month, *year;
    cardfile::BirthdayCheck check;
    const char* yearAfter;
  } cases[] = {
      {"24", "12", "61", cardfile::BirthdayCheck::kValid, "1961"},
      {"1", "2", "1999", cardfile::BirthdayCheck::kValid, "1999"},
      {"31", "02", "", cardfile::BirthdayCheck::kInvalid, ""},
      {"31", "02", "61", cardfile::BirthdayCheck::kInvalid, "1961"},
      {"29", "02", "96", cardfile::BirthdayCheck::kValid, "1996"},
      {"29", "02", "1900", cardfile::BirthdayCheck::kInvalid, "1900"},
      {"", "", "", cardfile::BirthdayCheck::kEmpty, ""},
      {"12", "xx", "61", cardfile::BirthdayCheck::kInvalid, "1961"},
  };
  for (const Case& c : cases) {
    FormData f;
    f.Day() = c.day;
    f.Month() = c.month;
    f.Year() = c.year;
    EXPECT_EQ(cardfile::CompleteBirthday(f), c.check) << c.day << "." << c.month << "." << c.year;
    EXPECT_EQ(f.Year(), c.yearAfter) << c.day << "." << c.month << "." << c.year;
  }
}

TEST_F(RecordForm, Message2036GoesBackOnOkAndOtherwiseEmptiesTheDate) {
  auto& w = Open({});
  FormData f;
  f.Day() = "31";
  f.Month() = "02";
  // The answers are used up in order: 1 makes the first ConfirmOk() return false with the day
  // still 31, 2 makes the second return true with the date emptied.
  host_.prompts.queue(1);
  host_.prompts.queue(2);
  EXPECT_FALSE(w.Forms().ConfirmOk(f));
  EXPECT_EQ(host_.asked().back(), cardfile::Text(2036));
  EXPECT_EQ(f.Day(), "31");
  EXPECT_TRUE(w.Forms().ConfirmOk(f));
  EXPECT_TRUE(f.Day().empty() && f.Month().empty() && f.Year().empty());
}

TEST_F(RecordForm, NewRecordTakesTheFirstDeletedRecordAndStoresTheYearSeen) {
  auto& w = Open({{"Alt"}, {"Weg1", true}, {"Weg2", true}});
  Script([](FormState& s) {
    EXPECT_EQ(s.data, cardfile::EmptyFormData());
    EXPECT_TRUE(s.data.business);
    EXPECT_FALSE(s.next || s.previous || s.first || s.last);
    s.data.Field(cardfile::kFieldSurname) = "Neu";
    s.data.Day() = "24";
    s.data.Month() = "12";
    s.data.Year() = "1961";  // as the form shows it after OK completed "61"
    return true;
  });
  w.NewRecord();
  // Record 2 is the first deleted one and is overwritten; record 3 stays deleted and the count
  // stays 3, so nothing was appended.
  EXPECT_EQ(OnDisk(2), std::make_pair(std::string("Neu"), std::string("19611224")));
  EXPECT_FALSE(DeletedOnDisk(2));
  EXPECT_TRUE(DeletedOnDisk(3));
  EXPECT_EQ(engine::RecCount(), 3);
  EXPECT_EQ(host_.listTitle, "Indexsuche");  // refreshed
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(RecordForm, ANewRecordCancelledOrLeftEmptyIsDeletedAgain) {
  auto& w = Open({{"Alt"}, {"Weg", true}});
  // Cancel and OK on an untouched form must end alike. Both rounds use the same table, so the
  // second also shows that the first left record 2 free for reuse.
  for (bool ok : {false, true}) {
    Script([ok](FormState&) { return ok; });
    w.NewRecord();
    EXPECT_TRUE(DeletedOnDisk(2)) << ok;
    EXPECT_EQ(OnDisk(2).first, "Weg") << ok;  // the old card is not lost by a cancel
  }
  // Without a deleted record a new one is appended, and deleted again on cancel.
  auto& w2 = Open({{"Alt"}}, "zwei.dbf");
  Script([](FormState&) { return false; });
  w2.NewRecord();
  EXPECT_TRUE(DeletedOnDisk(2));
  // The appended record is only marked as deleted, so it still counts.
  EXPECT_EQ(engine::RecCount(), 2);
}

TEST_F(RecordForm, EditAndMoveStoresTheEditAndTheEndsHold) {
  auto& w = Open({{"Anton"}, {"Berta"}, {"Cora"}});
  w.Settings().columnFields[0] = 10;  // column 1 shows the name
  w.ShowAll();
  w.List().SetCaret(0);
  // NavigateForm() is expected to answer 0 each time, also for the step that finds no further row.
  std::vector<int64_t> answers;
  Script([&](FormState& s) {
    EXPECT_TRUE(s.collection);
    EXPECT_FALSE(s.previous);
    EXPECT_TRUE(s.next);
    s.data.Field(cardfile::kFieldSurname) = "Antonia";
    // The step first stores the edit in Anton's card and then refills the same state object, which
    // is why s.data shows the next card right after the call.
    answers.push_back(w.NavigateForm(true, cardfile::FormStep::kNext));  // ">>" without OK
    EXPECT_EQ(s.data.Field(cardfile::kFieldSurname), "Berta");
    answers.push_back(w.NavigateForm(true, cardfile::FormStep::kLast));  // last
    EXPECT_EQ(s.data.Field(cardfile::kFieldSurname), "Cora");
    EXPECT_FALSE(s.next);
    answers.push_back(w.NavigateForm(true, cardfile::FormStep::kNext));  // ">>" on the last row
    EXPECT_EQ(s.data.Field(cardfile::kFieldSurname), "Cora");
    EXPECT_TRUE(s.previous);
    // Cancelling here does not take back Antonia, which was already stored by the first step.
    return false;
  });
  w.EditRecord();
  EXPECT_EQ(answers, (std::vector<int64_t>{0, 0, 0}));
  EXPECT_EQ(OnDisk(1).first, "Antonia");
  // The list's fields count from 0, so index 9 is field 10, the name.
  std::string listed(w.List().At(0).fields[9]);
  EXPECT_EQ(listed.substr(0, 7), "Antonia");  // the row follows the card
}

// Once stored, Zeno belongs behind Cora. A step taken from the row's new place would find no next
// card, so the neighbour has to be settled from the old order: Berta.
TEST_F(RecordForm, AnEditThatMovesItsRowStillStepsToTheNextCard) {
  auto& w = Open({{"Anton"}, {"Berta"}, {"Cora"}});
  w.Settings().columnFields[0] = 10;  // column 1 shows the name
  w.ShowAll();
  ASSERT_EQ(std::string(w.List().At(0).fields[9]).substr(0, 5), "Anton");
  w.List().SetCaret(0);
  Script([&](FormState& s) {
    s.data.Field(cardfile::kFieldSurname) = "Zeno";  // sorts last now
    w.NavigateForm(true, cardfile::FormStep::kNext);
    EXPECT_EQ(s.data.Field(cardfile::kFieldSurname), "Berta");
    return false;
  });
  w.EditRecord();
  EXPECT_EQ(OnDisk(1).first, "Zeno");
}

// The form writes the card it was filled from, wherever the table stands when OK is pressed (a
// quick search moves it to another card or past the end), and no other card changes.
TEST_F(RecordForm, AnEditLandsOnTheCardItWasFilledFromWhereverTheTableStands) {
  const std::function<void()> moves[] = {
      [] { engine::GO(3); },
      [] {
        engine::GoBottom();
        engine::SKIP(1);  // past the end
      },
  };
  for (size_t k = 0; k < std::size(moves); ++k) {
    SCOPED_TRACE(k);
    // Each round gets a table of its own, karten0.dbf and karten1.dbf, so the second does not see
    // the first one's edit.
    auto& w = Open({{"Anton"}, {"Berta"}, {"Cora"}}, "karten" + std::to_string(k) + ".dbf");
    w.Settings().columnFields[0] = 10;
    w.ShowAll();
    w.List().SetCaret(0);
    Script([&](FormState& s) {
      s.data.Field(cardfile::kFieldSurname) = "Antonia";
      // GO and SKIP move the table of the selected area, so the card table is selected before the
      // move under test.
      w.Session().Card().Select();
      moves[k]();
      return true;
    });
    w.EditRecord();
    EXPECT_EQ(OnDisk(1).first, "Antonia");
    EXPECT_EQ(OnDisk(2).first, "Berta");
    EXPECT_EQ(OnDisk(3).first, "Cora");
    EXPECT_TRUE(hookCodes_.empty());
  }
}

// A card deleted while its form is open is not written: the user is told and goes back to the
// form with the values typed, or keeps them as a new card.
TEST_F(RecordForm, ACardGoneMeanwhileIsNotWrittenAndTheValuesStay) {
  auto& w = Open({{"Anton"}, {"Berta"}});
  w.Settings().columnFields[0] = 10;
  w.ShowAll();
  w.List().SetCaret(0);
  std::vector<std::string> shown;
  int runs = 0;
  Script([&](FormState& s) {
    shown.push_back(s.data.Field(cardfile::kFieldSurname));
    if (++runs == 1) {
      s.data.Field(cardfile::kFieldSurname) = "Antonia";
      // Deletes the card from inside the running form, between filling the form and pressing OK.
      w.DeleteRecord(1);
      return true;
    }
    return false;  // back in the form: cancelled
  });
  host_.prompts.queue(2);  // "Zurück"
  w.EditRecord();
  ASSERT_EQ(host_.asked().size(), 1u);
  EXPECT_NE(host_.asked()[0].find("inzwischen gelöscht oder geändert"), std::string::npos);
  // The second run starts with the typed Antonia, not with the card's Anton read afresh: going
  // back must not lose the input.
  EXPECT_EQ(shown, (std::vector<std::string>{"Anton", "Antonia"}));
  EXPECT_EQ(OnDisk(1).first, "Anton");
  EXPECT_TRUE(DeletedOnDisk(1));
  EXPECT_EQ(OnDisk(2).first, "Berta");

  // "Neue Karte": the values are stored as a card of their own, not over Berta.
  w.ShowAll();
  w.List().SetCaret(0);  // Berta
  runs = 0;
  Script([&](FormState& s) {
    s.data.Field(cardfile::kFieldSurname) = "Bettina";
    w.DeleteRecord(2);
    // OK on the first run only. If the form were wrongly opened again, it would be cancelled and
    // runs would be 2, instead of looping.
    return ++runs == 1;
  });
  host_.prompts.queue(1);
  w.EditRecord();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(DeletedOnDisk(2));
  EXPECT_EQ(OnDisk(2).first, "Berta");
  // Record numbers start at 1, so 0 means that no live card named Bettina was found.
  int bettina = 0;
  for (int32_t r = 1; r <= w.Cards().Count(); ++r)
    if (!DeletedOnDisk(r) && OnDisk(r).first == "Bettina") bettina = r;
  EXPECT_NE(bettina, 0);
  EXPECT_NE(bettina, 2);
}

// Here the steps follow the records rather than the list: from A at record 1 the next step lands
// on C at record 3, past the deleted B.
TEST_F(RecordForm, SingleViewWalksTheTableAndSkipsDeletedCards) {
  auto& w = Open({{"A"}, {"B", true}, {"C"}});
  w.ShowAll();
  w.List().SetCaret(0);
  Script([&](FormState& s) {
    EXPECT_FALSE(s.collection);
    EXPECT_FALSE(s.previous);
    EXPECT_TRUE(s.next);
    EXPECT_EQ(s.data.Field(cardfile::kFieldSurname), "A");
    w.NavigateForm(false, cardfile::FormStep::kNext);
    EXPECT_EQ(s.data.Field(cardfile::kFieldSurname), "C");
    s.data.Field(cardfile::kFieldInfo) = "edited";
    w.NavigateForm(false, cardfile::FormStep::kNext);  // the end: the button disables itself
    EXPECT_FALSE(s.next);
    EXPECT_EQ(s.data.Field(cardfile::kFieldSurname), "C");
    s.data.Field(cardfile::kFieldInfo) = "again";
    return true;
  });
  w.SingleView();
  w.Session().Card().Select();
  // C is record 3. The compare takes five characters, the length of the word, because the field is
  // padded.
  engine::GO(3);
  EXPECT_EQ(CardImage.Feld11.str().substr(0, 5), "again");  // OK at the end still writes the card
  EXPECT_TRUE(DeletedOnDisk(2));
}

TEST_F(RecordForm, ReminderLinesFollowTheWish) {
  auto& w = Open({{"Meier", false, "24.12.60", false, "Anna"}, {"Ohne", false, "  .  .  ", false, "Datum"}});
  w.ShowAll();
  auto edit = [&](int row, std::function<void(FormData&)> change) {
    w.List().SetCaret(row);
    // The script holds change by reference, so it is valid only until edit() returns; a later form
    // run needs a new Script().
    Script([&](FormState& s) {
      change(s.data);
      return true;
    });
    w.EditRecord();
  };
  // Rows are looked up by record number before an edit, since storing a card can move it in the
  // list.
  int meier = w.List().RowOfRecord(1);
  edit(meier, [](FormData& f) { f.reminder = true; });
  EXPECT_EQ(Reminders(), "E;24.12.60;Meier,Anna;\r\n");
  edit(w.List().RowOfRecord(1), [](FormData& f) { f.Day() = "25"; });  // only the date: no line
  // Withdrawing the wish writes an L line with the date the card has now. The day was changed to
  // 25 without a line of its own, so the file holds E with the 24th followed by L with the 25th.
  edit(w.List().RowOfRecord(1), [](FormData& f) { f.reminder = false; });
  EXPECT_EQ(Reminders(), "E;24.12.60;Meier,Anna;\r\nL;25.12.60;Meier,Anna;\r\n");
  edit(w.List().RowOfRecord(2), [](FormData& f) { f.reminder = true; });  // no birthday: no line
  edit(w.List().RowOfRecord(1), [](FormData& f) { f.reminder = true; });
  w.List().SelectAll(false);
  w.List().SetSelected(w.List().RowOfRecord(1), true);
  // Answers the question that DeleteSelected() asks before it deletes.
  host_.prompts.queue(true);
  w.DeleteSelected();
  std::string lines = Reminders();
  // Each line is 24 characters long including the line end, so the last 48 are exactly two lines:
  // the wish just set and its withdrawal by the deletion.
  EXPECT_EQ(lines.substr(lines.size() - 48), "E;25.12.60;Meier,Anna;\r\nL;25.12.60;Meier,Anna;\r\n");
  // Cut and pasted back, the card withdraws its wish and states it again.
  w.ShowAll();
  w.List().SelectAll(false);
  w.List().SetSelected(w.List().RowOfRecord(2), true);
  edit(w.List().RowOfRecord(2), [](FormData& f) {
    f.Day() = "01";
    f.Month() = "02";
    f.Year() = "1999";
  });
  // Measured after the birthday edit, so only lines written by cutting and pasting are compared
  // below.
  const size_t before = Reminders().size();
  cardfile::RecordClipboard clipboard;
  ASSERT_TRUE(clipboard.create());
  w.List().SelectAll(false);
  w.List().SetSelected(w.List().RowOfRecord(2), true);
  ASSERT_TRUE(cardfile::CopySelection(w, clipboard, true));
  cardfile::PasteIntoWindow(w, clipboard);
  // The L line comes from the cut and the E line from the paste; the year 1999 appears with two
  // digits.
  EXPECT_EQ(Reminders().substr(before), "L;01.02.99;Ohne,Datum;\r\nE;01.02.99;Ohne,Datum;\r\n");
  clipboard.close();
  // Without the reminder program nothing is written.
  cardfile::CardRecord r{};
  r.DATUM = "24.12.60";
  EXPECT_FALSE(cardfile::HandOverReminder("", r));
  EXPECT_FALSE(cardfile::HandOverReminder("/IMPORT.TXT", r));
}

TEST_F(RecordForm, MemoSheetKeepsLongMemosAndWritesOnlyChanges) {
  auto& w = Open({{"A"}, {"B"}});
  cardfile::CardFile& cards = w.Cards();
  // A card without a memo gives no value at all, which the sheet below treats differently from a
  // long text it has to hold.
  EXPECT_FALSE(cardfile::ReadCardMemo(cards, 2).has_value());
  std::string longText;
  // Ten lines of 24 characters, twenty of 25 and the closing word make 744, more than the sheet's
  // usual limit.
  for (int i = 0; i < 30; ++i) longText += "Zeile " + std::to_string(i) + " mit etwas Text\r\n";
  longText += "Ende";
  ASSERT_GT(longText.size(), cardfile::kMemoSheetLimit);
  // The table standing on another card does not matter: the memo is card 2's.
  w.Session().Card().Select();
  engine::GO(1);
  ASSERT_TRUE(cardfile::WriteCardMemo(cards, 2, longText));
  // Card 1, where the table stood, must not have received the memo of card 2.
  EXPECT_EQ(cards.Read(1)->Memo, 0);
  std::optional<std::string> read = cardfile::ReadCardMemo(cards, 2);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, longText);  // shown whole, nothing cut
  cardfile::MemoSheet sheet(read);
  // The limit grows to the length of an existing long memo, here 744, so it can be shown and kept
  // whole; a sheet without a memo starts at 511.
  EXPECT_EQ(sheet.Limit(), longText.size());
  EXPECT_FALSE(sheet.MustWrite(longText));
  EXPECT_TRUE(sheet.MustWrite(longText + "!"));
  EXPECT_EQ(cardfile::MemoSheet(std::nullopt).Limit(), 511u);
  ASSERT_TRUE(cardfile::WriteCardMemo(cards, 2, ""));  // emptied: no memo
  EXPECT_EQ(cards.Read(2)->Memo, 0);
  EXPECT_TRUE(hookCodes_.empty());
}

// The form's window and the memo sheet speak UTF-8; what reaches the card is Windows-1252, the
// memo with "\r\n" line ends.
TEST(RecordFormTexts, Utf8FacesStoreWindows1252) {
  cardfile::FormData d;
  // The edit controls count from 0 and the fields from 1, so offset 9 is field 10.
  d.SetTextUtf8(cardfile::kFirstFormEdit + 9, "Müller");
  EXPECT_EQ(d.Field(10), "M\xFCller");
  EXPECT_EQ(d.TextUtf8(cardfile::kFirstFormEdit + 9), "Müller");
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
  // and the e would become part of it.
  EXPECT_EQ(cardfile::MemoSheet::Stored("Grüße\nvon Jörg"), "Gr\xFC\xDF" "e\r\nvon J\xF6rg");
  cardfile::MemoSheet sheet(std::string("\xC4nderung\r\n"));
  EXPECT_EQ(sheet.OriginalUtf8(), "Änderung\r\n");
  // Stored() turns the bare line feed into "\r\n" and the umlaut into one byte, which gives the
  // original again, so an untouched memo is not rewritten.
  EXPECT_FALSE(sheet.MustWrite(cardfile::MemoSheet::Stored("Änderung\n")));
}

}  // namespace
