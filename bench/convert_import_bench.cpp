// Importing 300 cards: reading the vCard text, adding the contacts to the table as the add form
// would (each compared with all before it), and the whole import into a data file under its lock,
// written once through the safe replacement. The target is well under 100 ms for the whole.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "convert/import/contact_import.h"
#include "convert/io/contact_file.h"
#include "convert/vcard/vcard_reader.h"
#include "store/contact_table.h"

namespace {

constexpr int kCards = 300;

// 300 distinct cards as a phone writes them: structured and formatted name, two numbers, an
// address, accents that need transliteration and a folded line.
std::string ThreeHundredCards() {
  std::string text;
  for (int i = 0; i < kCards; ++i) {
    const std::string n = std::to_string(i);
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    text += "N:Dvořáková-" + n + ";Anežka;;;\r\nFN:Anežka Dvořáková-" + n + "\r\n";
    text += "TEL;TYPE=HOME:+420 2 " + n + "\r\nTEL;TYPE=CELL;TYPE=pref:+420 7 " + n + "\r\n";
    text += "ADR;TYPE=HOME:;;Náměstí Míru " + n + ";Nové Město nad Metují;;549 01;Česká republ\r\n ika\r\n";
    text += "EMAIL:anezka" + n + "@example.org\r\nEND:VCARD\r\n";
  }
  return text;
}

void ReadThreeHundredCards(benchmark::State& state) {
  const std::string text = ThreeHundredCards();
  for (auto _ : state) {
    ReadResult read = ReadVcards(text);
    benchmark::DoNotOptimize(read.people.data());
  }
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(ReadThreeHundredCards)->Unit(benchmark::kMillisecond);

void ImportThreeHundredCardsIntoTheTable(benchmark::State& state) {
  const std::string text = ThreeHundredCards();
  for (auto _ : state) {
    Count = 0;
    const ImportReport report = ImportPeople({{"cards.vcf", ReadVcards(text).people}});
    benchmark::DoNotOptimize(report.added);
  }
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(ImportThreeHundredCardsIntoTheTable)->Unit(benchmark::kMillisecond);

// What `peoplex-convert import --into FILE cards.vcf` does after reading its input.
void ImportThreeHundredCardsIntoADataFile(benchmark::State& state) {
  const std::string text = ThreeHundredCards();
  char folder[] = "/tmp/peoplex-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string path = std::string(folder) + "/peoplex.dat";
  for (auto _ : state) {
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
    LockedDataFile file;
    std::string error;
    if (OpenLockedDataFile(path, file, error) != LockedOpen::Opened) {
      state.SkipWithError(error.c_str());
      break;
    }
    const ImportReport report = ImportPeople({{"cards.vcf", ReadVcards(text).people}});
    if (report.added != kCards || !SaveAndClose(file, error)) {
      state.SkipWithError("import failed");
      break;
    }
  }
  unlink(path.c_str());
  rmdir(folder);
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(ImportThreeHundredCardsIntoADataFile)->Unit(benchmark::kMillisecond);

}  // namespace
