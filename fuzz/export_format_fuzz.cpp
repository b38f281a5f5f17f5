// Reads arbitrary bytes as an export format (.edr) and as a field list (.fdr): the header with
// its display name, the [INIT] and [FELDER] keys, and a card written with the format's
// separators. A field list read for editing and written back must read back the same.
#include <cstdint>
#include <string>

#include "cardfile/core/schema.h"
#include "exchange/core/export_format.h"
#include "exchange/core/export_writers.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir& dir = fuzz::Scratch();
  dir.Clear();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  dir.Write("F.EDR", bytes);
  dir.Write("L.FDR", bytes);

  for (const char* word : {exchange::kExportTypeWord, exchange::kFieldListTypeWord}) {
    std::string name = exchange::ReadHeader(dir.File("F.EDR"), word);
    if (name.size() > 255 || name.find_first_of("\r\n") != std::string::npos) __builtin_trap();
  }

  exchange::ExportFormat format;
  exchange::ReadFormatFile(dir.File("F.EDR"), format);
  exchange::ReadFieldListFile(dir.File("F.EDR"), format);
  for (int f : format.UsedFields())
    if (f < 1 || f > exchange::kOrdinaryFields) __builtin_trap();
  exchange::TextWriter writer(format, exchange::CardLabels::Defaults());
  std::string out = writer.StartBytes();
  cardfile::CardRecord card{};
  for (int f = 1; f <= 17; ++f) card.SetDisplayField(f, "Wert");
  card.Markieren = true;
  writer.AppendRecord(card, out);

  const exchange::FieldList list = exchange::ReadFieldListForEditing(dir.File("L.FDR"));
  if (!exchange::WriteFieldList(dir.File("L.FDR"), list)) __builtin_trap();
  const exchange::FieldList back = exchange::ReadFieldListForEditing(dir.File("L.FDR"));
  if (back.name != list.name || back.fields != list.fields || back.yesNo != list.yesNo) __builtin_trap();
  return 0;
}
