// libgcrypt wants one initialisation before its first use from any thread.
#pragma once

namespace ovl {

// Initialises libgcrypt on the first call; whether it can be used.
bool LibgcryptReady();

}  // namespace ovl
