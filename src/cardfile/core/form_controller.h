// The record form's side of a card-file window: editing a listed card, walking from card to
// card, a new card and the single view over the table. The form
// itself is modal and sits behind runForm, so tests drive it without a screen.
#pragma once

#include <cstdint>
#include <functional>

#include "cardfile/core/record_form.h"

namespace cardfile {

class CardFileController;
class Host;

enum class FormStep { kPrevious = 0, kNext = 1, kFirst = 2, kLast = 3 };

// What the open form shows and may do.
struct FormState {
  int32_t record = 0;  // the card the form was filled from, and the one OK writes
  FormData data;    // the controls' contents (taken from them before each step and at OK)
  FormData filled;  // the copy taken when the form was last filled: changed or not
  bool next = false, previous = false, first = false, last = false;  // buttons 136, 135, 137, 138
  bool collection = false;  // the buttons walk the list's rows, else the table in its order
  int row = -1;             // collection mode: the list row shown
  int initialFocus = 0;     // 0 none, 1 … 20 = edit 101 … 120
  bool memoWritten = false; // the memo sheet wrote a memo for the card shown

  bool Changed() const { return !(data == filled); }
};

class FormController {
 public:
  FormController(CardFileController& window, Host& host) : window_(window), host_(host) {}

  // The modal form over state; true when it closed with OK (the data is then in state.data).
  std::function<bool(FormState& state)> runForm;
  // Told about each stored card whose reminder wish changed (the reminder hand-over).
  std::function<void(const CardRecord& record)> handOverReminder;

  void EditRow(int row);
  int64_t Navigate(bool collection, FormStep step);  // 1 = nothing to do, else 0
  void NewRecord();
  void SingleView();
  // A search hit in the form, without stepping; what the user changed is stored. True when the
  // user cancelled, which ends the search.
  bool ShowSearchHit(int32_t record);
  // OK pressed: the birthday completed and checked; message 2036 when it is no date. False when
  // the user goes back to the form ("Ok"); any other close of the message empties the date and
  // lets OK go on. completed, when given, runs once the year is completed, before the message.
  bool ConfirmOk(FormData& data, const std::function<void()>& completed = {});

  FormState& State() { return state_; }
  bool Running() const { return running_; }

 private:
  enum class Stored { kWritten, kFailed, kBack };
  // Card `record` into the form, as the copy to compare with; false when it could not be read.
  bool Fill(int32_t record);
  // The form's data onto the card it was filled from: stored, reminder handed over, written,
  // committed. The list row of the card, if any, follows. When that card has gone or changed
  // meanwhile nothing is written to it: the user chooses to keep the values as a new card, or
  // to go back to the form with them (kBack). kFailed: the engine reported why.
  Stored Write(bool updateRow);
  // Runs the form and stores what it closed with, until it is stored or the user gives up.
  void RunAndStore(bool updateRow);
  bool Run();

  CardFileController& window_;
  Host& host_;
  FormState state_;
  CardRecord read_{};  // the card as it was read into the form
  bool running_ = false;
};

}  // namespace cardfile
