#include "platform/store/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "base/file_io.h"
#include "base/ini_document.h"
#include "base/ini_file.h"
#include "base/safe_folder.h"
#include "platform/store/error.h"
#include "platform/store/store_text.h"

namespace vt::store {

namespace {

// Guards the root and serialises writes, each a read-modify-replace of a whole file.
std::mutex store_m;
base::String store_root;

std::string HomeOf(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  return found && found->pw_dir && found->pw_dir[0] == '/' ? found->pw_dir : std::string();
}

// Root's store lies in root's own home, whatever the environment says: a root process started
// by a user may still carry that user's variables. Another user's store follows the XDG rules.
// Without a home there is no store (never a shared folder such as /tmp).
base::String DefaultRoot() {
  std::string folder;
  if (::geteuid() == 0) {
    std::string home = HomeOf(0);
    if (!home.empty()) folder = home + "/.config";
  } else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    std::string dir = home && home[0] == '/' ? std::string(home) : HomeOf(::geteuid());
    if (!dir.empty()) folder = dir + "/.config";
  }
  return folder.empty() ? base::String() : base::FromUtf8(folder + "/velltarvik/registry");
}

base::StringView FileNameOf(RootKey root) {
  switch (root) {
    case RootKey::ClassesRoot:
      return u"HKEY_CLASSES_ROOT.ini";
    case RootKey::CurrentUser:
      return u"HKEY_CURRENT_USER.ini";
    case RootKey::LocalMachine:
      return u"HKEY_LOCAL_MACHINE.ini";
    case RootKey::Users:
      return u"HKEY_USERS.ini";
  }
  return u"HKEY_OTHER.ini";
}

base::String RootLocked() {
  if (store_root.empty()) store_root = DefaultRoot();
  return store_root;
}

// The file of `root`, with its folder made when `make_folder` is set. Called with store_m held.
// Throws Error when there is no folder for the store.
base::String FileOf(RootKey root, bool make_folder) {
  base::String folder = RootLocked();
  if (folder.empty()) throw Error(std::string("No folder for the registry: the user has no home"));
  if (make_folder) {
    try {
      base::OpenFolderSafely(base::ToUtf8(folder), true);
    } catch (const base::Error&) {
      // the write that follows reports it
    }
  }
  return folder + u"/" + base::String(FileNameOf(root));
}

// An unreadable file reads as an empty store.
base::IniDocument LoadForRead(RootKey root) {
  base::String file;
  try {
    {
      std::lock_guard g(store_m);
      file = FileOf(root, false);
    }
    return base::IniDocument::FromBytes(base::ReadFileIfExists(file));
  } catch (const std::runtime_error&) {
    return base::IniDocument::FromBytes(std::nullopt);
  }
}

// The key exists when it has a section, or a key below it does.
bool KeyExists(const base::IniDocument& doc, base::StringView section) {
  if (section == kRootSection) return true;
  base::String below = base::String(section) + u"\\";
  for (const base::IniLine& line : doc.parsed) {
    if (line.kind != base::IniLine::Kind::Section) continue;
    if (base::SameText(line.name, section)) return true;
    if (line.name.size() > below.size() &&
        base::SameText(base::StringView(line.name).substr(0, below.size()), below))
      return true;
  }
  return false;
}

void CreateKey(RootKey root, base::StringView section) {
  std::lock_guard g(store_m);
  base::String file = FileOf(root, true);
  try {
    base::IniDocument doc = base::IniDocument::FromBytes(base::ReadFileIfExists(file));
    if (KeyExists(doc, section)) return;
    if (!doc.lines.empty() && doc.parsed.back().kind != base::IniLine::Kind::Blank)
      doc.Insert(doc.lines.size(), base::String());
    doc.Insert(doc.lines.size(), u"[" + base::String(section) + u"]");
    base::ReplaceFileAtomically(file, doc.ToBytes());
  } catch (const base::Error& e) {
    throw Error(e.what());
  }
}

}  // namespace

void SetRoot(const base::String& folder) {
  std::lock_guard g(store_m);
  store_root = folder;
}

base::String Root() {
  std::lock_guard g(store_m);
  return RootLocked();
}

std::optional<Key> Key::Open(RootKey root, base::StringView path, uint32_t access, bool create) {
  base::String section = SectionOfPath(path);
  if (!KeyExists(LoadForRead(root), section)) {
    if (!create) return std::nullopt;
    CreateKey(root, section);
  }
  return Key(root, std::move(section), access);
}

std::optional<Value> Key::Read(base::StringView name) const {
  base::IniDocument doc = LoadForRead(root_);
  auto line = doc.FindKey(section_, EntryOfName(name));
  if (!line) return std::nullopt;
  return DecodeValue(doc.parsed[*line].value);
}

void Key::Write(base::StringView name, const Value& value) const {
  if (!(access_ & KEY_SET_VALUE)) throw Error(std::string("Access is denied"));
  std::lock_guard g(store_m);
  try {
    base::IniFile(FileOf(root_, true)).WriteString(section_, EntryOfName(name), EncodeValue(value));
  } catch (const base::Error& e) {
    throw Error(e.what());
  }
}

}  // namespace vt::store
