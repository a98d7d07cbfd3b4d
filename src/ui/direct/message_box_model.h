// The layered message box's geometry and its button states, apart from its window: the box
// size from the message text and the skin, the close and button rectangles, and what the
// pointer and the keys do to the hot, pressed and focused looks and to the result.
#pragma once

#include <array>

#include "classlib/types.h"
#include "platform/gdi/geometry.h"
#include "ui/skin/msg_box.h"

namespace vt::direct {

using skin::TMessageButton;
using skin::TMessageButtons;

struct TMessageBoxSkin {
  int alpha_width = 8;
  int caption_height = 30;
  int btn_close_left = 4;
  int msg_row_count = 3;
  gdi::Size form{};       // ImgForm
  gdi::Size msg_strip{};  // the whole icon strip
  gdi::Size close_frame{};
  gdi::Size btn_frame{};
};

struct TMessageBoxLayout {
  int width = 0;
  int height = 0;
  bool widened = false;  // wider than the skin image
  // Lines reserved for the message: three in a widened box, the skin's count otherwise.
  int rows = 0;
  gdi::Rect close{-1, -1, -1, -1};
  // The first button is Ok or No, the second Yes.
  gdi::Rect first{-1, -1, -1, -1};
  gdi::Rect second{-1, -1, -1, -1};
};

bool IsYesNo(TMessageButtons buttons);

// `text` is the measured message (one line). `limit` is the work area's size: a box that
// would be wider keeps to its width and wraps the message onto as many more rows as it needs,
// growing no taller than the work area either (an empty limit is none).
TMessageBoxLayout LayoutMessageBox(const TMessageBoxSkin& skin, gdi::Size text,
                                   TMessageButtons buttons, gdi::Size limit = {});

// What one of the three parts looks like.
struct TPartState {
  bool hot = false;
  bool down = false;
  bool focused = false;
};

class TMessageBoxState {
 public:
  enum Part { kClose, kFirst, kSecond };
  enum class Outcome { kNone, kRedraw, kDrag, kClose };

  // A new Execute: the result starts as a close by the system would leave it (1 for an Ok box,
  // 7 for a Yes/No box), whatever the last box answered.
  void Start(const TMessageBoxLayout& layout, TMessageButtons buttons);
  // `left_held`: the left button is down (a press on the body then drags the box).
  Outcome Move(gdi::Point p, bool left_held);
  Outcome Press();
  Outcome Release();
  Outcome Key(unsigned vk);

  int Result() const { return result_; }
  const TPartState& State(Part part) const { return parts_[part]; }

 private:
  bool HasButton(Part part) const;
  const gdi::Rect& RectOf(Part part) const;
  Outcome CloseWith(int result);
  void Focus(Part part);

  TMessageBoxLayout layout_;
  TMessageButtons buttons_;
  std::array<TPartState, 3> parts_{};
  int result_ = classlib::mrOk;
};

}  // namespace vt::direct
