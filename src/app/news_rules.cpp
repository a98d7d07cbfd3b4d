/*
 * Decides whether a news page is shown and computes the window's starting rectangle from plain
 * numbers, without touching a window.
 */
#include "app/news_rules.h"

#include "app/language.h"
#include "services/server_addresses.h"

namespace vt::app {

namespace {

// The border around the page and the caption above it.
constexpr int kPageFrameWidth = 2;
constexpr int kPageFrameHeight = 26;

}  // namespace

bool NewsWanted(const TNewsOffer& news, int shown_msg_id) {
  if (news.MsgID == shown_msg_id || news.MsgID <= 0) return false;
  if (!news.LangCode.empty() && !IsLangCodeSupported(news.LangCode)) return false;
  return services::IsWebAddress(news.Url);
}

TNewsPlacement PlaceNewsWindow(const win::RECT& work_area, int width, int height, int page_width,
                               int page_height) {
  TNewsPlacement p;
  p.Width = width;
  p.Height = height;
  // With a 300 by 200 page and a work area ending at 1920, 1040, the window is 302 by 226 at left
  // 1608, top 1266. If either page size is 0, both are ignored.
  if (page_width != 0 && page_height != 0) {
    p.Width = page_width + kPageFrameWidth;
    p.Height = page_height + kPageFrameHeight;
  }
  p.PageWidth = p.Width - kPageFrameWidth;
  p.PageHeight = p.Height - kPageFrameHeight;
  p.Left = work_area.right - p.Width - 10;
  p.Top = work_area.bottom + p.Height;
  return p;
}

}  // namespace vt::app
