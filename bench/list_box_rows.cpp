// The list box's rows at the size of a search for "*" on a large disk: 1,000,000 rows shaped
// like search results (a 20-character name, a 60-character path, size, date and type texts).
// Adding them in one update, the memory a row costs beyond the characters of its texts,
// sorting them by name and deleting them all as one selection.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <string>

#include "ui/direct/list_box_model.h"

namespace {

using namespace vt;
using direct::ListBoxModel;
using direct::TVellLboxItem;

constexpr int kRows = 1'000'000;

// Texts made by writing digits into fixed templates, so that making them costs next to nothing
// beside the list's own work.
struct RowTexts {
  base::String name = u"file_00000000xxx.txt";
  base::String path = u"/home/user/projects/archive/2024/reports/quarterly/folder000";
  base::String size = u"12,345 KB";
  base::String date = u"2024-03-15 14:22";
  base::String type = u"Text Document";
  size_t Chars() const {
    return name.size() + path.size() + size.size() + date.size() + type.size();
  }
};

void WriteDigits(base::String& text, size_t end, uint32_t value, int digits) {
  for (int d = 0; d < digits; ++d, value /= 10) text[end - 1 - d] = u'0' + value % 10;
}

// Names in random order so that sorting has work to do.
void NextTexts(RowTexts& t, int i, std::mt19937& random) {
  WriteDigits(t.name, 13, random() % 100'000'000, 8);
  WriteDigits(t.path, t.path.size(), i % 1000, 3);
}

size_t AddRows(ListBoxModel& model) {
  std::mt19937 random(7);
  size_t chars = 0;
  RowTexts t;
  model.BeginUpdate();
  for (int i = 0; i < kRows; ++i) {
    NextTexts(t, i, random);
    chars += t.Chars();
    TVellLboxItem* item = model.AddItem();
    item->SetCaption(t.name);
    item->SetImageIndex(0);
    item->AddSubItem()->SetText(t.path);
    item->AddSubItem()->SetText(t.size);
    item->AddSubItem()->SetText(t.date);
    item->AddSubItem()->SetText(t.type);
  }
  model.EndUpdate();
  return chars;
}

size_t HeapInUse() {
  return mallinfo2().uordblks + mallinfo2().hblkhd;
}

void BM_AddMillionRows(benchmark::State& state) {
  for (auto _ : state) {
    ListBoxModel model;
    size_t before = HeapInUse();
    size_t chars = AddRows(model);
    state.PauseTiming();
    size_t bytes = HeapInUse() - before;
    state.counters["bytes_per_row_beyond_chars"] = static_cast<double>(bytes - 2 * chars) / kRows;
    model.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortMillionRowsByName(benchmark::State& state) {
  ListBoxModel model;
  AddRows(model);
  bool ascending = true;
  for (auto _ : state) {
    model.SortItems([ascending](TVellLboxItem* a, TVellLboxItem* b) {
      int order = a->Caption().compare(b->Caption());
      return ascending ? order : -order;
    });
    ascending = !ascending;  // each run starts from the other order
  }
}
BENCHMARK(BM_SortMillionRowsByName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteMillionSelectedRows(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ListBoxModel model;
    AddRows(model);
    for (int i = 0; i < model.GetCount(); ++i) model.GetItem(i)->Selected = true;
    state.ResumeTiming();
    model.DeleteSelected();
  }
}
BENCHMARK(BM_DeleteMillionSelectedRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
