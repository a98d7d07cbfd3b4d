// How a backend reports what happened on its native windows. Coordinates are screen
// coordinates; `native` is the window the backend saw the event in, or null to let the layer
// find the window under the point. All calls on the main thread.
#pragma once

#include "base/text.h"
#include "platform/win/win_types.h"

namespace vt::win::input {

void MouseMove(HWND native, POINT screen);
// button: 0 left, 1 right, 2 middle.
void MouseButton(HWND native, POINT screen, int button, bool down);
void MouseWheel(HWND native, POINT screen, int delta);
// The buttons held (bit 0 left, 1 right, 2 middle), as the backend last saw them: a window
// manager's drag keeps the release that ends it, so the state is brought back in line here.
void SyncButtons(int mask);
// The pointer left the native window without entering another one of ours.
void PointerLeft(HWND native);
// A key went down or up. Returns true when the pre-dispatch hook took it, so that the key's
// text must not be typed.
bool Key(UINT vk, bool down);
// Text the keyboard or the input method produced, delivered as WM_CHAR code units.
void Text(base::StringView text);
// The application gained (the window that got the focus) or lost the activation.
void AppActivation(bool active, HWND window);
// The window manager moved or resized, minimised or restored a window, or asked to close it.
void NativeBounds(HWND hwnd, const RECT& bounds);
void NativeMinimized(HWND hwnd, bool minimized);
void NativeCloseRequest(HWND hwnd);
void CompositionStarted();
void CompositionEnded();

}  // namespace vt::win::input
