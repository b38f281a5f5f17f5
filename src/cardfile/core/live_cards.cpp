#include "cardfile/core/live_cards.h"

#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/os.h"
#include "engine/work_area.h"

namespace cardfile {

bool ForEachLiveCard(const std::string& path,
                     const std::function<void(int32_t recNo, const engine::DbfTable& table)>& visit) {
  engine::DbErrorCode = 0;
  engine::Select(1);
  engine::Use(engine::os::QuotedFileName(path), &CardImage, sizeof CardImage);
  if (engine::DbErrorCode != 0) return false;
  const bool hideWas = engine::HideDeletedOn();
  engine::SetHideDeleted(true);
  const engine::DbfTable& table = engine::CurrentWorkArea()->table;
  int code = 0;
  if (table.fields.size() < kDisplayFields || table.fields[kDisplayFields - 1].type != 'D') {
    code = 210;  // not a card table
  } else {
    for (engine::GoTop(); engine::DbErrorCode == 0 && !engine::dEOF(); engine::SKIP(1)) visit(engine::RecNo(), table);
    code = engine::DbErrorCode;
  }
  engine::Use("", nullptr, 0);
  engine::SetHideDeleted(hideWas);
  if (code != 0) engine::DbErrorCode = code;
  return code == 0;
}

}  // namespace cardfile
