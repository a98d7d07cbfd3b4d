/*
 * Checks the containers and helpers around the bitmaps: the pointer map, rectangle list, property
 * copy, class list, integer map, determinants, mask runs and theme loading. The map tests choose
 * keys by their bits to steer them into known buckets, and so can check growth and visiting order
 * exactly. The property tests describe a small class by a table of getters and setters, which
 * CopyProperties walks. The theme tests swap in a fake library through a process-wide loader,
 * which has to be put back at the end.
 */
#include "raster/containers.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "raster/error.h"
#include "raster/filters.h"
#include "raster/integer_map.h"
#include "raster/theme.h"
#include "raster/transforms.h"

namespace vt::raster {
namespace {

// Makes a pointer out of a plain number; the tests compare such pointers but do not read through
// them.
void* Key(uintptr_t v) {
  return reinterpret_cast<void*>(v);
}

TEST(PointerMap, KeysSharingABucketAreToldApart) {
  TPointerMap map;
  // The two keys differ only above bit 15, which does not affect the bucket, so only a comparison
  // of the full key can separate them.
  ASSERT_EQ(TPointerMap::BucketOf(Key(0x10005)), TPointerMap::BucketOf(Key(0x20005)));
  EXPECT_TRUE(map.AddItem(Key(0x10005), Key(1)).second);
  EXPECT_TRUE(map.AddItem(Key(0x20005), Key(2)).second);
  // Adding a key that is present keeps the old data: the slot still holds 1, and the 9 is dropped.
  auto [slot, is_new] = map.AddItem(Key(0x10005), Key(9));
  EXPECT_FALSE(is_new);
  EXPECT_EQ(*slot, Key(1));
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.DataOf(Key(0x20005)), Key(2));
  EXPECT_EQ(map.RemoveItem(Key(0x10005)), Key(1));
  // Removing an absent key returns null, whereas DataOf raises an error for one.
  EXPECT_EQ(map.RemoveItem(Key(0x10005)), nullptr);
  EXPECT_EQ(map.Count(), 1);
  EXPECT_FALSE(map.Contains(Key(0x10005)));
}

TEST(PointerMap, DataOfAnAbsentKeyRaises) {
  TPointerMap map;
  try {
    map.DataOf(Key(0x1234AB));
    FAIL();
  } catch (const Error& e) {
    // The key is printed in hexadecimal, padded with zeros to seven digits.
    EXPECT_STREQ(e.what(), "Item not found ($01234AB)");
  }
}

// The keys all land in bucket 3. Its size goes up by 4 to 12, by 16 to 76 and then by a quarter,
// rounded down: 76 + 19 = 95 and 95 + 23 = 118.
TEST(PointerMap, BucketsGrowByFourThenSixteenThenAQuarter) {
  TPointerMap map;
  std::vector<int> capacities;
  for (uintptr_t i = 0; i < 100; ++i) {
    map.AddItem(Key(0x300 + (i << 16)));
    // The vector's size is the bucket's capacity, spare slots included, not its number of entries.
    const int c = static_cast<int>(map.Bucket(3).items.size());
    if (capacities.empty() || capacities.back() != c) capacities.push_back(c);
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

// Bits 8 to 15 pick the bucket, so 0x0000 comes first and the keys ending in FF00 last. Within a
// bucket the later addition comes first, as 0x10100 before 0x0100. A null key is an ordinary key.
TEST(PointerMap, IteratorVisitsBucketsInOrderAndEachFromItsLastEntry) {
  TPointerMap map;
  const uintptr_t keys[] = {0xFF00, 0x0100, 0x10100, 0x0000, 0x1FF00};
  for (uintptr_t k : keys) map.AddItem(Key(k), Key(k + 1));
  TPointerMapIterator it(map);
  std::vector<uintptr_t> seen;
  while (it.Advance()) {
    seen.push_back(reinterpret_cast<uintptr_t>(it.CurrentItem()));
    EXPECT_EQ(it.CurrentData(), Key(seen.back() + 1));
  }
  EXPECT_EQ(seen, (std::vector<uintptr_t>{0x0000, 0x10100, 0x0100, 0x1FF00, 0xFF00}));
  EXPECT_FALSE(it.Advance());
}

class OwningMap : public TPointerMap {
 public:
  // The call has to be made here: once the base destructor runs, a virtual call no longer reaches
  // this class's DeleteAt.
  ~OwningMap() override { RemoveAll(); }
  std::vector<void*> freed;

 protected:
  // The base removes the entry and returns its data, which is recorded afterwards. An owning map
  // would free the data at this point.
  void* DeleteAt(int bucket, int index) override {
    void* data = TPointerMap::DeleteAt(bucket, index);
    freed.push_back(data);
    return data;
  }
};

TEST(PointerMap, RemoveAllHandsEveryEntryToDeleteAt) {
  OwningMap map;
  map.AddItem(Key(0x100), Key(1));
  map.AddItem(Key(0x200), Key(2));
  map.AddItem(Key(0x10100), Key(3));
  map.RemoveAll();
  EXPECT_EQ(map.Count(), 0);
  // Sets are compared because the order of removal is not part of the rule.
  EXPECT_EQ(std::set<void*>(map.freed.begin(), map.freed.end()),
            (std::set<void*>{Key(1), Key(2), Key(3)}));
  EXPECT_TRUE(map.Bucket(1).items.empty());
}

TEST(RectangleList, GrowsAndAnswersOnlyInsideItsCount) {
  RectangleList list;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(list.AddRect({i, 0, i + 1, 1}), i);
  EXPECT_EQ(list.Count(), 40);
  EXPECT_GE(list.Capacity(), 40);
  EXPECT_EQ(list.RectAt(39)->left, 39);
  // An index outside 0 to Count() - 1 gives null, even where the capacity is larger.
  EXPECT_EQ(list.RectAt(-1), nullptr);
  EXPECT_EQ(list.RectAt(40), nullptr);
}

// A small class with one property of each kind, for the class list and the property copy.
struct Sample : TPersistent {
  int64_t count = 0;
  double scale = 0;
  std::string label;
  Sample* inner = nullptr;
  static const TClass kClass;
  const TClass& ClassType() const override { return kClass; }
  // CopyProperties calls this for an object property, which is how a copy reaches the inner
  // object's own values.
  void Assign(const TPersistent* source) override {
    CopyProperties(*source, *this, kAllButMethods);
  }
};

// Each entry has a name, a kind, a getter and a setter, and the casts rely on the table being used
// with Sample objects only. The setter of Inner does nothing, because an object property is
// assigned into the target's existing object and its pointer stays.
const PropInfo kSampleProps[] = {
    {"Count", PropKind::kInteger,
     [](const TPersistent& o) -> PropValue { return static_cast<const Sample&>(o).count; },
     [](TPersistent& o, const PropValue& v) { static_cast<Sample&>(o).count = AsInteger(v); }},
    {"Scale", PropKind::kFloat,
     [](const TPersistent& o) -> PropValue { return static_cast<const Sample&>(o).scale; },
     [](TPersistent& o, const PropValue& v) { static_cast<Sample&>(o).scale = AsFloat(v); }},
    {"Label", PropKind::kString,
     [](const TPersistent& o) -> PropValue { return static_cast<const Sample&>(o).label; },
     [](TPersistent& o, const PropValue& v) {
       // std::get throws if the value holds another type, so the getter must supply a string.
       static_cast<Sample&>(o).label = std::get<std::string>(v);
     }},
    {"Inner", PropKind::kObject,
     [](const TPersistent& o) -> PropValue {
       return static_cast<TPersistent*>(static_cast<const Sample&>(o).inner);
     },
     [](TPersistent&, const PropValue&) {}},
};
const TClass Sample::kClass{"TSample", nullptr, kSampleProps,
                            []() -> TPersistent* { return new Sample; }};

TEST(CopyProperties, CopiesValuesOfTheGivenKindsAndAssignsObjects) {
  Sample a_inner, b_inner, a, b;
  a_inner.count = 5;
  a = {};
  a.count = 3, a.scale = 1.5, a.label = "x", a.inner = &a_inner;
  b.inner = &b_inner;
  // Scale and Inner are outside this mask, so b.scale and b_inner keep their zeros until the
  // second copy.
  CopyProperties(a, b, KindBit(PropKind::kInteger) | KindBit(PropKind::kString));
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(b.scale, 0);
  EXPECT_EQ(b.label, "x");
  EXPECT_EQ(b_inner.count, 0);
  CopyProperties(a, b, kAllButMethods);
  EXPECT_EQ(b.scale, 1.5);
  EXPECT_EQ(b_inner.count, 5);
  EXPECT_EQ(b.inner, &b_inner);
}

// The comparison is case-sensitive, and an unknown name gives null instead of an error.
TEST(ClassList, FindsByExactName) {
  TClassList list;
  list.AddClass(Sample::kClass);
  EXPECT_EQ(list.FindClassByName("TSample"), &Sample::kClass);
  EXPECT_EQ(list.FindClassByName("tsample"), nullptr);
  EXPECT_EQ(list.FindClassByName("TNothing"), nullptr);
}

// SetSize reports whether the size changed, so repeating 3 by 2 returns false. Value takes the
// column first: (2, 1) is the last cell, element 2 of row 1.
TEST(IntegerMap, ResizesToWidthTimesHeight) {
  TIntegerMap map;
  EXPECT_TRUE(map.Empty());
  EXPECT_TRUE(map.SetSize(3, 2));
  EXPECT_FALSE(map.Empty());
  map.Value(2, 1) = 7;
  EXPECT_EQ(map.Row(1)[2], 7);
  EXPECT_FALSE(map.SetSize(3, 2));
  map.Delete();
  EXPECT_TRUE(map.Empty());
}

TEST(Transforms, TheExtendedDeterminantIsBound) {
  // 4097 squared is odd and above 2^24, so a float cannot hold it and would show a result rounded
  // to single precision.
  EXPECT_EQ(Determinant2x2Single(4097, 0, 0, 4097), 16785409.0L);  // not a float
  EXPECT_EQ(Determinant2x2Double(134217729, 1, 1, 134217729), 18014398777917440.0L);
  // The determinant is first times fourth minus second times third: 15 - 8 = 7.
  EXPECT_EQ(Determinant2x2Single(3, 2, 4, 5), 7);
}

// The in-place forms take the mask before the count, the copying forms the count before the mask.
// Element 20 shows that a run of 20 stops in time, and a count of 0 changes nothing.
TEST(Filters, MaskRuns) {
  std::vector<TColor32> v(37, 0xF0F0F0F0), d(37, 1);
  MaskAnd(v.data(), 0xFF00FF00, 37);
  EXPECT_EQ(v[36], 0xF000F000u);
  MaskOr(v.data(), 0x0000000F, 20);
  EXPECT_EQ(v[19], 0xF000F00Fu);
  EXPECT_EQ(v[20], 0xF000F000u);
  MaskXor(v.data(), 0xFFFFFFFF, 0);
  EXPECT_EQ(v[0], 0xF000F00Fu);
  CopyMaskXor(v.data(), d.data(), 37, 0x0000FFFF);
  EXPECT_EQ(d[0], 0xF0000FF0u);
  CopyMaskAnd(v.data(), d.data(), 1, 0);
  EXPECT_EQ(d[0], 0u);
  // The mask bit is already set in the source, so the result is the plain source value, replacing
  // what the earlier copy left in d[1].
  CopyMaskOr(v.data(), d.data(), 2, 1);
  EXPECT_EQ(d[1], 0xF000F00Fu);
}

// A fake theme library with the entry points named in `names`.
class FakeThemes : public ThemeLibrary {
 public:
  explicit FakeThemes(std::set<std::string> names) : names_(std::move(names)) {}
  void* Resolve(const std::string& name) override {
    // A name left out of the set resolves to null, which is how a test makes the library
    // incomplete.
    if (!names_.count(name)) return nullptr;
    if (name == "OpenThemeData")
      return reinterpret_cast<void*>(+[](void*, const char16_t* c) {
        return static_cast<ThemeHandle>(const_cast<char16_t*>(c));
      });
    if (name == "CloseThemeData") return reinterpret_cast<void*>(+[](ThemeHandle) { return 0; });
    // The remaining entries share one stub, whose 1 makes questions such as IsThemeActive answer
    // yes.
    return reinterpret_cast<void*>(+[] { return 1; });
  }

 private:
  std::set<std::string> names_;
};

const std::set<std::string> kAllThemeEntries = {
    "OpenThemeData", "CloseThemeData", "DrawThemeBackground", "DrawThemeEdge",
    "GetThemeColor", "GetThemeMetric", "GetThemeMargins",     "SetWindowTheme",
    "IsThemeActive", "IsAppThemed",    "EnableTheming"};

// This relies on the default loader finding nothing; the nexus object exists all the same.
TEST(ThemeNexus, OnThisSystemThereIsNoThemeLibrary) {
  ASSERT_NE(ThemeNexus(), nullptr);
  EXPECT_FALSE(ThemeNexus()->UsesThemes());
  EXPECT_FALSE(LoadThemeLibrary());
}

TEST(ThemeNexus, OpensTheTwoThemesOnlyWithACompleteLibrary) {
  // The loader must be set before a nexus is built, and the inner scope destroys that nexus before
  // the loader changes again.
  SetThemeLibraryLoader([] { return std::make_unique<FakeThemes>(kAllThemeEntries); });
  {
    TThemeNexus nexus;
    EXPECT_TRUE(nexus.UsesThemes());
    EXPECT_NE(nexus.ScrollbarTheme(), nullptr);
    nexus.WindowProc(WM_THEMECHANGED);
    EXPECT_TRUE(nexus.UsesThemes());
  }
  auto without = kAllThemeEntries;
  // One missing entry is enough to turn themes off.
  without.erase("IsAppThemed");
  SetThemeLibraryLoader([without] { return std::make_unique<FakeThemes>(without); });
  {
    TThemeNexus nexus;
    EXPECT_FALSE(nexus.UsesThemes());
    EXPECT_EQ(ThemeEntries().OpenThemeData, nullptr);  // unloaded again
  }
  // The loader outlives the test, so the fake must not stay behind for later ones.
  SetThemeLibraryLoader(nullptr);
}

}  // namespace
}  // namespace vt::raster
