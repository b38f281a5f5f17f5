#include "cardfile/core/form_controller.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "cardfile/core/card_file.h"
#include "cardfile/core/controller.h"
#include "engine/dates.h"
#include "platform/prompt_service.h"
#include "resources/message_texts.h"

namespace cardfile {
namespace {

const char kCardGoneText[] =
    "Die Karte, die Sie bearbeiten, wurde inzwischen gelöscht oder geändert. Ihre Eingaben sind "
    "nicht gespeichert.\rSie können sie als neue Karte speichern oder zum Formular zurückkehren.";

// Still the card the form was filled from: nothing but its memo (which the memo sheet of the
// same form writes) differs from what was read.
bool SameCard(const CardRecord& now, const CardRecord& read) {
  return std::memcmp(&now, &read, offsetof(CardRecord, Memo)) == 0;
}

}  // namespace

bool FormController::Run() {
  if (!runForm) return false;
  running_ = true;
  bool ok = runForm(state_);
  running_ = false;
  return ok;
}

bool FormController::Fill(int32_t record) {
  CardFile& cards = window_.Cards();
  std::optional<CardRecord> card = cards.Read(record);
  if (!card) return false;
  state_.record = record;
  read_ = *card;
  state_.data = FormFromRecord(*card, cards.StoredBirthday(record).value_or(std::string()));
  state_.filled = state_.data;
  state_.memoWritten = false;
  return true;
}

FormController::Stored FormController::Write(bool updateRow) {
  CardFile& cards = window_.Cards();
  const int32_t record = state_.record;
  // The card is read again, so that what the form does not show (the memo number) is the
  // table's, and to see that it is still the card the form was filled from.
  std::optional<CardRecord> now = cards.Read(record);
  if (!now) return Stored::kFailed;
  const bool reminderChanged = state_.data.reminder != state_.filled.reminder;
  if (!SameCard(*now, read_)) {
    if (platform::Prompts().ask(kCardGoneText, "Neue Karte", "Zurück", "") != 1) return Stored::kBack;
    CardRecord card{};
    card.DATUM.assign(engine::BlankDisplayDate());
    StoreFormIntoRecord(state_.data, card);
    if (card.Erinnern && handOverReminder) handOverReminder(card);
    std::optional<int32_t> stored = cards.Append(card);
    if (!stored) return Stored::kFailed;
    cards.Commit();
    state_.record = *stored;
    if (std::optional<CardRecord> written = cards.Read(*stored)) read_ = *written;
    return Stored::kWritten;
  }
  CardRecord card = *now;
  StoreFormIntoRecord(state_.data, card);
  if (reminderChanged && handOverReminder) handOverReminder(card);
  if (!cards.Write(record, card)) return Stored::kFailed;
  cards.Commit();
  // Read back: the card as the table shows it (the date's display), for the list row and as the
  // copy the next store compares with.
  std::optional<CardRecord> written = cards.Read(record);
  if (!written) return Stored::kWritten;
  read_ = *written;
  if (updateRow) {
    Collection& list = window_.List();
    const int row = list.RowOfRecord(record);
    if (row >= 0) list.Replace(row, CardFileController::EntryOf(record, *written));
  }
  return Stored::kWritten;
}

void FormController::RunAndStore(bool updateRow) {
  // Going back to the form shows the values the user typed; they are stored or given up there.
  while (Run() && state_.Changed())
    if (Write(updateRow) != Stored::kBack) return;
}

bool FormController::ConfirmOk(FormData& data, const std::function<void()>& completed) {
  const BirthdayCheck check = CompleteBirthday(data);
  if (completed) completed();
  if (check != BirthdayCheck::kInvalid) return true;
  if (platform::Prompts().ask(Text(resources::kMsgInvalidDate), "Ok", "", "") == 1) return false;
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
  if (!Fill(list.At(row).record)) return;
  RunAndStore(true);
}

bool FormController::ShowSearchHit(int32_t record) {
  if (!window_.Session().IsOpen()) return true;
  state_ = FormState{};
  if (!Fill(record)) return true;
  bool ok = false;
  while ((ok = Run()) && state_.Changed())
    if (Write(true) != Stored::kBack) break;
  return !ok;
}

int64_t FormController::Navigate(bool collection, FormStep step) {
  Collection& list = window_.List();
  if (collection && list.Count() == 0) return 1;
  if (!window_.Session().IsOpen()) return 1;
  CardFile& cards = window_.Cards();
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
    if (state_.Changed() && Write(true) != Stored::kWritten) return 1;
    target = list.RowOfRecord(targetRecord);
    if (target < 0) target = std::clamp(current, 0, list.Count() - 1);
    if (!Fill(list.At(target).record)) return 1;
    state_.row = target;
    state_.previous = target > 0;
    state_.next = target < list.Count() - 1;
  } else {
    if (state_.Changed() && Write(true) != Stored::kWritten) return 1;
    // Table mode steps from the card the form shows, wherever the table stands meanwhile.
    std::optional<int32_t> to;
    switch (step) {
      case FormStep::kNext:
        to = cards.StepVisible(state_.record, 1);
        if (!to) state_.next = false;
        state_.previous = true;
        break;
      case FormStep::kPrevious:
        to = cards.StepVisible(state_.record, -1);
        if (!to) state_.previous = false;
        state_.next = true;
        break;
      case FormStep::kFirst:
        to = cards.FirstVisible();
        state_.previous = false;
        state_.next = true;
        break;
      case FormStep::kLast:
        to = cards.LastVisible();
        state_.next = false;
        state_.previous = true;
        break;
    }
    if (to) Fill(*to);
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

  state_ = FormState{};
  if (!Fill(record)) return;
  state_.data = state_.filled = EmptyFormData();
  state_.initialFocus = 1;
  bool ok = false;
  for (;;) {
    ok = Run();
    if (!ok || (!state_.Changed() && !state_.memoWritten)) break;
    const Stored result = Write(false);
    if (result == Stored::kBack) continue;
    if (result == Stored::kWritten) window_.Refresh();
    return;
  }
  // Cancelled, or nothing typed: the record goes back to what it was, if it is still ours.
  std::optional<CardRecord> now = cards.Read(record);
  if (!now || !SameCard(*now, read_)) return;
  if (displaced && displacedRecord == record) {
    displaced->deleted = true;
    cards.Write(record, *displaced);
  } else {
    window_.DeleteRecord(record);
  }
  cards.Commit();
}

void FormController::SingleView() {
  CardFileSession& session = window_.Session();
  if (!session.IsOpen()) return;
  Collection& list = window_.List();
  CardFile& cards = window_.Cards();
  std::optional<int32_t> start;
  if (window_.DeletedView()) {
    // The deleted cards are not walked: the list is emptied and the view starts at the top.
    window_.LeaveDeletedView();
    list.Clear();
    host_.ShowCounts(0, 0);
    start = cards.FirstVisible();
  } else if (list.Count() > 0) {
    // The single view starts on the card of the list's caret, else where the table stands.
    start = list.At(std::clamp(list.Caret(), 0, list.Count() - 1)).record;
  } else if (const int32_t here = cards.CurrentRecord(); here > 0) {
    std::optional<CardRecord> card = cards.Read(here);
    start = card && !card->deleted ? std::optional<int32_t>(here) : cards.FirstVisible();
  } else {
    start = cards.FirstVisible();
  }
  if (!start) return;
  state_ = FormState{};
  state_.collection = false;
  state_.first = state_.last = true;
  state_.previous = cards.StepVisible(*start, -1).has_value();
  state_.next = cards.StepVisible(*start, 1).has_value();
  if (!Fill(*start)) return;
  RunAndStore(true);
}

}  // namespace cardfile
