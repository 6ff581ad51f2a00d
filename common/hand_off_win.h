#pragma once
// Both ends of the link hand-off's carrier: the profile entry, or the
// per-user registry value when the profile cannot be written or read.
#include <string>

// Stores url for the receiver: in the profile, or, when that cannot be
// written, in the registry value. False when neither could be written.
bool storeHandOffUrl(const std::string& url);

// Takes the stored link (at most kHandOffBufferSize - 1 characters) and
// empties whichever entry held it, so that it is used once. A link whose
// entry cannot be emptied is not returned: it would be opened again with
// every later message. Empty when nothing is stored.
std::string takeHandOffUrl();
