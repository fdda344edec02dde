// x11_query.h -- questions put to the X server itself, where SDL's answer is not enough.
#pragma once

typedef struct _XDisplay Display;

namespace screen {

// Whether the right Alt key of the current layout is AltGr, the key that types a layout's third
// characters ("@" on a German keyboard), or a second Alt (as on a US keyboard). SDL reports both
// as right Alt. When the server can't tell, AltGr: a lost "@" is worse than a stray "+".
bool right_alt_is_altgr(Display* display);

}  // namespace screen
