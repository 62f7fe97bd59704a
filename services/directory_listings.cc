/*
 * Answers lookups from a map of kept listings, failed ones included.
 */
#include "services/directory_listings.h"

#include <cerrno>

namespace quiv {

const std::optional<std::vector<std::string>>& DirectoryListings::Of(const std::string& directory) {
  // The root keeps its one slash: "//" becomes "/", not the current directory.
  std::size_t end = directory.size();
  while (end > 1 && directory[end - 1] == '/') --end;
  const std::string key = end == 0 ? std::string(".") : directory.substr(0, end);
  auto found = listings_.find(key);
  if (found == listings_.end()) {
    Listing listing;
    listing.names = file_system_.ListDirectory(key);
    listing.error = listing.names ? 0 : errno;
    // Map nodes stay put, so references handed out earlier remain valid.
    found = listings_.emplace(key, std::move(listing)).first;
  }
  if (!found->second.names) errno = found->second.error;
  return found->second.names;
}

}  // namespace quiv
