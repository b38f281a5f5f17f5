// The telephone dialog's logic without its widgets: the five numbers of a card, the number
// box with its history, the keypad's buffer and what each button dials.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "phone/core/dialler.h"
#include "phone/core/modem_settings.h"

namespace phone {

// What a caller hands the telephone dialog: the card's five phone numbers (Telefon 1, Fax 1,
// Autotelefon, Telefon 2, Fax 2) and its name, as the program's text (UTF-8). Whoever reads them
// from the card file converts them once; the telephone converts a number to Windows-1252 only
// where it leaves for the modem or the desktop, and the history where it is stored.
struct DialCard {
  std::array<std::string, 5> numbers;
  std::string name;
};

// Button and control ids of the dialog.
enum TelephoneControl {
  kStatusLine = 300,
  kFirstNumberEdit = 114,  // 114 … 118
  kFirstNumberButton = 7110,  // 7110 … 7114
  kNumberBox = 113,
  kKeypadZero = 101,  // 101 … 110: digits 0 … 9
  kKeypadStar = 111,
  kKeypadHash = 112,
  kTakeLine = 206,
  kHangUp = 207,
  kAutoDial = 208,
  kDialBox = 209,
  kHelpButton = 998,
  kModemButton = 10101,
};

constexpr size_t kNumberEditChars = 20;
constexpr size_t kNumberBoxChars = 29;
constexpr size_t kNumberBufferChars = 29;  // 30 with the terminating zero

class Telephone {
 public:
  Telephone(ModemSettings& settings, Dialler& dialler) : settings_(settings), dialler_(dialler) {}

  // Opening: the card's numbers (or none) and the history as the number box's list.
  void Start(const DialCard* card, int chosenField);

  // The five edits (index 0 … 4) and the number box's list, as the dialog shows them (UTF-8);
  // the dialog writes the user's edits back before each action.
  std::array<std::string, 5> numbers;
  std::vector<std::string> list;
  std::string numberBuffer;
  int chosenField = 0;  // 1 … 5: the edit dialled last
  bool autoRedial = false;
  bool handsetLifted = false;
  // Set when numbers go to the desktop instead of the modem: it gets each number dialled, as
  // typed (Windows-1252). There is no line to watch then, so nothing is redialled.
  std::function<void(const std::string& number)> dialOnDesktop;

  // A keypad button (101 … 112). The number box then shows numberBuffer.
  void Keypad(int id);
  // Button 7110 + index − 1 beside edit index (1 … 5).
  void DialField(int index);
  // "&Wählen" with the number box's text; it goes to the top of the list.
  void DialBox(const std::string& boxText);
  // "&Aut.Wahl": dial with redial on every BUSY.
  void AutoDial(const std::string& boxText);
  // The modem answered BUSY.
  void BusyAnswer(const std::string& boxText);
  void TakeLine() { dialler_.TakeLine(); }
  void HangUp();
  // OK: the first ten list entries become the history (sorted, without duplicates).
  void Accept();

 private:
  std::string RedialNumber(const std::string& boxText) const;
  void Dial(const std::string& number);

  ModemSettings& settings_;
  Dialler& dialler_;
};

}  // namespace phone
