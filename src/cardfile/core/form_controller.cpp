#include "cardfile/core/form_controller.h"

#include <algorithm>
#include <optional>

#include "cardfile/core/card_file.h"
#include "cardfile/core/controller.h"
#include "engine/dates.h"
#include "shell/core/commands.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"

namespace cardfile {
namespace {

constexpr int kBirthdayField = 18;

// The birthday as the table stores it (YYYYMMDD), read beside the image, whose display date
// has lost the century.
std::string StoredBirthday() {
  if (engine::dEOF() || engine::RecNo() < 1) return std::string();
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  std::string stored = engine::Peek(kBirthdayField, engine::RecNo());
  return quiet.failed() ? std::string() : stored;
}

}  // namespace

bool FormController::Run() {
  if (!runForm) return false;
  running_ = true;
  bool ok = runForm(state_);
  running_ = false;
  return ok;
}

void FormController::Fill() {
  window_.Session().Card().Select();
  state_.data = FormFromRecord(CardImage, StoredBirthday());
  state_.filled = state_.data;
  state_.memoWritten = false;
}

void FormController::Write(bool updateRow) {
  CardFileSession& session = window_.Session();
  session.Card().Select();
  const int32_t record = engine::RecNo();
  // The image is the program's one card image: read the record again, so that what the form
  // does not show (the memo number) is the table's.
  engine::GO(record);
  StoreFormIntoRecord(state_.data, CardImage);
  if (state_.data.reminder != state_.filled.reminder && handOverReminder) handOverReminder(CardImage);
  window_.WriteCurrentRecord();
  session.CommitWork();
  // Read back: the image holds the date as the table shows it, for the list row.
  session.Card().Select();
  engine::GO(record);
  if (updateRow) {
    Collection& list = window_.List();
    int row = list.RowOfRecord(record);
    if (row >= 0) list.Replace(row, window_.EntryFromImage());
  }
}

bool FormController::StepVisible(int direction) {
  const int32_t start = engine::RecNo();
  for (;;) {
    engine::SKIP(direction);
    if (direction > 0 ? engine::dEOF() : engine::dBOF()) {
      // The end: the form keeps showing the card it stands on, and so does the engine.
      engine::GO(start);
      return false;
    }
    if (!CardImage.deleted) return true;
  }
}

bool FormController::GoTopVisible() {
  engine::GoTop();
  while (!engine::dEOF() && CardImage.deleted) engine::SKIP(1);
  return !engine::dEOF();
}

bool FormController::GoBottomVisible() {
  engine::GoBottom();
  while (!engine::dBOF() && !engine::dEOF() && CardImage.deleted) engine::SKIP(-1);
  return !engine::dBOF() && !engine::dEOF() && !CardImage.deleted;
}

bool FormController::ConfirmOk(FormData& data) {
  if (CompleteBirthday(data) != BirthdayCheck::kInvalid) return true;
  if (platform::Prompts().ask(Text(2036), "Ok", "", "") == 1) return false;
  ClearBirthday(data);
  return true;
}

void FormController::EditRow(int row) {
  Collection& list = window_.List();
  if (list.Count() == 0 || !window_.Session().IsOpen()) return;
  row = std::clamp(row, 0, list.Count() - 1);
  state_ = FormState{};
  state_.collection = true;
  state_.row = row;
  state_.previous = row > 0;
  state_.next = row < list.Count() - 1;
  state_.first = state_.last = true;
  if (!window_.GoToRow(row)) return;
  Fill();
  if (!Run() || !state_.Changed()) return;
  Write(true);
}

bool FormController::ShowSearchHit() {
  if (!window_.Session().IsOpen()) return true;
  window_.Session().Card().Select();
  const int32_t record = engine::RecNo();
  state_ = FormState{};
  Fill();
  const bool ok = Run();
  if (ok && state_.Changed()) Write(true);
  window_.Session().Card().Select();
  engine::GO(record);
  return !ok;
}

int64_t FormController::Navigate(bool collection, FormStep step) {
  Collection& list = window_.List();
  if (collection && list.Count() == 0) return 1;
  if (!window_.Session().IsOpen()) return 1;
  window_.Session().Card().Select();
  if (collection) {
    const int count = list.Count();
    int current = std::clamp(state_.row, 0, count - 1);
    int target = current;
    switch (step) {
      case FormStep::kNext: if (current < count - 1) target = current + 1; break;
      case FormStep::kPrevious: if (current > 0) target = current - 1; break;
      case FormStep::kFirst: target = 0; break;
      case FormStep::kLast: target = count - 1; break;
    }
    // The row to go to is known by its card: storing the card shown may move its own row.
    const int32_t targetRecord = list.At(target).record;
    if (state_.Changed()) Write(true);
    target = list.RowOfRecord(targetRecord);
    if (target < 0) target = std::clamp(current, 0, list.Count() - 1);
    window_.GoToRow(target);
    Fill();
    state_.row = target;
    state_.previous = target > 0;
    state_.next = target < list.Count() - 1;
  } else {
    if (state_.Changed()) Write(true);
    window_.Session().Card().Select();
    switch (step) {
      case FormStep::kNext:
        if (StepVisible(1)) Fill();
        else state_.next = false;
        state_.previous = true;
        break;
      case FormStep::kPrevious:
        if (StepVisible(-1)) Fill();
        else state_.previous = false;
        state_.next = true;
        break;
      case FormStep::kFirst:
        if (GoTopVisible()) Fill();
        state_.previous = false;
        state_.next = true;
        break;
      case FormStep::kLast:
        if (GoBottomVisible()) Fill();
        state_.next = false;
        state_.previous = true;
        break;
    }
  }
  state_.filled = state_.data;
  return 0;
}

void FormController::NewRecord() {
  CardFileSession& session = window_.Session();
  CardFile& cards = window_.Cards();
  if (!session.IsOpen()) return;
  // The card that the new one may take the place of: the first deleted one in .idl order. It
  // is kept, so that a cancelled new card leaves it as it was.
  std::optional<CardRecord> displaced;
  int32_t displacedRecord = 0;
  CardFilter deletedOnes;
  deletedOnes.deleted = CardFilter::Deleted::kOnly;
  cards.Walk(
      1, deletedOnes,
      [&](int32_t record, const CardRecord& card) {
        displaced = card;
        displacedRecord = record;
      },
      [&] { return displaced.has_value(); });
  CardRecord blank{};
  blank.DATUM.assign(engine::BlankDisplayDate());
  const std::optional<int32_t> stored = cards.Append(blank);
  if (!stored) return;
  const int32_t record = *stored;
  cards.Commit();
  session.Card().Select();
  engine::GO(record);

  state_ = FormState{};
  state_.data = state_.filled = EmptyFormData();
  state_.initialFocus = 1;
  bool ok = Run();
  session.Card().Select();
  engine::GO(record);
  if (!ok || (!state_.Changed() && !state_.memoWritten)) {
    if (displaced && displacedRecord == record) {
      displaced->deleted = true;
      cards.Write(record, *displaced);
    } else {
      window_.DeleteRecord(record);
    }
    cards.Commit();
    return;
  }
  Write(false);
  window_.Refresh();
}

void FormController::SingleView() {
  CardFileSession& session = window_.Session();
  if (!session.IsOpen()) return;
  Collection& list = window_.List();
  session.Card().Select();
  if (window_.DeletedView()) {
    // The deleted cards are not walked: the list is emptied and the view starts at the top.
    window_.Dispatch(shell::WM_GET_DELETEDVIEW, 1, 1);
    list.Clear();
    host_.ShowCounts(0, 0);
    if (!GoTopVisible()) return;
  } else if (list.Count() > 0) {
    // The single view starts on the card of the list's caret, else where the table stands.
    window_.GoToRow(std::clamp(list.Caret(), 0, list.Count() - 1));
  } else if (engine::dEOF() || engine::dBOF() || CardImage.deleted) {
    if (!GoTopVisible()) return;
  }
  state_ = FormState{};
  state_.collection = false;
  state_.first = state_.last = true;
  const int32_t here = engine::RecNo();
  state_.previous = StepVisible(-1);
  engine::GO(here);
  state_.next = StepVisible(1);
  engine::GO(here);
  Fill();
  if (!Run() || !state_.Changed()) return;
  Write(true);
}

}  // namespace cardfile
