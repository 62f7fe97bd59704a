#include "services/host_path.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "services/code_page.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

// The links followed one after another before a path counts as a loop, as
// the host itself counts them.
constexpr int kMostLinksFollowed = 40;

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The name under which `component` is found in directory `directory` ("" is
// the current directory, otherwise it ends in "/"); `found` tells whether
// such an entry exists. Causes call the file `given`.
std::string ResolveComponent(FileSystem& file_system, DirectoryListings* listings,
                             const std::string& given, const std::string& directory,
                             const std::string& component, bool& found) {
  found = true;
  if (component.empty()) return component;
  struct stat info;
  if (file_system.Lstat(directory + component, &info) == 0) return component;
  if (errno != ENOENT) {
    FailWithErrno(given, "cannot look up " + directory + component);
  }
  std::optional<std::vector<std::string>> own;
  if (listings == nullptr) own = file_system.ListDirectory(directory);
  const std::optional<std::vector<std::string>>& entries =
      listings != nullptr ? listings->Of(directory) : own;
  if (!entries) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) {
      found = false;
      return component;
    }
    FailWithErrno(
        given, "cannot list the directory " + (directory.empty() ? std::string(".") : directory));
  }
  const std::string* match = nullptr;
  for (const std::string& entry : *entries) {
    if (!EqualIgnoringAsciiCase(entry, component)) continue;
    if (match != nullptr) {
      Fail(given, "the name is ambiguous: " + directory + *match + " and " + directory + entry +
                      " both match it ignoring case");
    }
    match = &entry;
  }
  if (match == nullptr) {
    found = false;
    return component;
  }
  return *match;
}

// Raises a RunTimeError when `name` can never name a file: it is empty,
// holds a wildcard ("*" or "?"), or holds a 00h byte. Touches no file.
void CheckFileName(const Text& name) {
  if (name.empty()) Fail("an empty name names no file");
  if (name.find_first_of("*?") != Text::npos) {
    Fail(NameToUtf8(name), "a name holding * or ? names no file");
  }
  if (name.find('\0') != Text::npos)
    Fail(NameToUtf8(name), "a name holding a 00h byte names no file");
}

}  // namespace

std::string ResolveHostPath(FileSystem& file_system, const Text& name,
                            DirectoryListings* listings) {
  CheckFileName(name);
  const std::string path = NameToUtf8(name);

  std::vector<std::string> components;
  std::string result;
  std::size_t start = 0;
  if (path[0] == '/') {
    result.push_back('/');
    start = 1;
  }
  for (;;) {
    std::size_t slash = path.find('/', start);
    components.push_back(
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }

  // Once a directory is missing nothing below it can exist: the rest of the
  // path goes as given, and opening it reports the missing directory.
  bool found = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (found) {
      result += ResolveComponent(file_system, listings, path, result, components[i], found);
    } else {
      result += components[i];
    }
    if (i + 1 < components.size()) result += '/';
  }
  return result;
}

bool HostFileExists(FileSystem& file_system, const std::string& path, const std::string& given) {
  struct stat info;
  if (file_system.Stat(path, &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  FailWithErrno(given, "cannot look it up");
}

std::string FollowLinks(FileSystem& file_system, std::string path) {
  for (int hops = 0; hops < kMostLinksFollowed; ++hops) {
    struct stat info;
    if (file_system.Lstat(path, &info) != 0) {
      if (errno == ENOENT) return path;
      FailWithErrno(path, "cannot examine it");
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::optional<std::string> link = file_system.ReadLink(path);
    if (!link) FailWithErrno(path, "cannot read the symbolic link");
    if (!link->empty() && (*link)[0] == '/') {
      path = *link;
    } else {
      path = DirectoryOf(path) + "/" + *link;
    }
  }
  Fail(path, "too many symbolic links lead on from it");
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace quiv
