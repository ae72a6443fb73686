// The Shift-JIS codec on a report-like document of mixed Japanese and ASCII
// lines, beside a plain memcpy of the same Shift-JIS bytes. Bytes processed
// count the Shift-JIS bytes in every case, so the rates compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "text/sjis.h"

namespace {

// Built once, on first use, and shared by all the benchmarks, so they work on the same bytes.
const std::string& Document() {
  static const std::string document = [] {
    const char* const kLines[] = {
        "TP 7.2 g/dl, ALB 4.5 g/dl, A/G 1.67, T-Bil 0.8 mg/dl,",
        "総蛋白 6.4 g/dl ↓, アルブミン 3.9 g/dl, ＡＳＴ 25 IU/l, ＡＬＴ 41 IU/l ↑,",
        "GLUはデータベースにありません。",
        "ｸﾚｱﾁﾆﾝ 0.92 mg/dl, 尿素窒素 14 mg/dl, 尿酸 7.9 mg/dl ↑,",
        "WBC 5600 /μl, RBC 452 万/μl, Hb 13.8 g/dl, Ht 41.2 %, PLT 23.1 万/μl,",
        "",
        "2024/06/11 検査結果 (外来) 患者番号 0012345 № 7",
    };
    std::string utf8;
    // The size is checked only after a whole set of lines, so the text ends with a complete line,
    // a little over 2 MiB of UTF-8. The Shift-JIS result is smaller, as kana and kanji take two
    // bytes there instead of three.
    while (utf8.size() < (2u << 20)) {
      for (const char* line : kLines) {
        utf8 += line;
        utf8 += "\r\n";
      }
    }
    return qv::Utf8ToSjis(utf8);
  }();
  return document;
}

// The target is allocated before the loop, so only the copy is timed; the codec benchmarks also
// pay for a new string in each iteration. ClobberMemory makes the compiler treat the copied bytes
// as used.
void BM_Memcpy(benchmark::State& state) {
  const std::string& bytes = Document();
  std::string copy(bytes.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Memcpy);

void BM_DecodeToUtf16(benchmark::State& state) {
  const std::string& bytes = Document();
  for (auto _ : state) {
    std::u16string text = qv::DecodeSjisToUtf16(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeToUtf16);

// The input is decoded from the document before timing starts, so only the encoding is measured.
void BM_EncodeFromUtf16(benchmark::State& state) {
  const std::string& bytes = Document();
  const std::u16string text = qv::DecodeSjisToUtf16(bytes);
  for (auto _ : state) {
    std::string encoded = qv::EncodeSjisFromUtf16(text);
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_EncodeFromUtf16);

void BM_DecodeToUtf8(benchmark::State& state) {
  const std::string& bytes = Document();
  for (auto _ : state) {
    std::string text = qv::SjisToUtf8(bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeToUtf8);

// The UTF-8 input is longer than the document, but the rate still counts the document's Shift-JIS
// bytes.
void BM_EncodeFromUtf8(benchmark::State& state) {
  const std::string& bytes = Document();
  const std::string text = qv::SjisToUtf8(bytes);
  for (auto _ : state) {
    std::string encoded = qv::Utf8ToSjis(text);
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_EncodeFromUtf8);

}  // namespace
