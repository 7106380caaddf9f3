// Identifying and creating a drive's medium, as both front ends do.
#include "host/common/drive_opener.h"

#include <cerrno>

#include "host/common/paths.h"

namespace host {

// Settles whether a path can serve as a drive's medium, and creates the image of a new one. For a
// path that exists, IdentifyExisting has the last word; a missing one goes through the rule's
// refusals and then gets a canonical name, so it has an identity before CreateMedium makes the
// file.
std::string IdentifyMedium(const std::string &path, bool readOnly,
                           uint64_t newBytes, const NewMediumRule &rule,
                           MediumIdentity &id) {
  const std::string held = CheckNotInHeldFolder(path, path);
  if (!held.empty()) return held;
  bool missing = false;
  const std::string error = IdentifyExisting(path, id, missing);
  if (!missing) return error;
  const std::string suffix = RejectedSuffix(path, rule.isSuffix);
  if (!suffix.empty()) return rule.unknownSuffix(path, suffix);
  if (readOnly) return rule.readOnlyMissing(path);
  if (newBytes == 0) return rule.needsSize(path);
  id.canonical = NewFileName(path);
  if (id.canonical.empty()) return message::CannotOpen(path, ErrorOf(errno));
  return {};
}

std::string CreateMedium(const std::string &path, uint64_t bytes,
                         store::OpenedStore &opened) {
  opened = store::OpenImage(path, false, bytes);
  if (opened.store) return {};
  // Looked at only after a failure, to give a dangling link its own message.
  if (IsLink(path)) return message::LinkToNothing(path);
  return OpenFailure(path, opened);
}

}  // namespace host
