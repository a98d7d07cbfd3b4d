// Chinese and Japanese names in results and language files need an installed face that
// covers them (the setup script installs one); without it they show as boxes.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <vector>

namespace vt::gdi {
namespace {

// Whether fontconfig's best sans face for these characters has every one of them.
bool Covered(const std::vector<FcChar32>& chars) {
  FcCharSet* want = FcCharSetCreate();
  for (FcChar32 c : chars) FcCharSetAddChar(want, c);
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddCharSet(pattern, FC_CHARSET, want);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool covered = false;
  FcCharSet* has = nullptr;
  if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch) {
    covered = true;
    for (FcChar32 c : chars) covered = covered && FcCharSetHasChar(has, c);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(want);
  return covered;
}

TEST(CjkFont, ChineseAndJapaneseNamesHaveAFace) {
  const std::vector<FcChar32> chinese{0x4E2D, 0x6587, 0x6587, 0x4EF6};  // 中文文件
  const std::vector<FcChar32> japanese{0x65E5, 0x672C, 0x306E, 0x30D5, 0x30A1, 0x30A4, 0x30EB};
  EXPECT_TRUE(Covered(chinese));
  EXPECT_TRUE(Covered(japanese));  // 日本のファイル
}

}  // namespace
}  // namespace vt::gdi
