// The behaviour of two of the assistant forms. The contact form remembers the user's name and
// address between crashes, checks the address as it is typed and makes the user the sender of
// the report mail; the screenshot form shows the screenshot, opens it in the desktop user's
// image editor on a click and takes the saved picture back.
#pragma once

#include <optional>
#include <string>

#include "crash/ui/assistant.h"
#include "platform/shell/desktop_user.h"

namespace vt::crash {

// Where the contact form remembers (the current user's registry).
inline constexpr char16_t kContactFormKey[] = u"Software\\Korvel\\ContactForm";

void HandleContactForm(TNVForm& form, int action, TNVItem* item, AssistantException* e);
void HandleScreenshotForm(TNVForm& form, int action, TNVItem* item, AssistantException* e);

// Binds "qelExcept.HandleContactForm" and "qelExcept.HandleScreenshotForm" to the two.
void RegisterBuiltinAssistantHandlers();

// The sender made of a name and an address: "name <address>", the address alone without a
// name, none without an address. Line breaks are taken out of both, since the result becomes a
// mail header.
std::optional<std::u16string> ContactSender(std::u16string_view name, std::u16string_view address);

// The file the screenshot is edited in: "screenShot.bmp" in a folder of the desktop user (their
// runtime folder, else their home's ".cache"); none without a desktop user.
std::optional<std::string> ScreenshotEditPath();
// Tests put a user of their own in place; none goes back to the real desktop user.
void SetScreenshotEditUser(std::optional<shell::DesktopUser> user);

}  // namespace vt::crash
