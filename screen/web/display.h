// display.h -- the browser backend: the page's canvas, paced by yielding to the browser.
#pragma once

#include "screen/backend.h"

namespace screen {

// The page's canvas in a browser, paced by yielding to the browser.
const Backend& web_backend();

}  // namespace screen
