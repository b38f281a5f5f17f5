// The settings dialogs of a card-file window and what each change does to the card file:
// group names, field labels, the maintained indexes, the columns, the second sort rank and
// the list font. The changes live in the settings object, which the window writes to the
// settings file when it closes.
#include <algorithm>

#include "cardfile/core/controller.h"
#include "cardfile/core/keys.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "platform/busy.h"
#include "resources/message_texts.h"

namespace cardfile {
namespace {

const char kCaption[] = "KORVEN";

}  // namespace

std::array<std::string, kGroupCount> CardFileController::GroupNames() const {
  std::array<std::string, kGroupCount> names;
  const CardFileSettings& s = const_cast<CardFileSession&>(session_).Settings();
  for (int g = 1; g <= kGroupCount; ++g) names[g - 1] = s.GroupNameUtf8(g);
  return names;
}

void CardFileController::EditGroupNames() {
  platform::WorkScope command;
  if (!dialogs_) return;
  std::array<std::string, kGroupCount> names = GroupNames();
  if (!dialogs_->GroupNames(names)) return;
  for (int g = 1; g <= kGroupCount; ++g) Settings().SetGroupNameUtf8(g, names[g - 1]);
}

void CardFileController::EditFieldLabels() {
  platform::WorkScope command;
  if (!dialogs_) return;
  std::array<std::string, 12> labels;
  std::array<int, 12> limits{};
  for (int f = 1; f <= 12; ++f) {
    labels[f - 1] = Settings().LabelUtf8(f);
    limits[f - 1] = kLabelSizes[f - 1] - 1;
  }
  if (!dialogs_->FieldLabels(labels, limits)) return;
  for (int f = 1; f <= 12; ++f) Settings().SetLabelUtf8(f, labels[f - 1]);
}

void CardFileController::ChooseIndexes() {
  platform::WorkScope command;
  if (!dialogs_ || !session_.IsOpen()) return;
  CardFileSettings& s = Settings();
  const std::array<uint8_t, kIndexCount> old = s.indexSwitches;
  std::array<bool, kIndexCount> switches{};
  std::array<std::string, kIndexCount> titles;
  for (int n = 1; n <= kIndexCount; ++n) {
    switches[n - 1] = s.IndexOn(n);
    titles[n - 1] = s.LabelUtf8(CardFileSettings::FieldOfIndex(n));
  }
  if (!dialogs_->IndexSwitches(switches, titles)) return;
  if (std::none_of(switches.begin(), switches.end(), [](bool on) { return on; })) {
    platform::Prompts().inform(Text(resources::kMsgNoIndexChosen), kCaption, platform::BoxIcon::kInformation);
    return;
  }
  std::array<uint8_t, kIndexCount> chosen{};
  for (int n = 0; n < kIndexCount; ++n) chosen[n] = switches[n] ? 1 : 0;
  if (chosen == old) return;
  if (!platform::Prompts().confirm(Text(resources::kMsgAskReindex), kCaption, platform::BoxIcon::kQuestion)) return;
  if (!session_.ReopenExclusively()) {
    platform::Prompts().inform(Text(resources::kMsgIndexesInUse), kCaption, platform::BoxIcon::kStop);
    // When the try took our own table out of its area, it comes back as it was.
    session_.Card().Select();
    if (engine::CurrentWorkArea() == nullptr) {
      session_.ReopenShared();
      session_.AttachIndexes(old, false);
      session_.SelectOrder(s.currentIndex + 1);
    }
    return;
  }
  s.indexSwitches = chosen;
  ApplyIndexSwitches(old);
}

void CardFileController::ApplyIndexSwitches(const std::array<uint8_t, kIndexCount>& old) {
  CardFileSettings& s = Settings();
  bool switchedOn = false;
  for (int n = 0; n < kIndexCount; ++n) switchedOn = switchedOn || (s.indexSwitches[n] && !old[n]);
  session_.AttachIndexes(s.indexSwitches, switchedOn);
  if (!s.IndexOn(s.currentIndex)) {
    for (int n = 1; n <= kIndexCount; ++n)
      if (s.IndexOn(n)) {
        s.currentIndex = static_cast<int16_t>(n);
        break;
      }
  }
  session_.SelectOrder(s.currentIndex + 1);
  // The table goes back to shared use, its indexes attached as chosen.
  session_.ReopenShared();
  session_.AttachIndexes(s.indexSwitches, false);
  const int field = CardFileSettings::FieldOfIndex(s.currentIndex);
  if (s.ColumnField(1) != field) {
    // Column 1 always shows the field of the current index.
    s.columnFields[0] = static_cast<int16_t>(field);
    session_.SelectOrder(s.currentIndex + 1);
    Refresh();
  }
  session_.SelectOrder(s.currentIndex + 1);
}

void CardFileController::ChooseColumnCount() {
  platform::WorkScope command;
  if (!dialogs_) return;
  int count = Settings().columnCount;
  if (!dialogs_->ColumnCount(count)) return;
  if (count < 1 || count > kColumns) return;
  SpreadColumns(count);
}

void CardFileController::SpreadColumns(int count) {
  CardFileSettings& s = Settings();
  s.columnCount = static_cast<uint8_t>(count);
  s.columnsInUse = static_cast<int16_t>(count);
  const int screen = host_.ScreenWidth();
  for (int i = 1; i <= count; ++i) s.columnX[i - 1] = static_cast<int16_t>(screen / count * (i - 1));
  for (int i = 1; i < count; ++i) s.columnWidth[i - 1] = static_cast<int16_t>(s.columnX[i] - s.columnX[i - 1]);
  s.columnWidth[count - 1] = static_cast<int16_t>(screen / count);
  FitLastColumn(true);
}

void CardFileController::ChooseColumnField(int column) {
  platform::WorkScope command;
  CardFileSettings& s = Settings();
  if (!dialogs_ || column < 1 || column > s.columnCount) return;
  const std::string old = s.LabelUtf8(s.ColumnField(column));
  std::vector<std::string> labels;
  int choice = 0;
  if (column == 1) {
    // Column 1 shows the field of the current index: the choice is among the indexed fields,
    // and choosing one makes its index the current one.
    std::vector<int> indexes;
    for (int n = 1; n <= kIndexCount; ++n) {
      if (!s.IndexOn(n)) continue;
      if (n == s.currentIndex) choice = static_cast<int>(indexes.size());
      indexes.push_back(n);
      labels.push_back(s.LabelUtf8(CardFileSettings::FieldOfIndex(n)));
    }
    if (labels.empty() || !dialogs_->ChooseField("Anzeige", old, labels, choice)) return;
    if (choice < 0 || choice >= static_cast<int>(indexes.size())) return;
    const int n = indexes[static_cast<size_t>(choice)];
    if (!session_.SelectOrder(n + 1)) return;
    s.currentIndex = static_cast<int16_t>(n);
    s.columnFields[0] = static_cast<int16_t>(CardFileSettings::FieldOfIndex(n));
  } else {
    for (int f = 1; f <= kLabelCount; ++f) labels.push_back(s.LabelUtf8(f));
    choice = s.ColumnField(column) - 1;
    if (!dialogs_->ChooseField("Anzeige", old, labels, choice)) return;
    if (choice < 0 || choice >= kLabelCount) return;
    s.columnFields[static_cast<size_t>(column - 1)] = static_cast<int16_t>(choice + 1);
  }
  Refresh();
}

void CardFileController::ChooseSecondRank() {
  platform::WorkScope command;
  CardFileSettings& s = Settings();
  if (!dialogs_) return;
  std::vector<std::string> labels;
  for (int f = 1; f <= kLabelCount; ++f) labels.push_back(s.LabelUtf8(f));
  int choice = s.secondRank - 1;
  if (!dialogs_->ChooseField(Text(resources::kMsgSecondRankCaption), s.LabelUtf8(s.secondRank), labels, choice)) return;
  if (choice < 0 || choice >= kLabelCount) return;
  s.secondRank = static_cast<uint8_t>(choice + 1);
  Refresh();
}

void CardFileController::ChooseFont() {
  platform::WorkScope command;
  CardFileSettings& s = Settings();
  if (!dialogs_) return;
  LogFont font = s.font;
  int16_t size = s.fontExtra;
  bool ok = dialogs_->ChooseFont(font, size);
  // The size is the dialog's own: it is kept also when the dialog is cancelled.
  s.fontExtra = size;
  if (!ok) return;
  s.font = font;
  Refresh();
}

}  // namespace cardfile
