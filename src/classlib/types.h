// The class library's small value types: sets over enumerations, shift states, mouse buttons,
// alignment, colours, cursors, modal results and the event signatures that components fire.
#pragma once

#include <cstdint>
#include <functional>

#include "base/text.h"
#include "platform/gdi/geometry.h"
#include "platform/win/win_types.h"

namespace vt::classlib {

// A declaration is enough here, because the event signatures below pass this type by pointer only.
class TPersistent;
using TObject = TPersistent;
using TPoint = gdi::Point;
using TRect = gdi::Rect;

// A Pascal set over an enumeration whose values are below 64.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  // Takes the bits as they are, bit n standing for the enumerator with value n. Nothing checks
  // that each bit has an enumerator.
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  // The enumerator's value is the shift count, so it must lie between 0 and 63; beyond that the
  // shift is undefined.
  constexpr bool Contains(E e) const { return (bits_ >> static_cast<int>(e)) & 1; }
  constexpr void Include(E e) { bits_ |= uint64_t{1} << static_cast<int>(e); }
  constexpr void Exclude(E e) { bits_ &= ~(uint64_t{1} << static_cast<int>(e)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr uint64_t Bits() const { return bits_; }
  constexpr TSet operator|(TSet o) const { return FromBits(bits_ | o.bits_); }
  // Set difference: 0b011 minus 0b110 leaves 0b001, and members found only in the right-hand set
  // have no effect.
  constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  uint64_t bits_ = 0;
};

// The order fixes each bit in TShiftState: ssShift is 1, ssAlt 2, ssCtrl 4, up to ssDouble at
// 0x40. Inserting an item shifts the bits of those after it.
enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// AlignControls lays out in an order of its own, not by these values. It has no step for alCustom,
// and AnchorChildren skips anything but alNone, so neither of them places an alCustom control.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
// Name lists given to the property setters must follow this order, because a name's index becomes
// its bit.
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

// Colours are COLORREF values (0x00BBGGRR); system colours carry 0xFF in the high byte.
using TColor = uint32_t;
// Lies outside the 24-bit colour range, so no plain RGB colour equals it. The WM_ERASEBKGND
// handling of TWinControl compares against it to leave the background unpainted.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
// Red sits in the lowest byte, the reverse of the usual RRGGBB notation: 0x000080 is a dark red
// and 0x800000 a dark blue.
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
// The low byte is the Win32 system colour index, here 15 for COLOR_BTNFACE. The value has to be
// resolved to a real colour before its bytes mean red, green and blue.
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clInfoBk = 0xFF000018;
inline constexpr TColor clInfoText = 0xFF000017;

// Cursors, with the class library's numbers; crDefault takes the parent's.
using TCursor = int;
// Zero marks "not set": SetControlCursor climbs through the parents while it finds this value.
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
// The numbers have gaps, with no -5 or -10 for instance, so they cannot index an array; lookups go
// through name and value pairs or a switch.
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
// The values 1 to 7 equal the Win32 button identifiers IDOK to IDNO. From mrAll on they part ways:
// IDCLOSE is 8, but mrClose is 11.
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// Events: an unassigned one is empty and skipped.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMessageEvent = std::function<void(win::MSG& Msg, bool& Handled)>;

// The shift state that mouse messages carry in wParam, plus the Alt key.
TShiftState MouseShiftState(win::WPARAM key_state);
// The shift state of the keyboard now.
TShiftState KeyboardShiftState();

}  // namespace vt::classlib
