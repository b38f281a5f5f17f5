// German-looking sample addresses for the demo card file and the benchmarks.
// The same seed always gives the same cards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cardfile {

// One card as its table stores it; texts in Windows-1252.
struct SampleCard {
  std::string fields[17];  // Feld1 … Feld17
  std::string birthday;    // YYYYMMDD or eight blanks
  bool erinnern = false;
  bool groups[10] = {};
  bool markieren = false;
  bool geschaeft = false;
  int32_t privat = 0;
  std::string memo;        // lines separated by CR LF; empty = no memo
};

class SampleCardGenerator {
 public:
  explicit SampleCardGenerator(uint64_t seed = 1995);
  SampleCard Next();

 private:
  uint64_t Random();
  int Below(int n);  // 0 … n-1
  std::string Digits(int n);
  uint64_t state_;
  int serial_ = 0;
};

constexpr uint64_t kDemoSeed = 1995;

// Creates a complete card-file set at path (card table with memo, folder table with memo)
// and fills the card table with count sample cards. Errors go through the engine's error
// path; the result tells whether it reported one. progress, when given, is called now and
// then with the number of cards written.
bool WriteSampleCardFile(const std::string& path, int count, uint64_t seed = kDemoSeed,
                         const std::function<void(int)>& progress = {});

}  // namespace cardfile
