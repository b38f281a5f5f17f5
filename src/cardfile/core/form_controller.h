// The record form's side of a card-file window: editing a listed card (1914), walking from
// card to card (1950), a new card (1905) and the single view over the table (1951). The form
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

  void EditRow(int row);                             // 1914
  int64_t Navigate(bool collection, FormStep step);  // 1950: 1 = nothing to do, else 0
  void NewRecord();                                  // 1905
  void SingleView();                                 // 1951
  // A search hit (the card the table stands on) in the form, without stepping; what the user
  // changed is stored. True when the user cancelled, which ends the search; the table stands on
  // the hit again afterwards, so the search goes on after it.
  bool ShowSearchHit();
  // OK pressed: the birthday completed and checked; message 2036 when it is no date. False when
  // the user goes back to the form ("Ok"); any other close of the message empties the date and
  // lets OK go on.
  bool ConfirmOk(FormData& data);

  FormState& State() { return state_; }
  bool Running() const { return running_; }

 private:
  // The card table's current record into the form, as the copy to compare with.
  void Fill();
  // The form's data into the current record: stored, reminder handed over, written, committed;
  // the image then holds the record as written. The list row of the record, if any, follows.
  void Write(bool updateRow);
  // Table mode: steps over deleted cards; false when none is left that way (the engine stands
  // on the last card reached before).
  bool StepVisible(int direction);
  bool GoTopVisible();
  bool GoBottomVisible();
  bool Run();

  CardFileController& window_;
  Host& host_;
  FormState state_;
  bool running_ = false;
};

}  // namespace cardfile
