// Per-thread hidden message windows with registered message handlers: the reporter's way to
// hear broadcast system messages and to give itself private message numbers. The window
// layer serves the main thread only, so only the main thread can have such a window.
#pragma once

#include <cstdint>

#include "platform/win/window.h"

namespace vt::crash {

// A handler: called with its data word, the window, the message and its parameters, and the
// answer so far (the default window procedure's), which it may change.
using MsgHandlerProc = void (*)(void* data, win::HWND, win::UINT, win::WPARAM, win::LPARAM,
                                win::LRESULT& answer);

// The hidden window of a thread (0 = the calling one). It is created when the thread asks for
// its own window; another thread asking gets nullptr, as does a thread without a message
// queue of the window layer.
win::HWND GetThreadMsgWindow(uint32_t thread_id = 0);

// Registers a handler on the thread's window and returns its message number: with message 0,
// the first number from WM_USER (1,024) up that the window does not use yet. 0 when the
// thread has no window or the same handler is registered for the message already.
win::UINT AddThreadMsgHandler(MsgHandlerProc proc, win::UINT message, uint32_t thread_id = 0,
                              void* data = nullptr);

// Removes the thread's entries of this handler and data (for every message when `message` is
// 0). A window left without handlers is destroyed: at once on its own thread, else by posting
// it WM_CLOSE.
void DelThreadMsgHandler(MsgHandlerProc proc, win::UINT message, uint32_t thread_id = 0,
                         void* data = nullptr);

// Lets a message through the system's filter of messages between privilege levels; there is
// no such filter here, so every message already passes.
inline bool PermitWindowMessage(win::HWND, win::UINT) { return true; }

}  // namespace vt::crash
