// A form resource holding a menu dressed in the program's own menu skin (resources/skins/menu/,
// drawn by tools/skins/make_skins.py, whose header gives these settings), with real fonts.
#pragma once

namespace vt::skin::test {

inline constexpr char kMenuSkinForm[] = R"(object FrmMenu: TForm
  object pmMenu: TVellPopupMenu
    Alpha = 250
    AlphaWidth = 8
    ItemHeight = 24
    ItemStateCount = 3
    SubArrowStateCount = 3
    MinWidth = 160
    FontNormal.Name = 'DejaVu Sans'
    FontNormal.Size = 9
    FontNormal.Color = $0028231F
    FontOver.Name = 'DejaVu Sans'
    FontOver.Size = 9
    FontOver.Color = $00A83F0B
    FontDown.Name = 'DejaVu Sans'
    FontDown.Size = 9
    FontDown.Color = $0028231F
    FontDisable.Name = 'DejaVu Sans'
    FontDisable.Size = 9
    FontDisable.Color = $0099908A
    FontSelect.Name = 'DejaVu Sans'
    FontSelect.Size = 9
    FontSelect.Color = $00A83F0B
    ImgBack = 'menu/back.png'
    ImgSplit.Left = 16
    ImgSplit.Top = 16
    ImgSplit.Right = 24
    ImgSplit.Bottom = 24
    ImgItem = 'menu/item.png'
    ItemSplit.Left = 6
    ItemSplit.Right = 14
    ImgLine = 'menu/line.png'
    ImgSubArrow = 'menu/sub_arrow.png'
    ImgCheck = 'menu/check.png'
    ImgRadio = 'menu/radio.png'
    ImgBtnUpDown = 'menu/up_down.png'
    ImgBar = 'menu/bar.png'
    OnMenuClose = MenuClose
  end
end
)";

}  // namespace vt::skin::test
