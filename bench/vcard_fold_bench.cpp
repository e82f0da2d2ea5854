// The vCard reader on one logical line made of very many folded physical lines: the time per
// continuation line must stay the same as their number grows (Google Benchmark fits the growth:
// "BigO" near 1 N). Three shapes: a line with no colon whose every piece ends in "=", so that each
// continuation asks again whether it is a quoted-printable soft break (the reader refuses the line
// at its end), a folded value after a colon, and a quoted-printable value continued by soft line
// breaks.
#include <benchmark/benchmark.h>

#include <string>

#include "convert/vcard/vcard_reader.h"

namespace {

enum class Shape { NoColon, FoldedValue, SoftBreaks };

std::string Card(Shape shape, long continuations) {
  std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  if (shape == Shape::NoColon) text += "NOTE";
  if (shape == Shape::FoldedValue) text += "NOTE:";
  if (shape == Shape::SoftBreaks) text += "NOTE;ENCODING=QUOTED-PRINTABLE:";
  for (long i = 0; i < continuations; ++i) {
    if (shape == Shape::NoColon) text += "\r\n abcdefg=";
    if (shape == Shape::FoldedValue) text += "\r\n abcdefgh";
    if (shape == Shape::SoftBreaks) text += "abcdefgh=\r\n";
  }
  text += "\r\nEND:VCARD\r\n";
  return text;
}

void ReadFoldedLine(benchmark::State& state, Shape shape) {
  const std::string text = Card(shape, state.range(0));
  for (auto _ : state) {
    ReadResult read = ReadVcards(text);
    benchmark::DoNotOptimize(read.people.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void NoColon(benchmark::State& state) { ReadFoldedLine(state, Shape::NoColon); }
void FoldedValue(benchmark::State& state) { ReadFoldedLine(state, Shape::FoldedValue); }
void SoftBreaks(benchmark::State& state) { ReadFoldedLine(state, Shape::SoftBreaks); }

BENCHMARK(NoColon)->RangeMultiplier(8)->Range(1 << 11, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(FoldedValue)
    ->RangeMultiplier(8)
    ->Range(1 << 11, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(SoftBreaks)
    ->RangeMultiplier(8)
    ->Range(1 << 11, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
