/*
 * Fills two assistant forms from the crash data and carries what the user enters back into it.
 * Both handlers are driven by the form's events: created fills the items, item events check or
 * refresh them, close takes the results over. The contact form keeps name and address in the
 * registry between runs. The screenshot form writes the picture to a file on the first click and
 * has the desktop open it. It then compares the file's change stamp on later events; the record of
 * that file lives in the form's data until close.
 */
#include "crash/ui/assistant_handlers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "base/text.h"
#include "crash/delivery/mail_address.h"
#include "platform/shell/open.h"
#include "platform/store/registry.h"

namespace vt::crash {
namespace {

constexpr char16_t kRememberName[] = u"RememberName";
constexpr char16_t kRememberEmail[] = u"RememberEmail";

// A missing key, a missing value and a failing store all read as empty, so the form just comes up
// unfilled.
std::u16string ReadRemembered(const char16_t* name) {
  try {
    auto key = store::Key::Open(store::RootKey::CurrentUser, kContactFormKey, store::KEY_READ);
    if (!key) return {};
    auto value = key->Read(name);
    return value ? value->text : std::u16string();
  } catch (const std::exception&) {
    return {};
  }
}

// The store keeps no value without text: an emptied value reads as none.
void Remember(std::u16string_view name, std::u16string_view email) {
  try {
    auto key = store::Key::Open(store::RootKey::CurrentUser, kContactFormKey, store::KEY_ALL_ACCESS, true);
    if (!key) return;
    key->Write(kRememberName, store::Value::OfString(name));
    key->Write(kRememberEmail, store::Value::OfString(email));
  } catch (const std::exception&) {
    // Failures to remember are ignored: the report goes out all the same.
  }
}

// Breaks are dropped and not replaced by a space: "a", CR, LF, "b" becomes "ab".
std::u16string WithoutLineBreaks(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') out.push_back(c);
  return out;
}

// ---- The screenshot's edit file

struct EditRecord {
  // Kept in the form's data from the first successful click until close; its presence means that
  // the file has been written.
  std::string path;
  struct timespec mtime {};
  off_t size = 0;
  // False when the file could not be stamped right after writing; the next poll that can stamp it
  // then treats it as changed.
  bool have_stamp = false;
};

struct EditUser {
  std::mutex lock;
  std::optional<shell::DesktopUser> user;
  // Tells a user put in place from none, in which case the real desktop user is looked up.
  bool set = false;
};
EditUser& TheEditUser() {
  static EditUser u;
  return u;
}

std::optional<shell::DesktopUser> CurrentEditUser() {
  {
    std::lock_guard guard(TheEditUser().lock);
    if (TheEditUser().set) return TheEditUser().user;
  }
  return shell::FindDesktopUser();
}

bool IsOwnedFolder(const std::string& dir, uid_t uid) {
  struct stat st {};
  // lstat does not follow links, so a link to a folder is refused, as is a folder of another user.
  return !dir.empty() && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// The file's change stamp, read without following a link; false when it is not the user's
// regular file.
bool Stamp(const std::string& path, uid_t uid, struct timespec& mtime, off_t& size) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != uid) return false;
  mtime = st.st_mtim;
  size = st.st_size;
  return true;
}

// Writes a new file the user owns; a file or link already there is replaced, never followed.
bool WriteUserFile(const std::string& path, const std::string& bytes, const shell::DesktopUser& user) {
  ::unlink(path.c_str());
  // O_EXCL makes the open fail if something appears under the name after the unlink. Mode 0600
  // leaves the screenshot readable by its owner only.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Ownership is handed over only when running as root; otherwise the file stays with the user of
  // the process.
  bool ok = ::geteuid() != 0 || ::fchown(fd, user.uid, user.gid) == 0;
  // write may take fewer bytes than offered, so the loop goes on from where it stopped. An error
  // or zero bytes gives up, and the partial file is removed below.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// Reads the file back only when it is still the user's regular file.
INVBitmap ReadUserBitmap(const std::string& path, uid_t uid) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  std::string bytes;
  // Kind, owner and size are taken from the open descriptor, so they describe the very file that
  // is read. The limit is 512 MiB.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == uid && st.st_size < (512 << 20)) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Trims the buffer when the file became shorter while it was read.
    bytes.resize(done);
  }
  ::close(fd);
  return bytes.empty() ? nullptr : BitmapFromBmpImage(bytes);
}

void ClickImage(TNVForm& form, TNVImage& image, AssistantException& e) {
  const std::optional<shell::DesktopUser> user = CurrentEditUser();
  const std::optional<std::string> path = ScreenshotEditPath();
  if (!user || !path || !image.Bitmap()) return;
  auto record = std::static_pointer_cast<EditRecord>(form.data);
  // Only the first click writes the file. Later clicks open it as it stands, so the user's edits
  // are not overwritten with the original.
  if (!record) {
    if (!e.screenshot || !WriteUserFile(*path, e.screenshot->BmpFileImage(), *user)) return;
    record = std::make_shared<EditRecord>();
    record->path = *path;
    // The stamp of our own writing is the baseline: until the file changes, polls read nothing.
    record->have_stamp = Stamp(*path, user->uid, record->mtime, record->size);
    form.data = record;
  }
  // The editor runs on its own; each click asks the desktop to show the file again.
  shell::CurrentLauncher().Launch(shell::OpenCommand(*user, record->path));
}

// Runs on the form's timer ticks and on events of items other than the image.
void PollEditedFile(TNVForm& form, AssistantException& e) {
  auto record = std::static_pointer_cast<EditRecord>(form.data);
  const std::optional<shell::DesktopUser> user = CurrentEditUser();
  if (!record || !user) return;
  struct timespec mtime {};
  off_t size = 0;
  // A file that is gone for the moment, or no longer the user's, leaves the shown picture alone.
  if (!Stamp(record->path, user->uid, mtime, size)) return;
  // The size is compared as well, which catches a save that falls on the same time stamp.
  if (record->have_stamp && mtime.tv_sec == record->mtime.tv_sec && mtime.tv_nsec == record->mtime.tv_nsec &&
      size == record->size)
    return;
  INVBitmap edited = ReadUserBitmap(record->path, user->uid);
  if (!edited) return;  // half written, or not a picture: the previous one stays
  // Recorded only after the picture was decoded, so a half-written file is tried again at the next
  // poll. The stamp was taken before reading, so a write during the reading shows up as a new
  // change.
  record->mtime = mtime;
  record->size = size;
  record->have_stamp = true;
  e.screenshot = edited;
  e.screenshot_changed = true;
  if (TNVImage* image = form.FindImage(u"ScrShotImg")) image->SetBitmap(e.screenshot);
}

}  // namespace

std::optional<std::u16string> ContactSender(std::u16string_view name, std::u16string_view address) {
  const std::u16string n = WithoutLineBreaks(name), a = WithoutLineBreaks(address);
  if (a.empty()) return std::nullopt;
  if (n.empty()) return a;
  return n + u" <" + a + u">";
}

// Items are looked up by name on each event, and every one may be missing from the form.
void HandleContactForm(TNVForm& form, int action, TNVItem* item, AssistantException* e) {
  TNVEdit* name = form.FindEdit(u"NameEdit");
  TNVEdit* email = form.FindEdit(u"EmailEdit");
  TNVCheckBox* remember = form.FindCheckBox(u"MemCheck");
  if (action == kActionCreated) {
    const std::u16string n = ReadRemembered(kRememberName), a = ReadRemembered(kRememberEmail);
    if (n.empty() && a.empty()) return;
    // SetText fires kActionItem, which comes back into this handler and checks the remembered
    // address before the state of Next is asked below.
    if (name) name->SetText(n);
    if (email) email->SetText(a);
    if (remember) remember->SetChecked(true);
    form.CheckContinue();
    // When the remembered details are enough, the focus starts on Next and Enter is all it takes.
    if (form.ContinueButton().WindowEnabled()) form.SetFocusControlName(u"ContinueBtn");
    return;
  }
  if (action == kActionItem && item && item == email) {
    email->SetValid(IsValidMailAddress(email->Text()));
    return;
  }
  // Skip and Cancel neither remember anything nor set the sender.
  if (action != kActionClose || form.ModalResult() != kResultContinue) return;
  const std::u16string n = name ? name->Text() : u"", a = email ? email->Text() : u"";
  if (remember) {
    if (remember->Checked())
      Remember(n, a);
    else if (!ReadRemembered(kRememberName).empty() || !ReadRemembered(kRememberEmail).empty())
      Remember(u"", u"");
  }
  if (e)
    if (auto sender = ContactSender(n, a)) e->mail_from = *sender;
}

void HandleScreenshotForm(TNVForm& form, int action, TNVItem* item, AssistantException* e) {
  if (!e) return;
  TNVImage* image = form.FindImage(u"ScrShotImg");
  TNVCheckBox* attach = form.FindCheckBox(u"AttachCheck");
  switch (action) {
    case kActionCreated:
      if (image) image->SetBitmap(e->screenshot);
      if (attach) attach->SetChecked(e->append_screenshot);
      return;
    case kActionItem:
      if (item && item == image)
        ClickImage(form, *image, *e);
      else
        PollEditedFile(form, *e);
      return;
    case kActionClose:
      // The file is deleted on each way of closing; pictures already taken over stay in the
      // exception data.
      if (auto record = std::static_pointer_cast<EditRecord>(form.data)) {
        form.data.reset();
        ::unlink(record->path.c_str());
      }
      if (attach) e->append_screenshot = attach->Checked();
      return;
    default:
      return;
  }
}

void RegisterBuiltinAssistantHandlers() {
  // These names are what a form's OnAction property refers to, so registration has to come before
  // the forms are loaded.
  RegisterAssistantHandler(u"qelExcept.HandleContactForm", HandleContactForm);
  RegisterAssistantHandler(u"qelExcept.HandleScreenshotForm", HandleScreenshotForm);
}

std::optional<std::string> ScreenshotEditPath() {
  const std::optional<shell::DesktopUser> user = CurrentEditUser();
  if (!user) return std::nullopt;
  std::string dir = user->runtime_dir;
  // The fallback has to pass the same ownership test. An empty home leaves an empty path, which
  // fails it.
  if (!IsOwnedFolder(dir, user->uid)) dir = user->home.empty() ? std::string() : user->home + "/.cache";
  if (!IsOwnedFolder(dir, user->uid)) return std::nullopt;
  return dir + "/screenShot.bmp";
}

void SetScreenshotEditUser(std::optional<shell::DesktopUser> user) {
  std::lock_guard guard(TheEditUser().lock);
  TheEditUser().user = std::move(user);
  // Putting none in place clears the flag as well, which brings the real desktop user back.
  TheEditUser().set = TheEditUser().user.has_value();
}

}  // namespace vt::crash
