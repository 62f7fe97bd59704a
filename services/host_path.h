// Host paths for the program's file names. A name is a code page 437 text;
// the host file system speaks UTF-8 and is case-sensitive, while names typed
// by a DOS user (and the upper-cased command tail) are not. Each directory of
// a path and its final name are resolved as such a user expects: the exact
// name when it exists, otherwise the one entry of its directory that matches
// ignoring the case of a-z, otherwise the name as given (under which a new
// file can be created). The base name and the directory of a host path are
// taken apart here too.
#ifndef QUIVSORT_SERVICES_HOST_PATH_H_
#define QUIVSORT_SERVICES_HOST_PATH_H_

#include <string>

#include "services/directory_listings.h"
#include "services/file_system.h"
#include "services/text.h"

namespace quiv {

// The host path for `name`, resolved component by component through
// `file_system` (the host's separators part components, each kept as
// typed, and a root begins an absolute path: see path_separators.h). A directory whose entries must
// be matched ignoring case is listed through `listings` when given, so that later steps can use the
// same listing. Raises a RunTimeError for a name that can never name a file
// (empty, holding a wildcard "*" or "?", or a 00h byte; before any file
// system call), when two or more entries of a directory match a
// component ignoring case (an ambiguous name), and when looking a name up
// fails for any reason other than its absence.
std::string ResolveHostPath(FileSystem& file_system, const Text& name,
                            DirectoryListings* listings = nullptr);

// The same for a name given as host bytes, exactly as typed on the host's
// command line: every byte but 00h is an ordinary character of it ("*" and
// "?" included), and causes call the file `typed`. Raises for an empty name
// or one holding a 00h byte, an ambiguous name, and a look-up that fails.
std::string ResolveTypedPath(FileSystem& file_system, const std::string& typed,
                             DirectoryListings* listings = nullptr);

// Whether the host name `typed` may name an existing file once resolved as
// ResolveTypedPath does: false when it (or a directory on its way, or the
// target of a link at it) certainly does not exist, true when it exists
// and also when that cannot be told (an ambiguous name, a failed look-up),
// so that opening it reports why. Raises nothing.
bool TypedNameMayNameAFile(FileSystem& file_system, const std::string& typed);

// Whether the host path `path` (of the file called `given` in causes) leads
// to a file: false when it, a directory on it or the target of a symbolic
// link at it does not exist. Raises when that cannot be told (a directory
// that may not be searched, for one).
bool HostFileExists(FileSystem& file_system, const std::string& path, const std::string& given);

// `path` with its symbolic links followed to the file they lead to (a
// relative link read from the link's directory); a path at which nothing
// stands is returned as it is. Raises a RunTimeError about the path when a
// link cannot be examined or read, or when too many lead on.
std::string FollowLinks(FileSystem& file_system, std::string path);

// The last component of `path`: what follows its last separator, else what
// follows its root (see path_separators.h), all of it when it has neither.
std::string BaseNameOf(const std::string& path);

// The directory part of `path`: what precedes its last separator; else its
// root ("/", on Windows "C:\" or, for a drive's current directory, "C:.");
// "." when it has neither.
std::string DirectoryOf(const std::string& path);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_HOST_PATH_H_
