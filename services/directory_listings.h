// The entries of directories, each listed once: steps that look up several
// names in one directory (a name matched ignoring case, the leftovers of
// killed runs) see one state of it, and the directory is listed once for
// all of them, not once for each.
#ifndef QUIVSORT_SERVICES_DIRECTORY_LISTINGS_H_
#define QUIVSORT_SERVICES_DIRECTORY_LISTINGS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/file_system.h"

namespace quiv {

class DirectoryListings {
 public:
  // `file_system` must outlive this object.
  explicit DirectoryListings(FileSystem& file_system) : file_system_(file_system) {}

  // The names in `directory` ("" and "." are the current directory; a
  // trailing "/" is ignored), listed at the first call for it. Nothing when
  // it could not be listed, with errno set as that listing left it, at
  // every call.
  const std::optional<std::vector<std::string>>& Of(const std::string& directory);

 private:
  struct Listing {
    std::optional<std::vector<std::string>> names;
    int error = 0;
  };
  FileSystem& file_system_;
  std::map<std::string, Listing> listings_;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_DIRECTORY_LISTINGS_H_
