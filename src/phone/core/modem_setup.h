// The modem dialog's logic without its widgets: what the boxes list and select, the switch
// between pulse and tone dialling in the dial command, and what OK stores.
#pragma once

#include <string>
#include <vector>

#include "phone/core/modem_settings.h"

namespace phone {

enum ModemControl {
  kModemTypeBox = 100,
  kPortBox = 101,
  kInitEdit = 102,
  kDialEdit = 103,
  kPulseRadio = 104,
  kToneRadio = 105,
  kEscapeEdit = 106,
  kHangUpEdit = 107,
  kPauseEdit = 108,
  kResetEdit = 109,
  kAreaCodeEdit = 110,
};

// The entry a box selects for a stored text: the first entry that begins with it, without
// regard to case, searching from the second entry on and wrapping round to the first; -1 when
// none does or the text is empty.
int FindBoxEntry(const std::vector<std::string>& entries, const std::string& text);

// "Impuls-" replaces the first "DT" by "DP", "Tonwahl" the first "DP" by "DT"; otherwise the
// text stays as it is.
// Only ASCII letters change, so the same works on the UTF-8 text an edit shows.
std::string SwitchDialling(std::string dialCommand, bool pulse);

// What the dialog's controls hold (Windows-1252 bytes).
struct ModemControls {
  std::string modemType, port, init, dial, escape, hangUp, pause, reset, areaCode;
  bool pulse = true;
};

ModemControls ControlsFrom(const ModemSettings& settings);
// OK: every control back into the settings; the port name keeps at most 4 characters.
void ApplyControls(const ModemControls& controls, ModemSettings* settings);

// The dialog's face of the same, in UTF-8 (converted here, nowhere above): a box's entries and
// the one it selects for the stored text, the controls, and OK's way back.
struct ModemBox {
  std::vector<std::string> entries;
  int selected = -1;
};
ModemBox BoxUtf8(const std::vector<std::string>& entries, const std::string& stored);
ModemControls ControlsUtf8(const ModemSettings& settings);
void ApplyControlsUtf8(const ModemControls& utf8, ModemSettings* settings);
std::string TextUtf8(const std::string& stored);  // a modem text (Windows-1252) as the dialog shows it

}  // namespace phone
