// A form resource with a direct form dressed in the program's own skin (resources/skins/form/,
// drawn by tools/skins/make_skins.py, whose header gives these settings), with a real font.
#pragma once

namespace vt::direct::test {

inline constexpr char kDirectSkinForm[] = R"(object FrmDirect: TForm
  BorderStyle = bsNone
  object VellDirectForm1: TVellDirectForm
    Align = alClient
    AlphaWidth = 8
    Caption = 'Vell Tarvik'
    CaptionFont.Name = 'DejaVu Sans'
    CaptionFont.Size = 9
    CaptionFont.Color = $0028231F
    FormSplit.Left = 20
    FormSplit.Top = 40
    FormSplit.Right = 28
    FormSplit.Bottom = 48
    ImgForm = 'form/frame.png'
    ImgBtnClose = 'form/btn_close.png'
    ImgBtnSingleClose = 'form/btn_close.png'
    ImgBtnMax = 'form/btn_max.png'
    ImgBtnRestore = 'form/btn_restore.png'
    ImgBtnMin = 'form/btn_min.png'
    ImgBtnSingleMin = 'form/btn_min.png'
    ImgBtnMenu = 'form/btn_menu.png'
    ImgLogo = 'form/logo.png'
    BtnTopFix = 3
    BtnRightFix = 4
    BtnCloseHint = 'Close'
    BtnMaxHint = 'Maximise'
    BtnRestoreHint = 'Restore'
    BtnMinHint = 'Minimise'
    BtnMenuHint = 'Menu'
    FormBtns = [VbiMenu, VbiMinimize, VbiMaximize]
    SupportResize = True
  end
end
)";

}  // namespace vt::direct::test
