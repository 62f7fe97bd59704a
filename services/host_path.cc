#include "services/host_path.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "services/code_page.h"
#include "services/path_separators.h"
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

// What looking a component up in its directory found.
struct Lookup {
  enum Kind {
    kFound,      // `name` is the entry's name
    kMissing,    // no entry matches; `name` is the component as given
    kAmbiguous,  // `name` and `other` both match ignoring case
    kFailed,     // the look-up failed; `error` tells why, `what` what failed
  } kind = kFound;
  int error = 0;
  std::string name;
  std::string other;
  std::string what;
};

// The entry of directory `directory` ("" is the current directory,
// otherwise it ends in a separator or is a root) that `component` names:
// the exact name, else the one that matches it ignoring case. Raises
// nothing.
Lookup LookUpComponent(FileSystem& file_system, DirectoryListings* listings,
                       const std::string& directory, const std::string& component) {
  Lookup lookup;
  lookup.name = component;
  if (component.empty()) return lookup;
  FileInfo info;
  if (file_system.ExamineEntry(directory + component, &info) == 0) return lookup;
  // A file where a directory should be: nothing can lie below it.
  if (errno == ENOTDIR) {
    lookup.kind = Lookup::kMissing;
    return lookup;
  }
  if (errno != ENOENT) {
    lookup.kind = Lookup::kFailed;
    lookup.error = errno;
    lookup.what = "cannot look up " + directory + component;
    return lookup;
  }
  std::optional<std::vector<std::string>> own;
  if (listings == nullptr) own = file_system.ListDirectory(directory);
  const std::optional<std::vector<std::string>>& entries =
      listings != nullptr ? listings->Of(directory) : own;
  if (!entries) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) {
      lookup.kind = Lookup::kMissing;
    } else {
      lookup.kind = Lookup::kFailed;
      lookup.error = errno;
      lookup.what =
          "cannot list the directory " + (directory.empty() ? std::string(".") : directory);
    }
    return lookup;
  }
  const std::string* match = nullptr;
  for (const std::string& entry : *entries) {
    if (!EqualIgnoringAsciiCase(entry, component)) continue;
    if (match != nullptr) {
      lookup.kind = Lookup::kAmbiguous;
      lookup.name = directory + *match;
      lookup.other = directory + entry;
      return lookup;
    }
    match = &entry;
  }
  if (match == nullptr) {
    lookup.kind = Lookup::kMissing;
  } else {
    lookup.name = *match;
  }
  return lookup;
}

// The path that `path` resolves to, component by component; `missing` is
// set when a component names no entry. Stops at the first look-up that is
// ambiguous or fails and returns that one in `trouble` (kind kFound when
// there was none). Raises nothing.
std::string ResolveComponents(FileSystem& file_system, DirectoryListings* listings,
                              const std::string& path, bool& missing, Lookup& trouble) {
  // The components, and the separator after each but the last, as typed.
  std::vector<std::string> components;
  std::string separators;
  std::size_t start = PathRootLength(path);
  std::string result = path.substr(0, start);
  for (;;) {
    const std::size_t separator = path.find_first_of(PathSeparators(), start);
    components.push_back(
        path.substr(start, separator == std::string::npos ? std::string::npos : separator - start));
    if (separator == std::string::npos) break;
    separators.push_back(path[separator]);
    start = separator + 1;
  }

  // Once a directory is missing nothing below it can exist: the rest of the
  // path goes as given, and opening it reports the missing directory.
  missing = false;
  trouble = Lookup();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (!missing) {
      Lookup lookup = LookUpComponent(file_system, listings, result, components[i]);
      if (lookup.kind == Lookup::kAmbiguous || lookup.kind == Lookup::kFailed) {
        trouble = std::move(lookup);
        return result;
      }
      missing = lookup.kind == Lookup::kMissing;
      result += lookup.name;
    } else {
      result += components[i];
    }
    if (i + 1 < components.size()) result += separators[i];
  }
  return result;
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
  return ResolveTypedPath(file_system, NameToUtf8(name), listings);
}

std::string ResolveTypedPath(FileSystem& file_system, const std::string& typed,
                             DirectoryListings* listings) {
  if (typed.empty()) Fail("an empty name names no file");
  if (typed.find('\0') != std::string::npos) Fail(typed, "a name holding a 00h byte names no file");
  bool missing = false;
  Lookup trouble;
  std::string resolved = ResolveComponents(file_system, listings, typed, missing, trouble);
  if (trouble.kind == Lookup::kAmbiguous) {
    Fail(typed, "the name is ambiguous: " + trouble.name + " and " + trouble.other +
                    " both match it ignoring case");
  }
  if (trouble.kind == Lookup::kFailed) {
    errno = trouble.error;
    FailWithErrno(typed, trouble.what);
  }
  return resolved;
}

bool TypedNameMayNameAFile(FileSystem& file_system, const std::string& typed) {
  if (typed.empty() || typed.find('\0') != std::string::npos) return false;
  bool missing = false;
  Lookup trouble;
  const std::string resolved = ResolveComponents(file_system, nullptr, typed, missing, trouble);
  // A file where a directory should be: nothing can lie below it.
  if (trouble.kind == Lookup::kFailed && trouble.error == ENOTDIR) return false;
  if (trouble.kind != Lookup::kFound) return true;
  if (missing) return false;
  FileInfo info;
  return file_system.ExaminePath(resolved, &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool HostFileExists(FileSystem& file_system, const std::string& path, const std::string& given) {
  FileInfo info;
  if (file_system.ExaminePath(path, &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  FailWithErrno(given, "cannot look it up");
}

std::string FollowLinks(FileSystem& file_system, std::string path) {
  for (int hops = 0; hops < kMostLinksFollowed; ++hops) {
    FileInfo info;
    if (file_system.ExamineEntry(path, &info) != 0) {
      if (errno == ENOENT) return path;
      FailWithErrno(path, "cannot examine it");
    }
    if (info.kind != FileKind::kLink) return path;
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
  const std::size_t root = PathRootLength(path);
  const std::size_t separator = path.find_last_of(PathSeparators());
  return path.substr(separator == std::string::npos || separator < root ? root : separator + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t root = PathRootLength(path);
  const std::size_t separator = path.find_last_of(PathSeparators());
  if (separator != std::string::npos && separator >= root) return path.substr(0, separator);
  if (root == 0) return ".";
  // A drive's current directory ("C:") is named "C:.", so that a name
  // joined to it with a separator stays in that directory.
  const std::string root_part = path.substr(0, root);
  return IsPathSeparator(root_part.back()) ? root_part : root_part + ".";
}

}  // namespace quiv
