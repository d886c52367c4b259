#include "persist/PersistLinks.h"

#include "game/ClsData.h"

namespace persistlinks {

bool cipherOn() { return ClsData::G_EncryptFlag; }

}  // namespace persistlinks
