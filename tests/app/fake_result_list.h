// Records made in memory, as a volume's index holds them, and a result list of rows pointing
// at them, standing in for the main window's list box.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_actions.h"
#include "engine/file_info.h"
#include "engine/text.h"

namespace vt::app::testing {

class Records {
 public:
  // A file `name` in the folder `folder` (Path is the folder with its trailing delimiter).
  const engine::TFileInfo* File(const std::string& folder, const std::string& name) {
    return Make(folder + "/", name, false);
  }
  // The folder at `path` (Path is its own full path).
  const engine::TFileInfo* Folder(const std::string& path) {
    return Make(path, path.substr(path.rfind('/') + 1), true);
  }

 private:
  const engine::TFileInfo* Make(const std::string& path, const std::string& name, bool folder) {
    engine::TFileInfo* r = pool_.New();
    r->Path = texts_.Make(base::FromUtf8(path));
    r->Name = texts_.Make(base::FromUtf8(name));
    r->Directory = folder;
    return r;
  }
  engine::RecordPool pool_;
  engine::TextPool texts_;
};

class FakeResultList : public IResultList {
 public:
  struct Row {
    const engine::TFileInfo* record;
    bool selected;
  };
  FakeResultList() = default;
  explicit FakeResultList(std::vector<Row> rows) : rows(std::move(rows)) {}

  int Count() const override { return static_cast<int>(rows.size()); }
  int SelectedCount() const override {
    int n = 0;
    for (const Row& r : rows) n += r.selected;
    return n;
  }
  bool Selected(int row) const override { return rows.at(row).selected; }
  void SetSelected(int row, bool selected) override {
    EXPECT_GT(updating, 0) << "selection changed outside an update";
    rows.at(row).selected = selected;
  }
  const engine::TFileInfo* Record(int row) const override { return rows.at(row).record; }
  void BeginUpdate() override { ++updating, ++updates; }
  void EndUpdate() override { --updating; }
  void DeleteSelected() override {
    std::erase_if(rows, [](const Row& r) { return r.selected; });
  }

  // The selection flags in row order, as "1" and "0".
  std::string Selection() const {
    std::string s;
    for (const Row& r : rows) s += r.selected ? '1' : '0';
    return s;
  }

  std::vector<Row> rows;
  int updating = 0;
  int updates = 0;
};

}  // namespace vt::app::testing
