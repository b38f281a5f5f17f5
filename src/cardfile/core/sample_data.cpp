/*
 * Invents address cards from fixed word lists and a seeded random generator, and writes them as a
 * new card-file set. WriteSampleCardFile creates the tables, opens the card table and its memo
 * file, then asks the generator for one card at a time and lays it out as a raw table record. The
 * generator's whole state is its random state and a serial number, so a card depends on the seed
 * and on how many cards came before it. Texts are converted to Windows-1252 up front, so string
 * sizes are equal to field bytes.
 */
#include "cardfile/core/sample_data.h"

#include <cstring>
#include <vector>

#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/memo_file.h"

namespace cardfile {

namespace {

// The word lists are written in UTF-8 here and converted once.
struct Lists {
  std::vector<std::string> male, female, surnames, streets, firmStems, firmForms, departments,
      titles, infos, memoLines;
  struct Town { std::string plz, name, area; };
  std::vector<Town> towns;

  static std::vector<std::string> Convert(std::initializer_list<const char*> words) {
    std::vector<std::string> out;
    for (const char* w : words) out.push_back(base::Utf8ToCp1252(w));
    return out;
  }

  Lists() {
    male = Convert({"Hans", "Jürgen", "Klaus", "Peter", "Wolfgang", "Michael", "Thomas", "Andreas",
                    "Stefan", "Günter", "Horst", "Uwe", "Jörg", "Matthias", "Frank", "Dieter",
                    "Bernd", "Rüdiger", "Lukas", "Maximilian", "Björn", "Sören", "Till", "Ömer"});
    female = Convert({"Ursula", "Monika", "Petra", "Sabine", "Renate", "Karin", "Gabriele",
                      "Jutta", "Brigitte", "Andrea", "Susanne", "Claudia", "Käthe", "Bärbel",
                      "Jördis", "Anna", "Lea", "Marie", "Sophie", "Hannelore", "Gisela", "Dörte",
                      "Elif", "Maren"});
    surnames = Convert({"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                        "Becker", "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter",
                        "Klein", "Wolf", "Schröder", "Neumann", "Schwarz", "Zimmermann", "Braun",
                        "Krüger", "Hofmann", "Hartmann", "Lange", "Schmitt", "Werner", "Krause",
                        "Meier", "Lehmann", "Köhler", "Böhm", "Groß", "Weiß", "Jäger", "Öztürk",
                        "Süß", "Mei-er", "von der Heide", "Ärger", "Adler", "Affeldt", "Übel",
                        "Nußbaum", "Straßer", "Dürr", "Löffler", "Kühn", "Fuß", "Voß"});
    streets = Convert({"Hauptstraße", "Bahnhofstraße", "Gartenweg", "Schulstraße", "Lindenallee",
                       "Am Mühlbach", "Königsallee", "Goethestraße", "Schillerplatz", "Bergstraße",
                       "Kirchgasse", "Friedrichstraße", "Münchener Str.", "Rosenstraße",
                       "Birkenweg", "Im Grünen Winkel", "Hölderlinweg", "Marktplatz",
                       "Kastanienallee", "Brückenstraße"});
    firmStems = Convert({"Müller & Söhne", "Schäfer Bau", "Nordlicht Versand", "Bäckerei Groß",
                         "Elektro Wagner", "Grünwald Consulting", "Druckerei Köhler",
                         "Autohaus Süd", "Hörgeräte Klein", "Möbel Jäger", "Weiß Immobilien",
                         "Stahlbau Krüger", "Schreinerei Böhm", "Öko-Markt Lindner",
                         "Reisebüro Sonnenschein", "Praxis Dr. Lange"});
    firmForms = Convert({"GmbH", "GmbH & Co. KG", "KG", "AG", "e.K.", "OHG", ""});
    departments = Convert({"Einkauf", "Vertrieb", "Buchhaltung", "Geschäftsleitung",
                           "Personalabteilung", "Technik", "Kundendienst", "Lager"});
    titles = Convert({"Dr.", "Prof.", "Prof. Dr.", "Dipl.-Ing.", "Dr. med."});
    infos = Convert({"Stammkunde", "Weihnachtskarte", "Lieferant", "Verein", "Nachbar",
                     "Schulfreund", "Bitte nur vormittags anrufen", "Rechnung per Post",
                     "Messe Hannover", "Golfclub"});
    memoLines = Convert({"Rückruf erbeten.", "Angebot vom März liegt vor.",
                         "Hat Interesse an der neuen Preisliste.",
                         "Geburtstagsgeschenk: Buch über Gärten.",
                         "Zahlt immer pünktlich, Skonto 2 %.",
                         "Termin nächste Woche bestätigen.",
                         "Kinder: Jan und Katrin.",
                         "Hund heißt Bello.",
                         "Ansprechpartnerin im Urlaub bis Ende August.",
                         "Lieferung nur über den Hintereingang (Hofeinfahrt)."});
    const char* townData[][3] = {
        {"10115", "Berlin", "030"},       {"20095", "Hamburg", "040"},
        {"80331", "München", "089"},      {"50667", "Köln", "0221"},
        {"60311", "Frankfurt", "069"},    {"70173", "Stuttgart", "0711"},
        {"40213", "Düsseldorf", "0211"},  {"04109", "Leipzig", "0341"},
        {"01067", "Dresden", "0351"},     {"90403", "Nürnberg", "0911"},
        {"30159", "Hannover", "0511"},    {"28195", "Bremen", "0421"},
        {"48143", "Münster", "0251"},     {"97070", "Würzburg", "0931"},
        {"79098", "Freiburg", "0761"},    {"24103", "Kiel", "0431"},
        {"99084", "Erfurt", "0361"},      {"66111", "Saarbrücken", "0681"},
        {"88662", "Überlingen", "07551"}, {"37073", "Göttingen", "0551"},
        {"83022", "Rosenheim", "08031"},  {"23552", "Lübeck", "0451"},
    };
    // Postcode and area code are plain digits, so the name alone needs converting.
    for (auto& t : townData) towns.push_back({t[0], base::Utf8ToCp1252(t[1]), t[2]});
  }
};

// The lists are built on the first call and live until the program ends, so references into them
// stay valid.
const Lists& Words() {
  static const Lists lists;
  return lists;
}

// Blanks go in first, so a short text is padded and no old bytes remain; a long one is cut at
// length. "Kiel" in a 20-byte field becomes four letters and 16 blanks, without a terminating
// zero.
void PutText(std::vector<uint8_t>& rec, size_t offset, size_t length, const std::string& text) {
  std::memset(rec.data() + offset, ' ', length);
  std::memcpy(rec.data() + offset, text.data(), text.size() < length ? text.size() : length);
}

// Right-aligns a number as table fields hold it: 1 in ten bytes becomes nine blanks and "1". A
// number too long for the field keeps its last digits.
void PutRight(std::vector<uint8_t>& rec, size_t offset, size_t length, long long value) {
  std::string s = std::to_string(value);
  if (s.size() > length) s = s.substr(s.size() - length);
  std::memset(rec.data() + offset, ' ', length);
  std::memcpy(rec.data() + offset + (length - s.size()), s.data(), s.size());
}

}  // namespace

SampleCardGenerator::SampleCardGenerator(uint64_t seed) : state_(seed) {}

// splitmix64: small, fast and the same on every platform.
uint64_t SampleCardGenerator::Random() {
  // The stored state advances by a constant alone; the mixing below works on the copy z and never
  // flows back.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// n must be above zero. The remainder is taken unsigned and before narrowing, so the result can't
// be negative.
int SampleCardGenerator::Below(int n) { return static_cast<int>(Random() % static_cast<uint64_t>(n)); }

std::string SampleCardGenerator::Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + Below(10));
  return s;
}

// The sequence of draws is part of the result: adding, removing or reordering one changes this
// card and the ones after it for the same seed.
SampleCard SampleCardGenerator::Next() {
  const Lists& w = Words();
  // Costs one draw and returns a reference into the shared lists; v must not be empty.
  auto pick = [&](const std::vector<std::string>& v) -> const std::string& { return v[Below(static_cast<int>(v.size()))]; };
  SampleCard c;
  ++serial_;
  bool female = Below(2) == 0;
  bool firm = Below(10) < 3;
  const auto& town = w.towns[Below(static_cast<int>(w.towns.size()))];

  if (firm) {
    std::string form = pick(w.firmForms);
    c.fields[0] = pick(w.firmStems);
    // 30 is the width of Feld1. "Reisebüro Sonnenschein" has 22 characters, so " GmbH" fits with
    // 27, while " GmbH & Co. KG" would make 36 and is left off whole instead of being cut.
    if (!form.empty() && c.fields[0].size() + 1 + form.size() <= 30) c.fields[0] += " " + form;
    if (Below(4) == 0) c.fields[1] = base::Utf8ToCp1252("Niederlassung ") + town.name;
    c.fields[2] = pick(w.departments);
  }
  // One random draw per statement, so that every compiler draws in the same order.
  c.fields[3] = pick(w.streets);
  c.fields[3] += " " + std::to_string(1 + Below(180));
  if (Below(8) == 0) c.fields[3] += "a";
  c.fields[4] = town.plz;
  c.fields[5] = town.name;
  c.fields[6] = female ? "Frau" : "Herr";
  if (Below(8) == 0) c.fields[7] = pick(w.titles);
  c.fields[8] = female ? pick(w.female) : pick(w.male);
  c.fields[9] = pick(w.surnames);
  if (Below(3) == 0) c.fields[10] = pick(w.infos);
  // The serial number was raised above, so the first card gets K-10001.
  c.fields[11] = "K-" + std::to_string(10000 + serial_);
  // Five to seven digits; with the longest area code, 07551, and the blank that makes 13 of the
  // field's 20 characters.
  int width = 5 + Below(3);
  c.fields[12] = town.area + " " + Digits(width);
  if (firm || Below(4) == 0) c.fields[13] = town.area + " " + Digits(6);
  if (Below(5) == 0) {
    c.fields[14] = "017" + std::to_string(Below(10));
    c.fields[14] += " " + Digits(7);
  }
  if (Below(6) == 0) c.fields[15] = town.area + " " + Digits(6);
  if (firm && Below(3) == 0) c.fields[16] = town.area + " " + Digits(6);

  if (Below(5) < 4) {
    // February stops at 28, so each drawn day exists in any year and no leap-year rule is needed.
    // Years run from 1930 to 2005.
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 1930 + Below(76);
    int month = 1 + Below(12);
    int day = 1 + Below(kDays[month - 1]);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
    c.birthday = buf;
    c.erinnern = Below(3) == 0;
  } else {
    // Blanks keep the full eight-byte width of the date field and stand for no birthday.
    c.birthday = std::string(8, ' ');
  }
  for (bool& g : c.groups) g = Below(6) == 0;
  c.markieren = Below(20) == 0;
  c.geschaeft = firm;
  // A card without a firm is private; one with a firm is also private in about one case of five,
  // so both marks can be set.
  c.privat = firm ? (Below(5) == 0 ? 1 : 0) : 1;
  if (Below(4) == 0) {
    int lines = 1 + Below(3);
    for (int i = 0; i < lines; ++i) {
      // The separator goes between lines, so the memo doesn't end with a line break.
      if (i) c.memo += "\r\n";
      c.memo += pick(w.memoLines);
    }
  }
  return c;
}

bool WriteSampleCardFile(const std::string& path, int count, uint64_t seed,
                         const std::function<void(int)>& progress) {
  if (!CreateFolderTable(CompanionPath(path, kFolderTableSuffix))) return false;
  if (!CreateCardTable(path)) return false;

  engine::DbfTable table;
  table.fileName = path;
  // OpenDbf's result isn't looked at; run tells whether an engine step failed, and is asked again
  // after each later step.
  engine::EngineRun run;
  engine::OpenDbf(table);
  if (run.failed()) return false;
  std::unique_ptr<engine::MemoFile> memo = engine::OpenMemo(CompanionPath(path, kCardMemoSuffix));
  if (!memo) {
    // The table is already open here, so this early exit has to close it.
    engine::CloseDbf(table);
    return false;
  }

  const auto& f = table.fields;
  SampleCardGenerator gen(seed);
  bool ok = true;
  // ok ends the loop after the first failure. A count of zero leaves an empty but complete file
  // set, without a progress call.
  for (int i = 1; i <= count && ok; ++i) {
    SampleCard c = gen.Next();
    std::vector<uint8_t>& rec = table.record;
    // The record is rebuilt from blanks for each card. Byte 0 is the deletion mark, where a blank
    // means not deleted; the fields start at byte 1.
    rec.assign(table.recordLength, ' ');
    // Positions follow kCardFields: 0 to 16 are the texts, 17 the birthday, 18 the reminder, 19 to
    // 28 the groups, then Markieren, Geschaeft, Privat and Memo.
    for (int n = 0; n < 17; ++n) PutText(rec, f[n].offset, f[n].length, c.fields[n]);
    PutText(rec, f[17].offset, 8, c.birthday);
    auto flag = [&](int n, bool on) { rec[f[n].offset] = on ? 'T' : 'F'; };
    flag(18, c.erinnern);
    for (int g = 0; g < 10; ++g) flag(19 + g, c.groups[g]);
    flag(29, c.markieren);
    flag(30, c.geschaeft);
    PutRight(rec, f[31].offset, 10, c.privat);
    int32_t block = 0;
    // The memo is written before its record because the record stores the block number it gets.
    // Block 0 means no memo.
    if (!c.memo.empty()) {
      block = engine::WriteMemoTo(*memo, c.memo.c_str(), 80);
      if (run.failed()) ok = false;
    }
    PutRight(rec, f[32].offset, 10, block);
    // Skipped after a failed memo write, so that no record is added with an unusable block number.
    if (ok) engine::AppendDbfRecord(table);
    if (run.failed()) ok = false;
    // With 2500 cards the calls come at 1000, 2000 and 2500.
    if (progress && (i % 1000 == 0 || i == count)) progress(i);
  }
  engine::CloseMemo(memo);
  engine::CloseDbf(table);
  // Asked once more after closing, so an error reported while closing also makes the result false.
  return ok && !run.failed();
}

}  // namespace cardfile
