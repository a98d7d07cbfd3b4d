// Parts of a path, with the host's "/" as the delimiter. Written once over the character type.
#pragma once

#include "crash/core/qel_strings.h"

namespace vt::crash {

// The part after the last "/" (the whole text when there is none).
template <class C>
Str<C> FileNameOfPath(StrView<C> path) {
  const size_t at = path.rfind(C('/'));
  return Str<C>(at == StrView<C>::npos ? path : path.substr(at + 1));
}

// The part up to and including the last "/"; empty when there is none.
template <class C>
Str<C> PathOfFileName(StrView<C> path) {
  const size_t at = path.rfind(C('/'));
  return at == StrView<C>::npos ? Str<C>() : Str<C>(path.substr(0, at + 1));
}

// The extension of the last path part, from its last "." on; empty when it has none. A dot in
// a folder name is not an extension of the file.
template <class C>
Str<C> ExtOfFileName(StrView<C> path) {
  const Str<C> name = FileNameOfPath(path);
  const size_t at = name.rfind(C('.'));
  return at == Str<C>::npos ? Str<C>() : name.substr(at);
}

namespace detail {
// The length of a share root "//server/share/" (the whole text when there is no "/" behind the
// share), of a drive root "x:/" (3), or 0 for any other path.
template <class C>
size_t RootLength(StrView<C> path) {
  if (path.size() >= 2 && path[0] == C('/') && path[1] == C('/')) {
    const size_t server_end = path.find(C('/'), 2);
    if (server_end == StrView<C>::npos) return path.size();
    const size_t share_end = path.find(C('/'), server_end + 1);
    return share_end == StrView<C>::npos ? path.size() : share_end + 1;
  }
  if (path.size() >= 2 && path[1] == C(':')) return std::min<size_t>(3, path.size());
  return 0;
}
}  // namespace detail

// The root of a share or drive path ("//srv/share/dir/f" gives "//srv/share/", "c:/x" gives
// "c:/"); any other text is returned unchanged.
template <class C>
Str<C> DriveOfPath(StrView<C> path) {
  const size_t n = detail::RootLength(path);
  if (n == 0) return Str<C>(path);
  Str<C> root(path.substr(0, n));
  if (root.back() != C('/')) root.push_back(C('/'));
  return root;
}
inline std::u16string DriveOfPathW(std::u16string_view p) { return DriveOfPath<char16_t>(p); }

// As DriveOfPath, but a text that is neither a share nor a drive path gives "", and a share
// without a "/" behind it gives the whole text.
inline std::string DriveOfPathA(std::string_view path) {
  return std::string(path.substr(0, detail::RootLength<char>(path)));
}

}  // namespace vt::crash
